#pragma once

#include "TrackedObject.h"
#include "TrackingRef.h"
#include "TrackingTarget.h"

#include <vector>

// A formation or person stand-in with a fixed key.
class FakeTrackingTarget : public TrackingTarget
{
public:
    explicit FakeTrackingTarget(int key = 0) : mKey(key) {}
    int getTrackingKey() const override { return mKey; }
    void setKey(int key) { mKey = key; }

private:
    int mKey;
};

// Counts how often its target told it to forget.
class CountingTrackingRef : public TrackingRef
{
public:
    bool forget(TrackingTarget* target) override
    {
        ++forgetCalls;
        return TrackingRef::forget(target);
    }
    int forgetCalls = 0;
};

class CountingTrackedObject : public TrackedObject
{
public:
    bool forget(TrackingTarget* target) override
    {
        ++forgetCalls;
        return TrackedObject::forget(target);
    }
    int forgetCalls = 0;
};

// The keys of a set's targets in its walking order.
inline std::vector<int> trackedKeys(const TrackedObject& set)
{
    std::vector<int> keys;
    for (const TrackingTarget* target : set.getTargets())
        keys.push_back(target->getTrackingKey());
    return keys;
}
