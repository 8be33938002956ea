/*
 * Counts in add and releases the sum through takePending, at the first occurrence and then once
 * the interval has passed.
 */
#include "NetLogCounter.h"

std::uint32_t NetLogCounter::add(std::uint32_t nowMs)
{
    ++mPending;
    // Unsigned difference: right across the clock's wrap.
    if (mReported && nowMs - mLastReportMs < mIntervalMs)
        return 0;
    mReported = true;
    mLastReportMs = nowMs;
    return takePending();
}

std::uint32_t NetLogCounter::takePending()
{
    const std::uint32_t count = mPending;
    mPending = 0;
    return count;
}
