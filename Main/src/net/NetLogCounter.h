#pragma once

#include <cstdint>

// Turns a line that a stranger could make us write once per datagram into a
// count written at most once per interval: the first occurrence is reported
// at once, later ones are counted and reported together with the first one
// that comes an interval or more after the last report.  Times are
// milliseconds of any clock that wraps at 32 bits.
class NetLogCounter
{
public:
    explicit NetLogCounter(std::uint32_t intervalMs = 1000) : mIntervalMs(intervalMs) {}

    // Counts one occurrence at nowMs.  Returns how many occurrences to report
    // now, this one included; 0 while the interval has not passed.
    std::uint32_t add(std::uint32_t nowMs);
    // Occurrences counted and not reported yet; they count as reported.
    std::uint32_t takePending();

private:
    std::uint32_t mIntervalMs;
    std::uint32_t mPending = 0;
    std::uint32_t mLastReportMs = 0;
    bool mReported = false;
};
