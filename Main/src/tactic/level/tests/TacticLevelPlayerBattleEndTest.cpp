// How a battle ends for a player who plays it: the staged game at the
// highest speed the keys give, left to the mission's own victory check, with
// the end box read back from the screen and closed by a click.  A battle the
// player loses and one he wins both end in the box; the game then closes as
// a player closes its window, and takes its one-copy lock file along.

#include "StagedPlayerGame.h"

#include <X11/keysym.h>

#include <OgreVector.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace player_battle_end
{
using namespace staged_player;

// The player's ships sink in a few minutes of the window's clock at speed
// 16; a loaded machine draws fewer steps a second.
const auto BATTLE_TIME = 900s;
const auto EXIT_TIME = 60s;
const char* const LOCK_FILE = "config/Corvane_DuplicateCheck.lock";

// The message box: 480 × 200 pixels in the middle of the window, its
// buttons along the bottom (see the dialogs' overlay script).
const float BOX_LEFT = 272.0f / WIDTH;
const float BOX_TOP = 284.0f / HEIGHT;
const float BOX_RIGHT = 752.0f / WIDTH;
const float BOX_BOTTOM = 484.0f / HEIGHT;
// The text's first line, right of the picture.
const float TEXT_LEFT = 368.0f / WIDTH;
const float TEXT_TOP = 300.0f / HEIGHT;
const float TEXT_RIGHT = 736.0f / WIDTH;
const float TEXT_BOTTOM = 320.0f / HEIGHT;
// "S_Continue", the box's No.
const Ogre::Vector2 CONTINUE(572.0f / WIDTH, 452.0f / HEIGHT);

// How the battle ended, as the log names it, and the mission's end text.
struct Outcome
{
    std::string logged;
    std::string text;
};
const Outcome VICTORY{"victory: ", "The enemy destroyers are sunk."};
const Outcome DEFEAT{"defeat: ", "The cruiser and its escorts are lost."};

// The dialogs' dark blue, (0.1, 0.15, 0.3) over whatever lies behind.
bool boxBlue(int red, int green, int blue)
{
    return red < 50 && green < 60 && blue > 50 && blue < 110 && blue > red + 30;
}
bool textWhite(int red, int green, int blue)
{
    return red > 200 && green > 200 && blue > 200;
}

// The box covers the middle of the battle: most of its frame is the
// dialogs' blue, and its text line holds white letters.
bool endBoxShown(const ScreenPicture& picture)
{
    const int frame = picture.countPixels(BOX_LEFT, BOX_TOP, BOX_RIGHT, BOX_BOTTOM, boxBlue);
    const int letters = picture.countPixels(TEXT_LEFT, TEXT_TOP, TEXT_RIGHT, TEXT_BOTTOM, textWhite);
    return frame > 480 * 200 / 2 && letters > 100;
}

class TacticLevelPlayerBattleEnd : public StagedPlayerFixture
{
protected:
    // Speed 16 by four presses of the game's faster key.
    bool fullSpeed()
    {
        for (const char* speed : {"2", "4", "8", "16"})
            if (!press(XK_equal, std::string("tl_interface: game speed ") + speed + "\n"))
                return false;
        return true;
    }

    // Waits for the box the battle's end shows, which must be one of
    // `outcomes`, its text logged; checks it and closes it by its continuing
    // button.
    void endsInABoxThePlayerCloses(const std::vector<Outcome>& outcomes)
    {
        // Either end, so that the wrong one fails at once.
        ASSERT_TRUE(waitUntil([&] { return logHas(VICTORY.logged) || logHas(DEFEAT.logged); }, BATTLE_TIME))
            << installation.log();
        const Outcome& ended = logHas(VICTORY.logged) ? VICTORY : DEFEAT;
        const Outcome& other = &ended == &VICTORY ? DEFEAT : VICTORY;
        ASSERT_TRUE(std::any_of(outcomes.begin(), outcomes.end(),
                                [&](const Outcome& o) { return o.logged == ended.logged; }))
            << "the battle ended in " << ended.logged << installation.log();
        ASSERT_TRUE(logHas(ended.logged + ended.text + "\n")) << installation.log();
        EXPECT_FALSE(logHas(other.logged)) << "the battle ended both ways";
        const std::string picture = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                    "_" + ended.logged.substr(0, ended.logged.size() - 2);
        ScreenPicture shown;
        ASSERT_TRUE(waitUntil([&] { shown = hands.grab(); return endBoxShown(shown); }, STATE_TIME))
            << "no end box on the screen";
        keep(shown, picture);
        // The battle shows around the box: the sky above it, the sea below.
        int red = 0;
        int green = 0;
        int blue = 0;
        shown.colourAt(0.5f, 0.95f, red, green, blue);
        EXPECT_TRUE(blue > red + 50 && blue > green + 20) << "no sea below the box: " << red << " " << green << " "
                                                          << blue;
        // A box, not a blue screen: just above and below it the battle shows.
        const float rim = 0.02f;
        const int outside = shown.countPixels(BOX_LEFT, BOX_TOP - 2 * rim, BOX_RIGHT, BOX_TOP - rim, boxBlue) +
                            shown.countPixels(BOX_LEFT, BOX_BOTTOM + rim, BOX_RIGHT, BOX_BOTTOM + 2 * rim, boxBlue);
        EXPECT_LT(outside, 100) << "the box's blue reaches past its frame";

        click(1, CONTINUE);
        hands.moveCursorTo(0.9f, 0.3f);
        ScreenPicture closed;
        EXPECT_TRUE(waitUntil([&] { closed = hands.grab(); return !endBoxShown(closed); }, STATE_TIME))
            << "the box stayed after its button was clicked";
        keep(closed, picture + "_closed");
    }

    // `qm -w -a TacticLevel` at speed 16 without orders until an end box
    // of one of `outcomes`; the box closed, then the game.
    void playToTheEnd(const std::vector<Outcome>& outcomes)
    {
        GameProcess game(installation, {"-w", "-a", "TacticLevel"});
        keep(startBattle(game), std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_start");
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(fullSpeed()) << installation.log();
        endsInABoxThePlayerCloses(outcomes);
        closesWithoutLeavingItsLock(game);
    }

    // The window closed as a player closes it: the game ends normally and
    // its lock file goes with it.
    void closesWithoutLeavingItsLock(GameProcess& game)
    {
        EXPECT_TRUE(fs::exists(installation.path(LOCK_FILE))) << "the running game holds no lock file";
        hands.closeWindow();
        EXPECT_TRUE(game.endsNormallyWithin(EXIT_TIME)) << installation.log();
        EXPECT_FALSE(fs::exists(installation.path(LOCK_FILE))) << "the lock file stayed after the game";
    }
};

// A ship of the mission: its name, template, place and side, and whether it
// faces north.
struct MissionShip
{
    const char* name;
    const char* type;
    const char* x;
    const char* z;
    const char* player;
    bool north;
};

// The sample battle's mission with only `ships`, read from a folder of the
// installation's resources in place of the sample battle's own file; its
// mission name runs the sample battle's own script and victory check.
void replaceSampleMission(const TestInstallation& installation, const std::vector<MissionShip>& ships)
{
    fs::create_directories(installation.path("data/test_missions"));
    const char* const unit = R"(        <Unit>
            <Name value="%NAME%" />
            <Template value="%TEMPLATE%" />
            <Status value="Default" />
            <Position x="%X%" y="0" z="%Z%" />
            <PlayerID value="%PLAYER%" />
            <OrientationW value="%W%" />
            <OrientationX value="0" />
            <OrientationY value="%Y%" />
            <OrientationZ value="0" />
        </Unit>
)";
    std::string text = R"(<?xml version="1.0" ?>
<All>
    <MissionInfo>
        <MissionName value="sample_battle" />
        <MapName value="sample_isle" />
        <LuaFunctionName value="sample_battle_check" />
        <Nation value="0" />
        <EndMissionKey value="IDS_SAMPLE_BATTLE_END" />
        <WinMissionKey value="IDS_SAMPLE_BATTLE_WIN" />
        <MaxPlayersCount value="2" />
    </MissionInfo>
    <Units>
)";
    for (const MissionShip& u : ships)
    {
        std::string entry = unit;
        const std::pair<std::string, std::string> fields[] = {
            {"%NAME%", u.name}, {"%TEMPLATE%", u.type}, {"%X%", u.x}, {"%Z%", u.z}, {"%PLAYER%", u.player},
            {"%W%", u.north ? "0" : "1"}, {"%Y%", u.north ? "1" : "0"}};
        for (const auto& [key, value] : fields)
            entry.replace(entry.find(key), key.size(), value);
        text += entry;
    }
    text += "    </Units>\n</All>\n";
    TestInstallation::write(installation.path("data/test_missions/sample_battle_test.mis"), text);
    installation.editConfig("gamecfg.xml", R"(<object name="Fonts">)", R"(<object name="TestMissions">
                    <string name="Path" value="../data/test_missions" />
                    <string name="Type" value="FileSystem" />
                </object>
                <object name="Fonts">)");
    const fs::path battleInfo = installation.path("data/modules/tl/battleInfo.xml");
    std::string info = TestInstallation::read(battleInfo);
    const std::string sample = R"("sample_battle.mis")";
    info.replace(info.find(sample), sample.size(), R"("sample_battle_test.mis")");
    TestInstallation::write(battleInfo, info);
}

