// The player's profile options as the game applies them after a module's
// activation: sound, music, the playlist by nation, the module's own video
// mode and the display's brightness and contrast.  The test-module program
// runs in a test installation (see TestInstallation.h).

#include "TestInstallation.h"

#include <gtest/gtest.h>

TEST(UserOptions, profileOptionsWinOverTheConfigurationOnTheNextActivation)
{
    SKIP_WITHOUT_DISPLAY();
    TestInstallation installation;
    // Two American tracks; the Japanese list stays empty.
    installation.editConfig("gamecfg.xml", "<object name=\"USA\" />",
                            "<object name=\"USA\"><string name=\"T1\" value=\"../data/music/a.ogg\" />"
                            "<string name=\"T2\" value=\"../data/music/b.ogg\" /></object>");
    installation.setInitScript(
        "activate_game_module ('TestModule')\n"
        "local runs = 0\n"
        "function on_test_frame (n)\n"
        "  if n == 1 then runs = runs + 1 end\n"
        "  if n == 1 and runs == 1 then\n"
        "    log_message ('configuration: ' .. test_user_options ())\n"
        "    test_choose_profile ('Pilot')\n"
        "    test_set_profile_value ('BgrnMusicEnbl', 'bool', 'false')\n"
        "    test_set_profile_value ('BgrnMusicVol', 'float', '35')\n"
        "    test_set_profile_value ('SndFXEnbl', 'bool', 'true')\n"
        "    test_set_profile_value ('SndFXVol', 'float', '20')\n"
        "    test_set_profile_value ('Nation', 'int', '1')\n"
        "    test_set_profile_value ('DisplayBright', 'float', '0.25')\n"
        "    test_set_profile_value ('DisplayContrast', 'float', '1.5')\n"
        "    test_set_profile_value ('TestModule_VideoMode', 'text', '800 x 600 @ 32-bit colour')\n"
        "  end\n"
        "  if n == 2 and runs == 1 then switch_module ('TestModule') end\n"
        "  if n == 2 and runs == 2 then\n"
        "    log_message ('profile: ' .. test_user_options ())\n"
        "    shutdown ()\n"
        "  end\n"
        "end\n");
    const auto outcome = installation.run({"-w"});
    ASSERT_EQ(0, outcome.exitCode) << outcome.errors;
    const std::string log = installation.log();
    EXPECT_NE(std::string::npos,
              log.find("configuration: music 1 10 tracks 0 sound 1 50 brightness 0 contrast 1 window 1024x768"))
        << log;
    EXPECT_NE(std::string::npos,
              log.find("profile: music 0 35 tracks 2 sound 1 20 brightness 0.25 contrast 1.5 window 800x600"))
        << log;
}
