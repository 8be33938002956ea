/*
 * Runs the minute loop against a settable clock and a worker that only notes the steps asked of
 * it, then compares steps, minute count and time account. A frame that is not paused adds the
 * clock's minutes to the account, and a finished minute takes one off. The expected counts equal
 * half the account rounded up, so a large debt is spread over several frames. The step that pauses
 * the clock does so from inside the loop, which shows where the loop looks at the scale again.
 */
#include "SLMinuteLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct FakeClock : SLGameClock
{
    std::int32_t scale = 1;
    double minutes = 0.0;
    std::int32_t getScale() const override { return scale; }
    double getGameDuration() const override { return minutes; }
};

// Records the steps; may pause the clock in a chosen step of a chosen minute.
struct RecordingWork : SLMinuteWork
{
    explicit RecordingWork(FakeClock& clock) : clock(clock) {}
    void runPlayers() override { step("players"); }
    void runBattles() override { step("battles"); }
    void runWorld() override { step("world"); }
    void runDay() override { step("day"); }
    // Noted directly and not through step(), so "panel" in pauseIn would never pause the clock.
    void afterFrame() override { steps.push_back("panel"); }
    void step(const std::string& name)
    {
        steps.push_back(name);
        if (name == pauseIn)
            clock.scale = 0;
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& s : steps)
            n += s == name ? 1 : 0;
        return n;
    }

    FakeClock& clock;
    std::string pauseIn;
    std::vector<std::string> steps;
};
}

TEST(SLMinuteLoop, runsAboutHalfTheOwedMinutesAndCarriesTheRest)
{
    struct Case
    {
        double account;   // before the frame's grant
        double grant;
        int minutes;
        double left;
    };
    // An account of 5.5 gives 3 minutes (2.75 rounded up) and leaves 2.5. A mere 0.3 still buys a
    // whole minute and leaves -0.7, which later grants must clear first: -0.7 + 0.5 stays below
    // zero and -1.0 + 1.0 is exactly zero, so neither runs a minute.
    const Case cases[] = {{0.0, 0.3, 1, -0.7}, {0.0, 5.5, 3, 2.5}, {0.0, 6.0, 3, 3.0}, {-0.7, 0.5, 0, -0.2},
                          {-1.0, 1.0, 0, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.account) + " + " + std::to_string(c.grant));
        FakeClock clock;
        clock.minutes = c.grant;
        RecordingWork work(clock);
        SLMinuteLoop loop;
        loop.setAccount(c.account);
        loop.run(clock, work);
        EXPECT_EQ(c.minutes, work.count("players"));
        EXPECT_EQ(std::uint32_t(c.minutes), loop.getCount());
        EXPECT_NEAR(c.left, loop.getAccount(), 1e-9);
        EXPECT_EQ(1, work.count("panel"));
    }
}

TEST(SLMinuteLoop, aPausedFrameChangesNothing)
{
    FakeClock clock;
    clock.scale = 0;
    clock.minutes = 28.8;
    RecordingWork work(clock);
    SLMinuteLoop loop;
    loop.setAccount(2.0);
    loop.run(clock, work);
    // Not even the panel step comes, and the 28.8 minutes on offer are not credited.
    EXPECT_TRUE(work.steps.empty());
    EXPECT_EQ(2.0, loop.getAccount());
    EXPECT_EQ(0u, loop.getCount());
}

TEST(SLMinuteLoop, theHighestSpeedRunsUpGradually)
{
    FakeClock clock;
    clock.scale = 4;
    clock.minutes = 28.8;
    RecordingWork work(clock);
    SLMinuteLoop loop;
    // The first frame has 28.8, runs 15 and carries 13.8; the second has 42.6, runs 22 and carries
    // 20.6. Then 49.4, 53.2 and 55.0 give 25, 27 and 28.
    const int expected[] = {15, 22, 25, 27, 28};
    std::uint32_t total = 0;
    for (int minutes : expected)
    {
        loop.run(clock, work);
        total += std::uint32_t(minutes);
        EXPECT_EQ(total, loop.getCount());
    }
}

TEST(SLMinuteLoop, aPauseCutsTheMinuteShortAtTheNextLook)
{
    struct Case
    {
        const char* pauseIn;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"players", {"players", "panel"}},
        {"battles", {"players", "battles", "panel"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pauseIn);
        FakeClock clock;
        clock.minutes = 5.0;
        RecordingWork work(clock);
        work.pauseIn = c.pauseIn;
        SLMinuteLoop loop;
        loop.run(clock, work);
        EXPECT_EQ(c.steps, work.steps);
        EXPECT_EQ(1u, loop.getCount());
        // The cut minute is already counted but not yet paid for, so the whole grant is still
        // there.
        EXPECT_EQ(5.0, loop.getAccount());
    }
}

TEST(SLMinuteLoop, theDayStepFollowsTheWorldOnEvery1440thMinute)
{
    for (std::uint32_t start : {1438u, 2878u})
    {
        SCOPED_TRACE(start);
        FakeClock clock;
        clock.minutes = 0.5;
        RecordingWork work(clock);
        SLMinuteLoop loop;
        loop.setCount(start);
        loop.run(clock, work);
        EXPECT_EQ(0, work.count("day"));
        // The first frame left -0.5, and another 0.5 would only reach zero and run nothing.
        // Setting 0.5 makes it 1.0, enough for the one minute that reaches the multiple of 1440.
        loop.setAccount(0.5);
        loop.run(clock, work);
        EXPECT_EQ(1, work.count("day"));
        EXPECT_EQ("world", work.steps[work.steps.size() - 3]);
        EXPECT_EQ("day", work.steps[work.steps.size() - 2]);
    }
}

TEST(SLMinuteLoop, aDaysLastMinuteCutShortByAPauseRunsItsDayStepOnceTheCalendarRunsAgain)
{
    struct Case
    {
        const char* pauseIn;
        std::vector<std::string> paused;    // the frame in which the pause comes
        std::vector<std::string> resumed;   // the next frame, the calendar running
        std::uint32_t countAfter;
        double accountAfter;
    };
    // A minute cut short resumes at its next step without being counted again: 1.0 carried plus
    // 1.0 granted, less one, leaves 1.0. A pause in the world step comes too late to hold back the
    // day step, so that minute is finished and paid, and the next frame runs a new one, 1441.
    const Case cases[] = {
        {"players", {"players", "panel"}, {"battles", "world", "day", "panel"}, 1440, 1.0},
        {"battles", {"players", "battles", "panel"}, {"world", "day", "panel"}, 1440, 1.0},
        {"world", {"players", "battles", "world", "day", "panel"}, {"players", "battles", "world", "panel"}, 1441,
         0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pauseIn);
        FakeClock clock;
        clock.minutes = 1.0;
        RecordingWork work(clock);
        work.pauseIn = c.pauseIn;
        SLMinuteLoop loop;
        loop.setCount(SLMinuteLoop::MINUTES_PER_DAY - 1);
        loop.run(clock, work);
        EXPECT_EQ(c.paused, work.steps);
        EXPECT_EQ(SLMinuteLoop::MINUTES_PER_DAY, loop.getCount());

        work.steps.clear();
        // Otherwise the same step would pause the clock again in the second frame.
        work.pauseIn.clear();
        clock.scale = 1;
        loop.run(clock, work);
        EXPECT_EQ(c.resumed, work.steps);
        EXPECT_EQ(c.countAfter, loop.getCount());
        EXPECT_EQ(SLMinuteLoop::STEP_PLAYERS, loop.getNextStep());
        EXPECT_DOUBLE_EQ(c.accountAfter, loop.getAccount());
    }
}
