/*
 * Keeps one pointer in step with the target's listener list: relinking and destruction both detach
 * first, and detach nulls the pointer through forget.
 */
#include "TrackingRef.h"

#include "TrackingTarget.h"

TrackingRef::~TrackingRef()
{
    if (mTarget != nullptr)
        mTarget->detach(this);
}

bool TrackingRef::forget(TrackingTarget* target)
{
    if (target == nullptr || target != mTarget)
        return false;
    mTarget = nullptr;
    return true;
}

void TrackingRef::link(TrackingTarget* target)
{
    if (mTarget != nullptr)
        mTarget->detach(this);
    mTarget = target;
    if (mTarget != nullptr)
        mTarget->addListener(this);
}
