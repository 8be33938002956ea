#pragma once

// What the tests that play through OpenAL's null output share.

#include "OpenAlContext.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace testmedia
{
// OpenAL's null output plays in real time; these tests wait, boundedly, for
// it to move, and never for a fixed time.
template <class Done>
bool waitFor(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A current OpenAL context on the null output and a folder for media files.
class NullOutput : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(context.open()) << "OpenAL's null output did not open"; }
    TempFolder folder;
    OpenAlContext context;
};
}
