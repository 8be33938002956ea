/*
 * Checks the parser on fixed texts first, then the query that feeds it from a real file and from a
 * path that does not exist. Figures are given in kilobytes and must come out in bytes.
 */
#include "ProcMemoryStatus.h"

#include <gtest/gtest.h>

TEST(ProcMemoryStatus, parsesTheKernelFigures)
{
    struct Case { const char* text; bool ok; std::uint64_t totalKb; std::uint64_t availableKb; };
    const Case cases[] = {
        {"MemTotal:       16318260 kB\nMemFree:         1000 kB\nMemAvailable:   12034524 kB\n",
         true, 16318260, 12034524},
        // Older kernels: free + buffers + cached.
        {"MemTotal: 2000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 3 kB\n", true, 2000, 123},
        {"MemFree: 100 kB\nMemAvailable: 200 kB\n", false, 0, 0},
        {"MemTotal: 2000 kB\n", false, 0, 0},
        {"MemTotal: lots kB\nMemAvailable: 5 kB\n", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        MemoryStatus status;
        // A marker value: a failed parse must leave it at 7, which shows that the status is not
        // half written.
        status.totalPhysical = 7;
        ASSERT_EQ(c.ok, ProcMemoryStatus::parse(c.text, status));
        // For the second case 2000 kB becomes 2048000 bytes, and 100 + 20 + 3 = 123 kB available
        // becomes 125952.
        EXPECT_EQ(c.ok ? c.totalKb * 1024 : 7u, status.totalPhysical);
        if (c.ok)
        {
            EXPECT_EQ(c.availableKb * 1024, status.availablePhysical);
        }
    }
}

TEST(ProcMemoryStatus, readsThisMachine)
{
    ProcMemoryStatus source;
    MemoryStatus status;
    ASSERT_TRUE(source.query(status));
    EXPECT_GT(status.totalPhysical, 0u);
    // The real figures differ by machine, so only their relation can be tested.
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
}

TEST(ProcMemoryStatus, missingFileIsAFailure)
{
    ProcMemoryStatus source("/nonexistent/meminfo");
    MemoryStatus status;
    EXPECT_FALSE(source.query(status));
}
