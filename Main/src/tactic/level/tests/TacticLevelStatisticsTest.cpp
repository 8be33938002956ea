// The battle's statistics in the staged sample battle: losses recorded as
// units die, the window drawn over the battle and closed by a click through
// SDL's event queue as the game reads the mouse.

#include "StagedScriptFixture.h"
#include "TLFragsWindow.h"
#include "TLSceneChecks.h"
#include "TLStatisticsWindow.h"
#include "TLUnit.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// The panel's flat colour ("GUI/DlgPanel") and the two texts' colours.
const Ogre::ColourValue PANEL(0.1f, 0.15f, 0.3f);
const Ogre::ColourValue PLAYER_TEXT(1.0f, 1.0f, 1.0f);
const Ogre::ColourValue ENEMY_TEXT(1.0f, 0.85f, 0.4f);

class TacticLevelStatisticsTest : public StagedScriptFixture
{
protected:
    // Keeps the picture where QM_STATISTICS_PICTURES names a folder.
    void keep(const std::string& name) const { keepPicture("QM_STATISTICS_PICTURES", name); }
};
}

TEST_F(TacticLevelStatisticsTest, theWindowShowsBothSidesLossesAndOkResumesTheBattle)
{
    ASSERT_NE(nullptr, theTLStatisticsWindow);
    ASSERT_NE(nullptr, theTLFragsWindow);
    const TLUnitRef ours = units().getUnit("Cruiser1");
    const TLUnitRef theirs = units().getUnit("Destroyer2");
    ASSERT_TRUE(ours);
    ASSERT_TRUE(theirs);
    ours->makeMeDead(false, "test ", -1, 0);
    // An explosion's cause: the enemy's text names the missile.
    theirs->makeMeDead(false, "test ", -1, 3);
    ASSERT_TRUE(frames(2));
    const TLBattleLosses& losses = theTLStatisticsWindow->getLosses();
    ASSERT_EQ(1u, losses.namedLosses[1].size());
    ASSERT_EQ(1u, losses.namedLosses[0].size());
    EXPECT_EQ(LC_MISSILE, losses.namedLosses[0][0].cause);

    theTLStatisticsWindow->showStatistics("statistics_closed = true");
    ASSERT_TRUE(frames(2));
    ASSERT_TRUE(theTLStatisticsWindow->isShown());
    {
        const Frame frame(game.window());
        keep("statistics");
        EXPECT_GT(pixelsOf(frame, TLStatisticsWindow::PLAYER_LOSSES, PLAYER_TEXT), 50);
        EXPECT_GT(pixelsOf(frame, TLStatisticsWindow::ENEMY_LOSSES, ENEMY_TEXT), 50);
        Ogre::OverlayElement& panel = element("TL/Statistics/Panel");
        EXPECT_TRUE(shows(frame.atScreen(panel._getDerivedLeft() + panel._getWidth() * 0.02f,
                                         panel._getDerivedTop() + panel._getHeight() * 0.97f),
                          PANEL));
        EXPECT_LT(frame.largestColourShare(), 0.6);
    }

    const std::int32_t steps = game.level->getGameFramesCount();
    clickCentreOf(TLStatisticsWindow::OK_BUTTON);
    EXPECT_FALSE(theTLStatisticsWindow->isShown());
    EXPECT_TRUE(script->context().getGlobal("statistics_closed").getBoolean());
    ASSERT_TRUE(frames(3));
    EXPECT_GT(game.level->getGameFramesCount(), steps);
    EXPECT_FALSE(game.level->isBattlePaused());
}

TEST_F(TacticLevelStatisticsTest, rewardsReachTheWindowAndBothWindowsGoWithTheBattle)
{
    script->run("tl_reward_player ('Smith', 'Navy Cross') tl_reward_player (nil, 'lost') "
                "tl_reward_player ('Jones')");
    ASSERT_TRUE(script->passed()) << script->failures();
    ASSERT_NE(nullptr, theTLStatisticsWindow);
    const std::vector<TLStatisticsWindow::Reward> expected = {{"Smith", "Navy Cross"}, {"Jones", ""}};
    EXPECT_EQ(expected, theTLStatisticsWindow->getRewards());
    // A table for a name is refused before it reaches the window.
    script->run("refused = not pcall (tl_reward_player, {}, 'x')");
    EXPECT_TRUE(script->context().getGlobal("refused").getBoolean());
    EXPECT_EQ(expected, theTLStatisticsWindow->getRewards());

    // A destroyed building counts under its kind while the window exists.
    game.level->countDestroyedBuilding("no_such_kind");
    EXPECT_EQ(1u, theTLStatisticsWindow->getLosses().buildingLosses.count("OTHER"));

    game.deactivate();
    EXPECT_EQ(nullptr, theTLStatisticsWindow);
    EXPECT_EQ(nullptr, theTLFragsWindow);
    game.level->countDestroyedBuilding("no_such_kind");
}

// The network cycle's end asks for the scoreboard as below; the staged
// battle is a single player's, so the test asks in its place.
TEST_F(TacticLevelStatisticsTest, holdingTabShowsTheScoreboardAndReleasingItHidesIt)
{
    ASSERT_NE(nullptr, theTLFragsWindow);
    key(SDL_SCANCODE_TAB, true);
    game.level->updateFragsWindow();
    EXPECT_TRUE(theTLFragsWindow->isShown());
    key(SDL_SCANCODE_TAB, false);
    game.level->updateFragsWindow();
    EXPECT_FALSE(theTLFragsWindow->isShown());
}

// The longest line of the losses, a building or ground unit lost in part to
// the player, wraps inside its column: none of its letters stand right of
// the column, in the window's margin or on the minimap beyond it.
TEST_F(TacticLevelStatisticsTest, aLongLossesLineWrapsInsideItsColumn)
{
    const TLUnitRef battery = units().getUnit("Battery2");
    ASSERT_TRUE(battery);
    battery->makeMeDead(false, "test ", -1, 3);
    ASSERT_TRUE(frames(2));
    theTLStatisticsWindow->showStatistics("");
    ASSERT_TRUE(frames(2));
    const Frame frame(game.window());
    keep("statistics_long_line");
    EXPECT_GT(pixelsOf(frame, TLStatisticsWindow::ENEMY_LOSSES, ENEMY_TEXT), 50);
    Ogre::OverlayElement& column = element(TLStatisticsWindow::ENEMY_LOSSES);
    const float width = float(game.window().getWidth());
    const float height = float(game.window().getHeight());
    int outside = 0;
    for (float y = column._getDerivedTop(); y < column._getDerivedTop() + column._getHeight(); y += 1.0f / height)
        for (float x = column._getDerivedLeft() + column._getWidth(); x < 1.0f; x += 1.0f / width)
            outside += shows(frame.atScreen(x, y), ENEMY_TEXT) ? 1 : 0;
    EXPECT_EQ(0, outside) << "letters right of the column";
    clickCentreOf(TLStatisticsWindow::OK_BUTTON);
}
