// The environment the staged game's battle builds, with the command line's
// choice in place of the battle's own.

#include "TestInstallation.h"
#include "XInputDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
// How long the staged battle may take to load on a busy machine.
const auto FORCED_BATTLE_LOADING_TIME = std::chrono::seconds(120);
const int FORCED_WINDOW_WIDTH = 1024;
const int FORCED_WINDOW_HEIGHT = 768;

// The sky between the message lines and the minimap at the top right, as
// the night dome (SkyDome/Night) shades it: a dark blue, where the morning
// the battle would have chosen is a light one.
bool showsNightSky(const ScreenPicture& picture)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    picture.colourAt(0.66f, 0.05f, red, green, blue);
    return red < 60 && green < 60 && blue < 110 && blue > red + 10;
}

// The sample map's own script with `tail` after it, as a mod of the
// installation.
void extendSampleMapScript(const TestInstallation& installation, const std::string& tail)
{
    const std::filesystem::path mods = installation.path("data/mods");
    std::filesystem::remove(mods);   // the link to the stage's folder
    std::filesystem::create_directories(mods / "SampleMod");
    TestInstallation::write(mods / "SampleMod" / "sample_isle.lua",
                            TestInstallation::read(QM_DATA_DIR "/arch0000/maps/sample_isle.lua") + "\n" + tail);
}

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
    // What the player sees: the night sky over the battle.
    XInputDriver screen;
    ScreenPicture seen;
    const bool night = built && screen.ready() &&
                       screen.findWindow(FORCED_WINDOW_WIDTH, FORCED_WINDOW_HEIGHT, FORCED_BATTLE_LOADING_TIME) &&
                       logShows(installation, game, "Game module 'TacticLevel' activated") &&
                       [&] {
                           const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                           do
                           {
                               seen = screen.grab();
                               if (showsNightSky(seen))
                                   return true;
                               std::this_thread::sleep_for(std::chrono::milliseconds(200));
                           } while (std::chrono::steady_clock::now() < end);
                           return false;
                       }();
    if (const char* folder = std::getenv("QM_WORLD_PICTURE_DIR"))
        seen.writePpm(std::string(folder) + "/world_night.ppm");
    ::kill(game, SIGTERM);
    installation.finish(game);
    const std::string log = installation.log();
    EXPECT_TRUE(forced) << log;
    EXPECT_TRUE(built) << log;
    int red = 0, green = 0, blue = 0;
    if (!seen.empty())
        seen.colourAt(0.66f, 0.05f, red, green, blue);
    EXPECT_TRUE(night) << screen.problem() << "; the sky shows " << red << " " << green << " " << blue;
    EXPECT_EQ(std::string::npos, log.find("Can't create environment")) << log;
}

TEST(TacticLevelStagedEnvironment, theDefaultBattleRunsUntilTheTestScriptEndsItAndTheGameExitsWithZero)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // Some seconds into the battle the test's script ends the game.
    extendSampleMapScript(installation, "add_timer (\"instant_shutdown ()\", 3, false)\n");
    const pid_t game = installation.start({"-w", "-a", "TacticLevel"}, "qm");
    ASSERT_GT(game, 0);
    const TestInstallation::Outcome outcome = installation.finishWithin(game, FORCED_BATTLE_LOADING_TIME);
    const std::string log = installation.log();
    EXPECT_EQ(0, outcome.exitCode) << outcome.errors << log;
    EXPECT_NE(std::string::npos, log.find("Game module 'TacticLevel' activated")) << log;
    EXPECT_EQ(std::string::npos, log.find("ERROR")) << log;
}
