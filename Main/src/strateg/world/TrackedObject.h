#pragma once

#include "TrackingListener.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

// A set of weak pointers to formations or persons, from which a target drops
// out by itself when it goes.  Targets are kept in the order of their
// tracking keys (ties by address, which only a set mixing kinds can meet), so
// walks and saved id lists come out the same on every run.  The strategic
// minute walks these sets and asks them for members far more often than it
// changes them: the order is a sorted array and membership a hash lookup.
// Main thread only.
class TrackedObject : public TrackingListener
{
public:
    TrackedObject() = default;
    ~TrackedObject() override;

    bool forget(TrackingTarget* target) override;
    // A null target is ignored; linking a target twice changes nothing.
    void link(TrackingTarget* target) override;
    // Leaves every target that lists this set.  An entry whose target does
    // not list it stays.
    void unlinkAll();

    bool contains(const TrackingTarget* target) const;
    std::size_t size() const { return mKeys.size(); }
    bool empty() const { return mKeys.empty(); }
    // A copy in key order: the walk may link, unlink or destroy targets.
    std::vector<TrackingTarget*> getTargets() const;
    template <class T>
    std::vector<T*> getTargetsAs() const
    {
        std::vector<T*> targets;
        targets.reserve(mOrdered.size());
        for (const OrderKey& entry : mOrdered)
            targets.push_back(static_cast<T*>(entry.second));
        return targets;
    }

private:
    using OrderKey = std::pair<int, TrackingTarget*>;
    // The key as read at link time: a target's own key cannot be asked for
    // once its derived part is gone, which is when it leaves the set.
    // Nothing walks it, so its order (by address) never shows.
    std::unordered_map<const TrackingTarget*, int> mKeys;
    std::vector<OrderKey> mOrdered;
};
