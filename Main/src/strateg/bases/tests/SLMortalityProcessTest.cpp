/*
 * Pins down the share that step() returns for each type number and how it moves mTime. The first
 * test gives each case a new process and a single step, while the second takes one process past
 * its end.
 */
#include "SLMortalityProcess.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SLMortalityProcess, stepGivesTheShareOfItsTypeOverMonthsRun)
{
    struct Case
    {
        std::int32_t type;
        std::int32_t minutes;
        double expected;
    };
    const double pi = 3.14159265358979;
    // 43200 minutes are 30 days. Type 2 then gives (1 - cos(60 degrees)) * 0.5 = 0.25, and 1.0
    // after three such months.
    const Case cases[] = {
        {1, 43200, std::exp(-2.0)},
        {1, 21600, std::exp(-1.0)},
        {2, 43200, (1.0 - std::cos(pi / 3.0)) * 0.5},
        {2, 129600, 1.0},
        {3, 43200, (1.0 - std::cos(pi / 3.0)) * 0.1},
        {3, 129600, 0.2},
        {0, 43200, 0.0},
        {4, 43200, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", " + std::to_string(c.minutes) + " minutes");
        SLMortalityProcess process;
        process.mType = c.type;
        // Well above the longest case, 129600, so no case here reaches its end.
        process.mMaxTime = 1000000;
        EXPECT_NEAR(c.expected, process.step(c.minutes), 1e-5);
        EXPECT_EQ(c.minutes, process.mTime);
    }
}

TEST(SLMortalityProcess, anEndedProcessGivesNothingAndItsTimeStays)
{
    SLMortalityProcess process;
    process.mType = 1;
    process.mMaxTime = 100;
    EXPECT_GT(process.step(60), 0.0f);
    EXPECT_GT(process.step(60), 0.0f);   // runs past the end once
    EXPECT_EQ(120, process.mTime);
    EXPECT_EQ(0.0f, process.step(60));
    EXPECT_EQ(120, process.mTime);
}
