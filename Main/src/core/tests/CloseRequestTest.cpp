#include "CloseRequest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace
{
// In a process of its own: the first signal raises the flag once, which the
// frame loop takes; a second signal then ends the process at once.
[[noreturn]] void firstRaisesTheFlagSecondEnds(int first, int second)
{
    installCloseSignalHandlers();
    // A second installation changes nothing.
    installCloseSignalHandlers();
    takeCloseRequest();
    bool ok = !isCloseRequested();
    std::raise(first);
    ok = ok && isCloseRequested() && isCloseRequested() && takeCloseRequest();
    ok = ok && !isCloseRequested() && !takeCloseRequest();
    std::fprintf(stderr, ok ? "the first signal raised the flag once\n" : "the flag was wrong\n");
    std::fflush(stderr);
    std::raise(second);
    ::_exit(0);
}
}

TEST(CloseRequest, theFirstCloseSignalRaisesTheFlagOnceAndASecondEndsTheGameAtOnce)
{
    struct Case
    {
        int first;
        int second;
    };
    for (const Case& c : {Case{SIGTERM, SIGINT}, Case{SIGINT, SIGTERM}, Case{SIGTERM, SIGTERM}})
    {
        SCOPED_TRACE(c.first);
        EXPECT_EXIT(firstRaisesTheFlagSecondEnds(c.first, c.second), ::testing::ExitedWithCode(128 + c.second),
                    "the first signal raised the flag once.*a second close signal ends the game at once");
    }
}
