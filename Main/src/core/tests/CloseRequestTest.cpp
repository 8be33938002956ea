#include "CloseRequest.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(CloseRequest, terminationAndInterruptSignalsRaiseTheFlagOnceEach)
{
    installCloseSignalHandlers();
    // A second installation changes nothing.
    installCloseSignalHandlers();
    takeCloseRequest();
    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        EXPECT_FALSE(isCloseRequested());
        // Without the handler the default action would end this process.
        ASSERT_EQ(0, std::raise(signal));
        EXPECT_TRUE(isCloseRequested());
        EXPECT_TRUE(isCloseRequested());
        EXPECT_TRUE(takeCloseRequest());
        EXPECT_FALSE(isCloseRequested());
        EXPECT_FALSE(takeCloseRequest());
    }
    // Two signals before the flag is taken make one request.
    std::raise(SIGTERM);
    std::raise(SIGINT);
    EXPECT_TRUE(takeCloseRequest());
    EXPECT_FALSE(takeCloseRequest());
}
