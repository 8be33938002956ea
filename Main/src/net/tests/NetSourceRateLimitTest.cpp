/*
 * Feeds one limiter a fixed sequence of asks, so each row's answer depends on the rows before it
 * and their order matters. The first ask, at 100, opens a window of 1000 ms: 1099 still falls
 * inside it and is refused, while 1100 starts the next one.
 */
#include "NetSourceRateLimit.h"

#include <gtest/gtest.h>

#include <vector>

TEST(NetSourceRateLimit, eachSourceGetsItsShareOfAWindowAndTheSourcesTrackedAreBounded)
{
    struct Ask
    {
        const char* why;
        std::uint32_t source;
        std::uint32_t atMs;
        bool admitted;
    };
    // Two per source, three sources, windows of 1000 ms.
    const std::vector<Ask> asks = {
        {"first of A", 1, 100, true},
        {"second of A", 1, 200, true},
        {"A is over its share", 1, 300, false},
        {"B has its own share", 2, 400, true},
        {"C is the third source", 3, 500, true},
        {"D finds the table full", 4, 600, false},
        {"A still over at the window's end", 1, 1099, false},
        {"a new window starts everyone again", 1, 1100, true},
        {"D is tracked in the new window", 4, 1101, true},
    };
    NetSourceRateLimit limit(2, 3, 1000);
    for (const Ask& ask : asks)
        EXPECT_EQ(ask.admitted, limit.admit(ask.source, ask.atMs)) << ask.why;
}
