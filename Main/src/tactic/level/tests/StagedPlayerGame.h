#pragma once

// The staged game in its own process, started as a player starts it and
// commanded only through the mouse and keyboard of the X server (see
// XInputDriver.h).  What the player sees is read back from the screen; the
// game's log says when a state has been reached, so the tests wait for
// states, not for time.

#include "GameProcess.h"
#include "TLSceneChecks.h"
#include "TestInstallation.h"
#include "XInputDriver.h"

#include <OgreVector.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace staged_player
{
using namespace std::chrono_literals;

// The window the staged configuration asks for.
inline constexpr int WIDTH = 1024;
inline constexpr int HEIGHT = 768;
// A loaded machine builds the battle slowly; a state the player asked for
// comes within a few frames.
inline constexpr auto LOADING_TIME = 240s;
inline constexpr auto STATE_TIME = 60s;

using ::GameProcess;

// The morning sky at the top and the sea at the bottom: the battle is
// drawn, not the loading screen.  The sky is read between the message lines
// and the minimap at the top right.
inline bool battleShown(const ScreenPicture& picture)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    picture.colourAt(0.66f, 0.05f, red, green, blue);
    const bool sky = shows(Ogre::ColourValue(float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f),
                           SUNRISE_SKY_COLOUR);
    picture.colourAt(0.5f, 0.95f, red, green, blue);
    return sky && blue > red + 50 && blue > green + 20;
}

// A player at the staged game: the installation, the hands, and the log
// the game writes.
class StagedPlayerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(hands.ready()) << hands.problem();
        // Clouds drift wherever the clock-seeded picture numbers put them and
        // could cover the probed sky, sea or ships.
        installation.editConfig("gamecfg.xml", "<boolean name=\"ShowClouds\" value=\"true\" />",
                                "<boolean name=\"ShowClouds\" value=\"false\" />");
    }

    bool logHas(const std::string& text) const { return installation.log().find(text) != std::string::npos; }
    // The log line the game writes once the state is reached, new since `from`.
    bool waitForLog(const std::string& text, std::size_t from = 0, std::chrono::milliseconds timeout = STATE_TIME)
    {
        return waitUntil([&] { return installation.log().find(text, from) != std::string::npos; }, timeout);
    }
    std::size_t logSize() const { return installation.log().size(); }

    void keep(const ScreenPicture& picture, const std::string& name) const
    {
        const char* folder = std::getenv("QM_PLAYER_DEVICES_PICTURES");
        picture.writePpm((folder != nullptr ? std::string(folder) : installation.path("").string()) + "/" + name +
                         ".ppm");
    }

    // A click at the point, as a hand that rests a moment on the button.
    void click(unsigned button, const Ogre::Vector2& at)
    {
        hands.moveCursorTo(at.x, at.y);
        hands.pressButton(button);
        std::this_thread::sleep_for(100ms);
        hands.releaseButton(button);
    }
    // A key held until the game shows it took it, then let go.
    bool press(unsigned long keysym, const std::string& logged)
    {
        const std::size_t from = logSize();
        hands.pressKey(keysym);
        const bool taken = waitForLog(logged, from);
        hands.releaseKey(keysym);
        return taken;
    }

    // Starts `qm -w -a TacticLevel` and waits until the battle shows, the
    // cursor resting over the sky at the right.  The hand finds the window's
    // corner while the battle loads: a cursor resting on the edge of the
    // battle scrolls the view.  The game reads the mouse once its event
    // processor stands, which its start-up log names.
    ScreenPicture startBattle(GameProcess& game)
    {
        ScreenPicture first;
        EXPECT_TRUE(hands.findWindow(WIDTH, HEIGHT, LOADING_TIME)) << installation.log();
        EXPECT_TRUE(waitForLog("eventProcessor\n", 0, LOADING_TIME)) << installation.log();
        hands.homeCursor();
        hands.moveCursorTo(0.9f, 0.3f);
        EXPECT_TRUE(waitUntil([&] { first = hands.grab(); return battleShown(first); }, LOADING_TIME))
            << installation.log();
        EXPECT_TRUE(game.running());
        return hands.grab();
    }

    TestInstallation installation;
    XInputDriver hands;
};
}
