// The end of the staged sample battle: its victory function answers once
// the enemy's ships are sunk, the end box comes over the paused battle, and
// the player goes on playing or leaves through the statistics window to the
// main menu, all with clicks through SDL's event queue.

#include "MessageBox.h"
#include "StagedScriptFixture.h"
#include "TLSceneChecks.h"
#include "TLStatisticsWindow.h"
#include "TLUnit.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The box's text colour and its panel's ("GUI/DlgPanel").
const Ogre::ColourValue BOX_TEXT(1.0f, 1.0f, 1.0f);
const Ogre::ColourValue BOX_PANEL(0.1f, 0.15f, 0.3f);

// A main menu to leave for: the module manager only switches to a module it
// knows.
class WaitingMenu : public GameModule
{
public:
    explicit WaitingMenu(const SharedRef<Ogre::Root>& root) : GameModule(root, "MainMenu") {}
    void activate() override {}
    void deactivate() override {}
    bool frameStarted(const Ogre::FrameEvent&) override { return true; }
    void deactivateOnNextFrame(const std::string&) override {}
    bool paused() override { return false; }
};

class TacticLevelBattleEndTest : public StagedScriptFixture
{
protected:
    // Keeps the picture where QM_BATTLE_END_PICTURES names a folder.
    void keep(const std::string& name) const { keepPicture("QM_BATTLE_END_PICTURES", name); }
    static StringW boxText()
    {
        return OgreExt::GuiManager::getSingleton().getGuiElement("MsgBox/MultiString")->getCaptionW();
    }
    void sinkEnemyShips()
    {
        TLUnitManager::UnitVector enemies;
        units().getAllUnits(&enemies, 1);
        int sunk = 0;
        for (TLUnit* unit : enemies)
            if (unit->isShip() && !unit->isDead())
            {
                unit->makeMeDead(false, "test ", -1, 0);
                ++sunk;
            }
        ASSERT_GT(sunk, 0);
    }
};
}

TEST_F(TacticLevelBattleEndTest, theLastEnemyShipSunkBringsTheEndBoxWhoseButtonsGoOnOrLeave)
{
    game.application->getModuleManager()->addModule(SharedRef<GameModule>(new WaitingMenu(game.application->getRootRef())));
    ASSERT_TRUE(frames(40));
    ASSERT_FALSE(msgBoxShown());

    sinkEnemyShips();
    const std::int32_t sunkAt = game.level->getGameFramesCount();
    // The check comes within 33 steps, the message five seconds later.
    const std::int32_t mostSteps = static_cast<std::int32_t>(6.0f / TacticLevelModule::LOGIC_STEP_SECONDS);
    while (!msgBoxShown() && game.level->getGameFramesCount() - sunkAt <= mostSteps)
        ASSERT_TRUE(game.frame());
    ASSERT_TRUE(msgBoxShown());
    EXPECT_TRUE(game.level->getContPlayAfterWinMis());
    EXPECT_TRUE(game.level->isBattlePaused());
    // The mission's victory text, a block of its text table.
    EXPECT_EQ(0u, boxText().find(u"The enemy destroyers are sunk."));
    ASSERT_TRUE(frames(2));
    {
        const Frame frame(game.window());
        keep("end_box");
        EXPECT_GT(pixelsOf(frame, "MsgBox/MultiString", BOX_TEXT), 50);
        // The paused battle stays in sight around the box.
        EXPECT_TRUE(shows(frame.atScreen(0.5f, 0.85f), SEA_COLOUR));
        EXPECT_FALSE(shows(frame.atScreen(0.5f, 0.85f), BOX_PANEL));
        EXPECT_TRUE(shows(frame.atScreen(0.5f, 0.5f), BOX_PANEL));
        EXPECT_LT(frame.largestColourShare(), 0.6);
    }

    // Continue: the battle runs again, and stays ended.
    const std::int32_t pausedAt = game.level->getGameFramesCount();
    clickCentreOf("MsgBox/No");
    EXPECT_FALSE(msgBoxShown());
    ASSERT_TRUE(frames(40));
    EXPECT_FALSE(game.level->isBattlePaused());
    EXPECT_GT(game.level->getGameFramesCount(), pausedAt);
    EXPECT_FALSE(msgBoxShown());

    // The mission shows its end box again; the main menu is left through
    // the statistics window.
    script->run("tl_show_miss_vict_def_msg (true, true)");
    ASSERT_TRUE(frames(2));
    ASSERT_TRUE(msgBoxShown());
    clickCentreOf("MsgBox/Yes");
    EXPECT_FALSE(msgBoxShown());
    ASSERT_TRUE(theTLStatisticsWindow->isShown());
    EXPECT_NE("MainMenu", game.application->getModuleManager()->getActiveModuleName());
    // The click's own frame hands the battle over to the main menu and ends
    // the battle's loop.
    pointAtCentreOf(TLStatisticsWindow::OK_BUTTON);
    EXPECT_TRUE(pushButton(SDL_MOUSEBUTTONDOWN));
    EXPECT_FALSE(pushButton(SDL_MOUSEBUTTONUP));
    EXPECT_FALSE(theTLStatisticsWindow->isShown());
    EXPECT_EQ("MainMenu", game.application->getModuleManager()->getActiveModuleName());
}
