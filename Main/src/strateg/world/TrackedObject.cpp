/*
 * Keeps a hash map and a sorted array of the same targets in step. Linking fills both and then
 * registers with the target; forgetting empties both and leaves the target's list alone. unlinkAll
 * therefore does the two sides itself.
 */
#include "TrackedObject.h"

#include "Log.h"
#include "TrackingTarget.h"

#include <algorithm>

TrackedObject::~TrackedObject()
{
    unlinkAll();
}

bool TrackedObject::forget(TrackingTarget* target)
{
    const auto found = mKeys.find(target);
    if (found == mKeys.end())
        return false;
    // Rebuilt from the stored key, because the target may already be half destroyed.
    const OrderKey key(found->second, target);
    const auto place = std::lower_bound(mOrdered.begin(), mOrdered.end(), key);
    if (place != mOrdered.end() && *place == key)
        mOrdered.erase(place);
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
        const OrderKey entry(key, target);
        mOrdered.insert(std::upper_bound(mOrdered.begin(), mOrdered.end(), entry), entry);
    }
    // Repeating this for a known target is harmless, since listeners form a set.
    target->addListener(this);
}

void TrackedObject::unlinkAll()
{
    // Walks a copy, as forget erases from mOrdered.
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
    return mKeys.count(target) != 0;
}

std::vector<TrackingTarget*> TrackedObject::getTargets() const
{
    return getTargetsAs<TrackingTarget>();
}
