#pragma once

#include "TrackingListener.h"

// One weak pointer to a formation or person: null from the moment its target
// goes.  Held by actions that act on another formation, by formations,
// players, plans, AI tasks and windows.  Main thread only.
class TrackingRef : public TrackingListener
{
public:
    TrackingRef() = default;
    ~TrackingRef() override;

    bool forget(TrackingTarget* target) override;
    // Leaves the old target first; null empties the reference.
    void link(TrackingTarget* target) override;
    void setTarget(TrackingTarget* target) { link(target); }

    TrackingTarget* getTarget() const { return mTarget; }
    // The target as the holder's own class; the holder knows what it linked.
    template <class T>
    T* getAs() const
    {
        return static_cast<T*>(mTarget);
    }

private:
    TrackingTarget* mTarget = nullptr;   // non-null exactly while listed by it
};
