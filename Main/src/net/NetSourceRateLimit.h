#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

// Bounds what one source address can get out of us per window of time (the
// server's search answers, each far larger than the query that asks for it),
// and how many sources are tracked at once, so neither a flood from one
// address nor one from many can make us answer or remember without limit.
// Fixed windows: every count starts again when a window has passed.  Times
// are milliseconds of any clock that wraps at 32 bits.
class NetSourceRateLimit
{
public:
    NetSourceRateLimit(std::uint32_t perSource, std::size_t maxSources, std::uint32_t windowMs);

    // True when the source may have one more within the current window.
    bool admit(std::uint32_t source, std::uint32_t nowMs);

private:
    std::uint32_t mPerSource;
    std::size_t mMaxSources;
    std::uint32_t mWindowMs;
    std::uint32_t mWindowStartMs = 0;
    bool mStarted = false;
    std::map<std::uint32_t, std::uint32_t> mCounts;   // by source, this window
};
