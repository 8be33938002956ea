// The environment the staged game's battle builds, with the command line's
// choice in place of the battle's own.

#include "TestInstallation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace
{
// How long the staged battle may take to load on a busy machine.
const auto FORCED_BATTLE_LOADING_TIME = std::chrono::seconds(120);

// True once the log holds `text`; false when the game ended or the wait ran
// out first.
bool logShows(const TestInstallation& installation, pid_t game, const std::string& text)
{
    const auto end = std::chrono::steady_clock::now() + FORCED_BATTLE_LOADING_TIME;
    while (std::chrono::steady_clock::now() < end)
    {
        if (installation.log().find(text) != std::string::npos)
            return true;
        if (::waitpid(game, nullptr, WNOHANG) == game)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}
}

TEST(TacticLevelStagedEnvironment, theCommandLineForcesTheBattlesEnvironment)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    const pid_t game = installation.start({"-w", "-a", "TacticLevel", "--environment", "night"}, "qm");
    ASSERT_GT(game, 0);
    const bool forced =
        logShows(installation, game, "The environment is forced to 'res://night.env'.");
    // The sample battle of 07:30 chose the sunrise; the forced file stands in.
    const bool built = forced && logShows(installation, game, "Creating environment from 'res://sunrise.env'.");
    ::kill(game, SIGTERM);
    installation.finish(game);
    const std::string log = installation.log();
    EXPECT_TRUE(forced) << log;
    EXPECT_TRUE(built) << log;
    EXPECT_EQ(std::string::npos, log.find("Can't create environment")) << log;
}
