#pragma once

#include <vector>

namespace OgreExt
{
class EventTarget;

// Common base of the listener interfaces (inherited virtually, so a class that
// listens to several kinds of event has one list of targets).  The targets keep
// the list up to date as they add and remove the listener; destroying either
// side unregisters it from the other, so neither is left with a dangling pointer.
class EventListener
{
public:
    EventListener() = default;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;
    virtual ~EventListener();

    // Every target this listener is registered on, in registration order; one
    // entry per registration kind (an element that is a mouse and an action
    // target appears once for each).
    const std::vector<EventTarget*>& getTargets() const { return mTargets; }

    // Kept for the engine's interface; nothing relies on it.
    virtual bool isMulticaster() const { return false; }

private:
    friend class EventTarget;
    std::vector<EventTarget*> mTargets;
};
}
