#include "NetRepeatedLog.h"

#include "NetSessionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using nettest::LogCapture;

// A kind is its function, level and text without digits: numbers that
// change from line to line do not make a new kind, any other difference does.
TEST(NetRepeatedLog, eachKindIsWrittenOnceAndThenAsACountOncePerInterval)
{
    struct Step
    {
        std::uint32_t atMs;
        int level;
        const char* function;
        const char* line;
        const char* written;   // null: nothing written now
    };
    const Step steps[] = {
        {0, 3, "A::f", "Packet for cycle 5 dropped", "ERROR: In function A::f: Packet for cycle 5 dropped"},
        {10, 3, "A::f", "Packet for cycle 6 dropped", nullptr},
        {20, 3, "A::f", "Packet for cycle 70 dropped", nullptr},
        {30, 2, "A::f", "Packet for cycle 7 dropped", "WARNING: In function A::f: Packet for cycle 7 dropped"},
        {40, 3, "B::g", "Packet for cycle 7 dropped", "ERROR: In function B::g: Packet for cycle 7 dropped"},
        {50, 3, "A::f", "Packet for a cycle dropped", "ERROR: In function A::f: Packet for a cycle dropped"},
        {999, 3, "A::f", "Packet for cycle 8 dropped", nullptr},
        {1000, 3, "A::f", "Packet for cycle 9 dropped",
         "ERROR: In function A::f: Packet for cycle 9 dropped (4 like this since the last report)"},
        {1001, 3, "A::f", "Packet for cycle 9 dropped", nullptr},
    };
    std::uint32_t now = 0;
    LogCapture log;
    std::size_t written = 0;
    {
        NetRepeatedLog repeated;
        repeated.setTickSource([&now] { return now; });
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.atMs);
            now = step.atMs;
            const bool wrote = step.level == 3   ? repeated.error(step.function, step.line)
                               : step.level == 2 ? repeated.warning(step.function, step.line)
                                                 : repeated.info(step.function, step.line);
            EXPECT_EQ(step.written != nullptr, wrote);
            written += wrote ? 1 : 0;
            if (step.written)
            {
                EXPECT_EQ(1u, log.count(step.written));
            }
            EXPECT_EQ(written, log.count("In function "));
        }
    }
    // What was counted and never reported is written when the log goes.
    EXPECT_EQ(1u, log.count("ERROR: In function A::f: Packet for cycle 9 dropped (1 like this since the last report)"));
}

// Past the bound, new kinds share one count instead of growing the table.
TEST(NetRepeatedLog, kindsPastTheBoundShareOneCount)
{
    LogCapture log;
    NetRepeatedLog repeated;
    // The clock stands still: every kind falls in one window.
    repeated.setTickSource([] { return std::uint32_t{0}; });
    for (std::size_t i = 0; i < NetRepeatedLog::MAX_KINDS; ++i)
        EXPECT_TRUE(repeated.info("A::f", "kind " + std::string(i + 1, 'x')));
    EXPECT_TRUE(repeated.info("A::f", "one kind too many"));
    EXPECT_FALSE(repeated.info("A::f", "and another"));
    EXPECT_FALSE(repeated.info("A::f", "one kind too many"));
    EXPECT_EQ(NetRepeatedLog::MAX_KINDS + 1, log.count("A::f: "));
}
