#pragma once

#include <set>

class TrackingListener;

// Base of everything strategic objects may point at (formations, persons).
// When it goes, every reference to it becomes null and every set that held
// it drops it; nothing else is told.  Main thread only.
class TrackingTarget
{
public:
    TrackingTarget() = default;
    // Releases the listeners: the derived part is gone by then, so listeners
    // must not call back into the target from `forget`.
    virtual ~TrackingTarget();
    TrackingTarget(const TrackingTarget&) = delete;
    TrackingTarget& operator=(const TrackingTarget&) = delete;

    // What sets order their targets by, so that walks over them and the id
    // lists they save are the same on every run and after every reload: a
    // formation's id, a person's serial number.  A set reads it when the target
    // is linked.
    virtual int getTrackingKey() const = 0;

    // Calls the listener's `forget` and drops it; false (nothing changes) when
    // it is not registered here.
    bool detach(TrackingListener* listener);
    // Tells every listener to forget this target and drops them all.
    void releaseListeners();

    bool hasListener(const TrackingListener* listener) const;
    std::size_t listenerCount() const { return mListeners.size(); }

private:
    friend class TrackingRef;
    friend class TrackedObject;
    void addListener(TrackingListener* listener) { mListeners.insert(listener); }
    void removeListener(TrackingListener* listener) { mListeners.erase(listener); }

    // Only membership matters here; nothing walks them in an order peers see.
    std::set<TrackingListener*> mListeners;
};
