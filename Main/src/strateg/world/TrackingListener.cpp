/*
 * Unlinks through the target, whose detach calls back into forget.
 */
#include "TrackingListener.h"

#include "TrackingTarget.h"

bool TrackingListener::unlink(TrackingTarget* target)
{
    return target != nullptr && target->detach(this);
}
