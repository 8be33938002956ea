/*
 * Checks the text and level of log lines, and that logging does not throw when there is no sink or
 * a failing one. The log writes to one sink set for the whole program, so each test that installs
 * its own takes it out again before that sink is destroyed.
 */
#include "Log.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
struct RecordingSink : LogSink
{
    std::vector<std::pair<std::string, int>> lines;
    void write(const std::string& line, int level) override { lines.emplace_back(line, level); }
};

struct ThrowingSink : LogSink
{
    // Plays a sink that cannot write; the log call has to swallow this exception.
    void write(const std::string&, int) override { throw std::runtime_error("disk full"); }
};

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override { setLogSink(&sink); }
    void TearDown() override { setLogSink(nullptr); }
    RecordingSink sink;
};
}

TEST_F(LogTest, linesHaveTheGameFormats)
{
    // The function pointer lets one table drive the three log functions. Levels are 1 for info, 2
    // for warning and 3 for error. The row with %s and %d shows that a message is not used as a
    // format, and the one with 10000 characters that long messages are not cut.
    struct Case { void (*log)(const char*, const std::string&); std::string message; std::string line; int level; };
    const std::string longText(10000, 'x');
    const Case cases[] = {
        {logInfo, "started", "App::run: started", 1},
        {logWarning, "Game module 'X' is already active.",
         "WARNING: In function App::run: Game module 'X' is already active.", 2},
        {logError, "Can't read config!!!", "ERROR: In function App::run: Can't read config!!!", 3},
        {logInfo, "", "App::run: ", 1},
        {logWarning, "", "WARNING: In function App::run: ", 2},
        {logError, "", "ERROR: In function App::run: ", 3},
        {logInfo, "100%s done %d", "App::run: 100%s done %d", 1},
        {logError, longText, "ERROR: In function App::run: " + longText, 3},
    };
    for (const Case& c : cases)
    {
        sink.lines.clear();
        c.log("App::run", c.message);
        // One call must give exactly one line, and the lines below are read only if it did.
        ASSERT_EQ(1u, sink.lines.size());
        EXPECT_EQ(c.line, sink.lines[0].first);
        EXPECT_EQ(c.level, sink.lines[0].second);
    }
}

TEST(Log, withoutSinkNothingHappens)
{
    setLogSink(nullptr);
    EXPECT_NO_THROW(logError("WinMain", "before the engine exists"));
}

TEST(Log, aFailingSinkNeverThrowsIntoTheCaller)
{
    ThrowingSink sink;
    setLogSink(&sink);
    EXPECT_NO_THROW(logWarning("Net::receive", "x"));
    setLogSink(nullptr);
}
