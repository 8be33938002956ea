#include "OgreExt/EventListener.h"

#include "OgreExt/EventTarget.h"

namespace OgreExt
{
EventListener::~EventListener()
{
    // Copy: forgetting edits nothing here, but a target may be listed twice.
    const std::vector<EventTarget*> targets = mTargets;
    mTargets.clear();
    for (EventTarget* target : targets)
        target->forgetListener(this);
}
}
