#pragma once

namespace OgreExt
{
class InputEvent;
class MouseTarget;
class MouseMotionTarget;
class ActionTarget;

// What the event dispatcher needs of a GUI element.  The layer's elements
// implement it; the dispatcher never looks further into them.  Destroying an
// element tells every dispatcher to forget it (as hovered element, drag source
// or key focus).
class EventElement
{
public:
    EventElement() = default;
    EventElement(const EventElement&) = delete;
    EventElement& operator=(const EventElement&) = delete;
    virtual ~EventElement();

    // Hands an event to the element's own handling and listeners.  Controls
    // override it (a combo box passes mouse events to its parts first).
    virtual void processEvent(InputEvent* event) = 0;
    // The element takes key focus (text boxes, combo boxes, popup menus).
    virtual bool isKeyEnabled() const { return false; }
    // Disabled elements are still hit, so they cover what lies below, but they
    // never take the key focus.
    virtual bool isEnabled() const { return true; }
    // `lost` true: the element no longer has the key focus; false: it has it now.
    virtual void changeKeyFocus(bool /*lost*/) {}
    // The enclosing element, null at the top.
    virtual EventElement* getEventParent() const = 0;

    // The routing every plain element uses: mouse button and hover ids to the
    // mouse target, motion ids to the motion target, action events to the action
    // target; any target may be null.  Key events are the element's own business.
    static void routeToTargets(InputEvent* event, MouseTarget* mouse, MouseMotionTarget* motion,
                               ActionTarget* action);
};

// Finds the element under a point of the window (fractions from the top-left
// corner), or null.  The GUI implements it over its overlays (a modal overlay
// alone while one is shown; never the cursor or the tooltip).
class ElementLocator
{
public:
    virtual ~ElementLocator() = default;
    virtual EventElement* findEventTarget(float x, float y) = 0;
};
}
