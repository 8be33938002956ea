#pragma once

// The game program in its own process, started as a player starts it from a
// test installation (see TestInstallation.h), and ended with the test unless
// it ended before.

#include "TestInstallation.h"

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

class GameProcess
{
public:
    GameProcess(const TestInstallation& installation, const std::vector<std::string>& arguments)
        : mChild(installation.start(arguments, "qm"))
    {
    }
    ~GameProcess()
    {
        if (mChild <= 0 || !running())
            return;
        ::kill(mChild, SIGTERM);
        if (!endsWithin(std::chrono::seconds(10)))
        {
            ::kill(mChild, SIGKILL);
            ::waitpid(mChild, nullptr, 0);
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool running()
    {
        if (mEnded)
            return false;
        mEnded = ::waitpid(mChild, &mStatus, WNOHANG) == mChild;
        return !mEnded;
    }
    // True when the program ended by itself within `timeout` and returned 0.
    bool endsNormallyWithin(std::chrono::milliseconds timeout)
    {
        return endsWithin(timeout) && WIFEXITED(mStatus) && WEXITSTATUS(mStatus) == 0;
    }

private:
    bool endsWithin(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return !running();
    }

    pid_t mChild = 0;
    bool mEnded = false;
    int mStatus = 0;
};
