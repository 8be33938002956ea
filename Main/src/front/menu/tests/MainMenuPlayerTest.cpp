// The game as a player starts it, without naming a module, in its own
// process: it opens on the main menu, and the player leaves by Exit and Yes
// with the X server's mouse.

#include "GameProcess.h"
#include "Profile.h"
#include "ProfileManager.h"
#include "TestInstallation.h"
#include "XInputDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;

const int WIDTH = 1024;
const int HEIGHT = 768;
const auto LOADING_TIME = 240s;
const auto STATE_TIME = 60s;

// Where the menu's and the box's buttons lie on the sample's 1024 x 768
// window, in window fractions: the Exit button's centre and a point of its
// face beside the caption; the Yes button of the centred question box.
const float EXIT_X = 0.18f;
const float EXIT_Y = 0.7825f;
const float EXIT_FACE_X = 0.075f;
const float YES_X = 0.441f;
const float YES_Y = 0.589f;
const float YES_FACE_X = 0.402f;

bool showsColour(const ScreenPicture& picture, float x, float y, int red, int green, int blue)
{
    int r = 0;
    int g = 0;
    int b = 0;
    picture.colourAt(x, y, r, g, b);
    return std::abs(r - red) <= 13 && std::abs(g - green) <= 13 && std::abs(b - blue) <= 13;
}

void click(XInputDriver& hands, float x, float y)
{
    hands.moveCursorTo(x, y);
    hands.pressButton(1);
    std::this_thread::sleep_for(100ms);
    hands.releaseButton(1);
}

TEST(MainMenuPlayer, theGameStartedWithoutAModuleOpensTheMenuWhoseExitAndYesEndIt)
{
    SKIP_WITHOUT_DISPLAY();
    XInputDriver hands;
    ASSERT_TRUE(hands.ready()) << hands.problem();
    TestInstallation installation;
    installation.editConfig("gamecfg.xml", "<boolean name=\"ShowClouds\" value=\"true\" />",
                            "<boolean name=\"ShowClouds\" value=\"false\" />");
    // A player who has played before: no profile dialog at start.
    {
        ProfileManager profiles(installation.path("save").string());
        ASSERT_NE(nullptr, profiles.createProfile(u"Player", true));
        profiles.getProfiles().front()->save();
    }
    GameProcess game(installation, {"-w"});
    ASSERT_TRUE(hands.findWindow(WIDTH, HEIGHT, LOADING_TIME)) << installation.log();
    ScreenPicture shown;
    // The Exit button's own red face.
    ASSERT_TRUE(waitUntil([&] { shown = hands.grab(); return showsColour(shown, EXIT_FACE_X, EXIT_Y, 153, 51, 51); },
                          LOADING_TIME))
        << installation.log();
    const std::string log = installation.log();
    EXPECT_NE(std::string::npos, log.find("Game module 'MainMenu' activation has been requested.")) << log;
    hands.homeCursor();
    click(hands, EXIT_X, EXIT_Y);
    // The question box's Yes button, in the dialogs' blue.
    ASSERT_TRUE(waitUntil([&] { shown = hands.grab(); return showsColour(shown, YES_FACE_X, YES_Y, 77, 89, 128); },
                          STATE_TIME))
        << "no question after Exit";
    click(hands, YES_X, YES_Y);
    EXPECT_TRUE(game.endsNormallyWithin(STATE_TIME)) << installation.log();
    EXPECT_EQ(std::string::npos, installation.log().find("ERROR")) << installation.log();
}
} // namespace
