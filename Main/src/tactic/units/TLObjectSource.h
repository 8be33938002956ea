#pragma once

#include "ObjectAttribute.h"

// Something that can build its own kind of object (trees, static objects)
// from a map's object description or a unit template instead of the unit
// manager making a unit of it.  Sources register with the unit manager while
// they exist; the manager does not own them.
class TLObjectSource
{
public:
    virtual ~TLObjectSource() = default;
    // False when the source built something of its own from the description
    // (it took it); true leaves it to the manager.
    virtual bool takeMapObject(const ObjectAttributeRef& description) = 0;
    // The same for a unit template about to be instantiated.
    virtual bool takeTemplate(const ObjectAttributeRef& templateNode) = 0;
};
