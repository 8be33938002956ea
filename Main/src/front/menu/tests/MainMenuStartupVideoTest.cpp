// The start-up videos before the main menu: Escape held skips them one after
// the other, and the menu comes once the last is gone.

#include "FrontStagedGame.h"
#include "MainMenu.h"
#include "MediaCenter.h"
#include "OverlayAccess.h"
#include "TestVideo.h"

#include <gtest/gtest.h>

namespace
{
// Two videos of five seconds each, the menu over its still picture.
void withTwoVideos(TestInstallation& installation)
{
    FrontStagedGame::withoutBackground(installation);
    std::string list = "<object name=\"StartUpVideo\">";
    for (int i = 1; i <= 2; ++i)
    {
        const std::string file = installation.path("data/intro" + std::to_string(i) + ".avi").string();
        EXPECT_TRUE(testmedia::makeAvi(file, 50, 10));
        list += "<object name=\"Intro" + std::to_string(i) + "\"><string name=\"Path\" value=\"" + file +
                "\" /><integer name=\"Order\" value=\"" + std::to_string(i) + "\" /></object>";
    }
    installation.editConfig("gamecfg.xml", "<object name=\"StartUpVideo\" />", list + "</object>");
}

TEST(MainMenuStartupVideo, escapeHeldSkipsVideoAfterVideoAndThenTheMenuComes)
{
    SKIP_WITHOUT_DISPLAY();
    FrontStagedGame game(withTwoVideos);
    ASSERT_TRUE(game.ready());
    MediaCenter& media = *game.application->getMediaCenter();
    // What the program does when it is started on the menu.
    game.application->playStartupVideo();
    game.start(MainMenuModule::MODULE_NAME);
    ASSERT_TRUE(media.isVideoPlaying());
    ASSERT_TRUE(game.frames(5));
    EXPECT_TRUE(media.isVideoPlaying());
    EXPECT_FALSE(isOverlayShown(MainMenu::OVERLAY)) << "the menu shows under the video";

    game.hands().key(true, SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(media.isVideoPlaying()) << "the second video did not come";
    EXPECT_EQ(std::string::npos, game.log().find("Stop video"));
    EXPECT_FALSE(isOverlayShown(MainMenu::OVERLAY));

    ASSERT_TRUE(game.frame());
    game.hands().key(false, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(media.isVideoPlaying());
    EXPECT_NE(std::string::npos, game.log().find("MainMenuModule::frameStarted: Stop video")) << game.log();
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(isOverlayShown(MainMenu::OVERLAY));
}
} // namespace
