/*
 * Checks a counter that tells how many occurrences to report at a time, so that a frequent event
 * does not flood the log.
 */
#include "NetLogCounter.h"

#include <gtest/gtest.h>

#include <vector>

TEST(NetLogCounter, firstIsReportedAtOnceAndLaterOnesTogetherOnceTheIntervalHasPassed)
{
    struct Occurrence
    {
        std::uint32_t atMs;
        std::uint32_t reported;
    };
    // The clock wraps between the last two reports.
    const std::vector<Occurrence> occurrences = {
        {0xFFFFF000u, 1}, {0xFFFFF001u, 0}, {0xFFFFF3E7u, 0}, {0xFFFFF3E8u, 3}, {0xFFFFFE00u, 1},
        {0x000001E7u, 0}, {0x000001E7u, 0}, {0x000001E8u, 3},
    };
    // At FFFFF3E7, 999 ms have passed since the first report and nothing is due. One millisecond
    // later the two held back are reported with the new one, giving 3.
    NetLogCounter counter(1000);
    for (const Occurrence& occurrence : occurrences)
        EXPECT_EQ(occurrence.reported, counter.add(occurrence.atMs)) << "at " << occurrence.atMs;
    // This one is held back, and taking it empties the counter.
    counter.add(0x000001E9u);
    EXPECT_EQ(1u, counter.takePending());
    EXPECT_EQ(0u, counter.takePending());
}
