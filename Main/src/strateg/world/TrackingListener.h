#pragma once

class TrackingTarget;

// Something that points at formations or persons without owning them: a
// single reference or a set.  The target tells it through `forget` when it
// goes, so the pointer never outlives the object.  Main thread only.
class TrackingListener
{
public:
    // Drops every pointer to `target` without calling the target back; true
    // when there was one.
    virtual bool forget(TrackingTarget* target) = 0;
    virtual ~TrackingListener() = default;
    // Starts pointing at `target` and registers with it.
    virtual void link(TrackingTarget* target) = 0;
    // Both sides of the link go; false (nothing changes) when there was none.
    virtual bool unlink(TrackingTarget* target);

protected:
    TrackingListener() = default;
    TrackingListener(const TrackingListener&) = delete;
    TrackingListener& operator=(const TrackingListener&) = delete;
};
