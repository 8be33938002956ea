/*
 * Keeps the listener's list of targets in step with its registrations: one entry for each link,
 * removed one at a time. mAlive turns false on destruction, so holders of a copy can tell.
 */
#include "OgreExt/EventTarget.h"

#include "OgreExt/EventListener.h"

namespace OgreExt
{
EventTarget::EventTarget()
    : mAlive(std::make_shared<bool>(true))
{
}

EventTarget::~EventTarget()
{
    *mAlive = false;
}

void EventTarget::linkListener(EventListener* listener)
{
    listener->mTargets.push_back(this);
}

void EventTarget::unlinkListener(EventListener* listener)
{
    auto& targets = listener->mTargets;
    auto it = std::find(targets.begin(), targets.end(), this);
    if (it != targets.end())
        targets.erase(it);
}

void EventTarget::unlinkAll(const std::vector<EventListener*>& listeners)
{
    for (EventListener* listener : listeners)
        unlinkListener(listener);
}
}
