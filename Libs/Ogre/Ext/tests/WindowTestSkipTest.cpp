/*
 * Runs the skip reporter under different values of CI: "true" must turn a missing window into a
 * fatal failure, the other values tried must give a single line on stderr.
 */
#include "WindowTestSkip.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
// Sets CI for one test and puts the previous value back.
class CiVariable
{
public:
    explicit CiVariable(const char* value)
    {
        // Copied at once, since setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("CI"))
            mPrevious = old;
        if (value != nullptr)
            ::setenv("CI", value, 1);
        else
            ::unsetenv("CI");
    }
    ~CiVariable()
    {
        if (mPrevious)
            ::setenv("CI", mPrevious->c_str(), 1);
        else
            ::unsetenv("CI");
    }

private:
    // Empty when CI was unset, which the destructor restores as unset, not as an empty value.
    std::optional<std::string> mPrevious;
};

// A free function because the statement in EXPECT_FATAL_FAILURE cannot use the test's local
// variables.
void reportUnderCi()
{
    CiVariable ci("true");
    WindowSkipReporter reporter;
    reporter.report("no DISPLAY");
}
}

TEST(WindowTestSkip, underCiAnUnavailableWindowFailsTheTest)
{
    EXPECT_FATAL_FAILURE(reportUnderCi(), "no DISPLAY");
}

TEST(WindowTestSkip, outsideCiTheFirstSkipSaysWhyInOneLine)
{
    for (const char* value : {static_cast<const char*>(nullptr), "false", "1"})
    {
        SCOPED_TRACE(value != nullptr ? value : "unset");
        CiVariable ci(value);
        // New in each pass, so each prints its first reason again and stays silent on the second.
        WindowSkipReporter reporter;
        testing::internal::CaptureStderr();
        reporter.report("no DISPLAY");
        reporter.report("the GL window cannot open");
        EXPECT_EQ("window tests skip: no DISPLAY (run them under xvfb-run)\n", testing::internal::GetCapturedStderr());
    }
}
