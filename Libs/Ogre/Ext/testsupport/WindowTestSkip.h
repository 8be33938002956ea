#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// What a window test does when it cannot have its window (no display, or the
// GL window cannot open).  ctest counts a skipped test as passed, so under
// CI=true the test fails instead: CI can never pass by skipping.  Elsewhere
// the test skips, and the first such skip of a test program prints one line
// on standard error saying why.
class WindowSkipReporter
{
public:
    void report(const std::string& reason)
    {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::strcmp(ci, "true") == 0)
        {
            const std::string text =
                "window test cannot run (" + reason + "); under CI=true a skip counts as a failure";
            // A suite's shared window is made before any test runs, where no
            // failure can be recorded and its tests would merely skip.
            if (testing::UnitTest::GetInstance()->current_test_info() == nullptr)
            {
                std::fprintf(stderr, "%s\n", text.c_str());
                std::exit(EXIT_FAILURE);
            }
            // Fatal, so that a test skipped in its set-up does not run its body.
            FAIL() << text;
        }
        if (!mTold)
            std::fprintf(stderr, "window tests skip: %s (run them under xvfb-run)\n", reason.c_str());
        mTold = true;
    }

private:
    bool mTold = false;
};

// Call it where the window turns out unavailable, then skip.
inline void reportWindowUnavailable(const std::string& reason)
{
    static WindowSkipReporter reporter;
    reporter.report(reason);
}
