#pragma once

#include <string>

class TLArea;
class TLAreaAppearance;

// Makes and destroys the areas of one type name ("Circular",
// "Rectangular").  Holds no state; owned by the area manager.
class TLAreaFactory
{
public:
    virtual ~TLAreaFactory() = default;
    // The new area owns the appearance from here on, also when its
    // construction throws (it then destroys it on the way out).
    virtual TLArea* create(const std::string& name, TLAreaAppearance* appearance) = 0;
    // Null is ignored.
    virtual void destroy(TLArea* area);
    virtual const std::string& getType() const = 0;
};
