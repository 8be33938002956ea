/*
 * Keeps one count per source in a single map, which the first call after a window has run out
 * empties.
 */
#include "NetSourceRateLimit.h"

NetSourceRateLimit::NetSourceRateLimit(std::uint32_t perSource, std::size_t maxSources, std::uint32_t windowMs)
    : mPerSource(perSource), mMaxSources(maxSources), mWindowMs(windowMs)
{
}

bool NetSourceRateLimit::admit(std::uint32_t source, std::uint32_t nowMs)
{
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFF00 to 0x00000100 it gives 512.
    if (!mStarted || nowMs - mWindowStartMs >= mWindowMs)
    {
        mStarted = true;
        mWindowStartMs = nowMs;
        mCounts.clear();
    }
    const auto found = mCounts.find(source);
    if (found == mCounts.end())
    {
        // A source refused here is not stored, so the map stays within mMaxSources.
        if (mCounts.size() >= mMaxSources || mPerSource == 0)
            return false;
        mCounts.emplace(source, 1);
        return true;
    }
    if (found->second >= mPerSource)
        return false;
    ++found->second;
    return true;
}
