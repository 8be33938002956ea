/*
 * Checks the message box where nobody can answer it: in the declared non-interactive mode and with
 * no display to open a window on. In both, the text must reach standard error and the default
 * button's index must come back. Environment variables select the mode, so each test sets them
 * through a guard that puts the old values back.
 */
#include "SystemMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Sets or removes an environment variable for one test.
class ScopedEnv
{
public:
    // A null value removes the variable. The name is kept as a pointer and must outlive the guard,
    // as the literals here do.
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        // The old value is copied because setenv may invalidate the pointer from getenv; the flag
        // tells an empty variable from an absent one.
        if (const char* old = std::getenv(name))
            mOld = old, mHadOld = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (mHadOld)
            ::setenv(mName, mOld.c_str(), 1);
        else
            ::unsetenv(mName);
    }

private:
    const char* mName;
    std::string mOld;
    bool mHadOld = false;
};
}

TEST(SystemMessageBox, nonInteractiveBoxWritesAndAnswersItsDefault)
{
    ScopedEnv unattended("QM_NONINTERACTIVE", "1");
    struct Case { std::vector<std::string> buttons; int defaultButton; int expected; };
    // A default outside the button list falls back to 0: index 7 of two buttons, and index 0 of
    // none.
    const Case cases[] = {{{"OK"}, 0, 0}, {{"Yes", "No"}, 1, 1}, {{"Yes", "No"}, 7, 0}, {{}, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.defaultButton);
        testing::internal::CaptureStderr();
        const int answer = SystemMessageBox::show("Usage info", "Unknown option: -x", MessageBoxIcon::Information,
                                                  c.buttons, c.defaultButton);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.expected, answer);
        EXPECT_EQ("Usage info: Unknown option: -x\n", written);
    }
}

TEST(SystemMessageBox, withoutDisplayTheTextStillReachesStandardError)
{
    ScopedEnv interactive("QM_NONINTERACTIVE", nullptr);
    ScopedEnv noX("DISPLAY", nullptr);
    ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    testing::internal::CaptureStderr();
    const int answer = SystemMessageBox::show("Error", "Game archive is corrupted!", MessageBoxIcon::Error,
                                              {"Yes", "No"}, 1);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, answer);
    // Searches instead of comparing the whole output, so other text on standard error does not
    // fail the test.
    EXPECT_NE(std::string::npos, written.find("Error: Game archive is corrupted!"));
}
