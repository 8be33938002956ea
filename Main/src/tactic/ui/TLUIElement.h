#pragma once

#include "Attribute.h"

#include <string>

// One element of the battle screen's interface (the action panel, a unit
// bar, the minimap and its buttons), kept by TLUserInterface under its name
// for one battle.  Always held through a SharedRef; the last release deletes
// it.  Main thread only.
class TLUIElement
{
public:
    explicit TLUIElement(const std::string& name) : mName(name) {}
    TLUIElement(const TLUIElement&) = delete;
    TLUIElement& operator=(const TLUIElement&) = delete;
    virtual ~TLUIElement() = default;

    const std::string& getName() const { return mName; }

    // `config` is the root of the interface's configuration file, the same
    // for every element; an element that needs it later keeps a copy.
    virtual void init(const AttributeRef& config) = 0;
    // Once per rendered frame.
    virtual void update() = 0;
    virtual bool isShown() const = 0;
    // The render system lost its device, or has it again: an element that
    // draws into textures of its own remakes them.  Most draw none.
    virtual void deviceLost() {}
    virtual void deviceRestored() {}

private:
    const std::string mName;
};

using TLUIElementRef = SharedRef<TLUIElement>;
