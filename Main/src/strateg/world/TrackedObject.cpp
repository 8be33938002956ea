#include "TrackedObject.h"

#include "Log.h"
#include "TrackingTarget.h"

TrackedObject::~TrackedObject()
{
    unlinkAll();
}

bool TrackedObject::forget(TrackingTarget* target)
{
    const auto found = mKeys.find(target);
    if (found == mKeys.end())
        return false;
    mOrdered.erase(OrderKey(found->second, target));
    mKeys.erase(found);
    return true;
}

void TrackedObject::link(TrackingTarget* target)
{
    if (target == nullptr)
    {
        logWarning("TrackedObject::link", "a null target is not linked");
        return;
    }
    if (mKeys.count(target) == 0)
    {
        const int key = target->getTrackingKey();
        mKeys.emplace(target, key);
        mOrdered.emplace(OrderKey(key, target), target);
    }
    target->addListener(this);
}

void TrackedObject::unlinkAll()
{
    for (TrackingTarget* target : getTargets())
    {
        if (!target->hasListener(this))
            continue;
        forget(target);
        target->removeListener(this);
    }
}

bool TrackedObject::contains(const TrackingTarget* target) const
{
    return mKeys.count(const_cast<TrackingTarget*>(target)) != 0;
}

std::vector<TrackingTarget*> TrackedObject::getTargets() const
{
    return getTargetsAs<TrackingTarget>();
}