// One enemy transport, which has nothing to sink a ship with, close to the
// player's cruiser and destroyer: the player wins whatever the battle draws.
void addWinnableMission(const TestInstallation& installation)
{
    replaceSampleMission(installation, {{"Cruiser1", "Ships.SampleCruiser.Battle", "3000", "-800", "0", true},
                                        {"Destroyer1", "Ships.SampleDestroyer.Prototype", "3500", "-400", "0", true},
                                        {"Transport2", "Ships.SampleTransport.Prototype", "3200", "700", "1", false}});
}

// The same sides turned round: the player's one transport cannot sink the
// enemy's cruiser and destroyer, so he loses whatever the battle draws.
void addLosableMission(const TestInstallation& installation)
{
    replaceSampleMission(installation, {{"Transport1", "Ships.SampleTransport.Prototype", "3200", "700", "0", false},
                                        {"Cruiser2", "Ships.SampleCruiser.Battle", "3000", "-800", "1", true},
                                        {"Destroyer2", "Ships.SampleDestroyer.Prototype", "3500", "-400", "1", true}});
}
} // namespace player_battle_end

using player_battle_end::TacticLevelPlayerBattleEnd;
using player_battle_end::addLosableMission;
using player_battle_end::addWinnableMission;
using player_battle_end::DEFEAT;
using player_battle_end::VICTORY;

// Who sinks whom in the sample battle is the battle's chance, drawn anew at
// every start, and some draws leave two ships that cannot sink each other;
// these two missions end one way whatever is drawn.
TEST_F(TacticLevelPlayerBattleEnd, aBattleThePlayersShipsLoseEndsInADefeatBoxThePlayerCloses)
{
    addLosableMission(installation);
    playToTheEnd({DEFEAT});
}

TEST_F(TacticLevelPlayerBattleEnd, aBattleThePlayersShipsWinEndsInAVictoryBoxThePlayerCloses)
{
    addWinnableMission(installation);
    playToTheEnd({VICTORY});
}
