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
    static Ogre::OverlayElement& element(const char* name)
    {
        return *Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    }
    void clickCentreOf(const char* name)
    {
        Ogre::OverlayElement& box = element(name);
        clickAt(box._getDerivedLeft() + box._getWidth() / 2.0f, box._getDerivedTop() + box._getHeight() / 2.0f);
    }
    int pixelsOf(const Frame& frame, const char* name, const Ogre::ColourValue& colour) const
    {
        Ogre::OverlayElement& box = element(name);
        const float width = float(game.window().getWidth());
        const float height = float(game.window().getHeight());
        int count = 0;
        for (float y = box._getDerivedTop(); y < box._getDerivedTop() + box._getHeight(); y += 1.0f / height)
            for (float x = box._getDerivedLeft(); x < box._getDerivedLeft() + box._getWidth(); x += 1.0f / width)
                count += shows(frame.atScreen(x, y), colour) ? 1 : 0;
        return count;
    }
    // Keeps the picture where QM_BATTLE_END_PICTURES names a folder.
    void keep(const std::string& name)
    {
        if (const char* folder = std::getenv("QM_BATTLE_END_PICTURES"))
            game.window().writeContentsToFile(std::string(folder) + "/" + name + ".png");
    }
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
    Ogre::OverlayElement& ok = element(TLStatisticsWindow::OK_BUTTON);
    pointAt(ok._getDerivedLeft() + ok._getWidth() / 2.0f, ok._getDerivedTop() + ok._getHeight() / 2.0f);
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
    {
        SDL_Event press{};
        press.type = type;
        press.button.button = SDL_BUTTON_LEFT;
        press.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(1, SDL_PushEvent(&press));
        EXPECT_EQ(type == SDL_MOUSEBUTTONDOWN, game.frame());
    }
    EXPECT_FALSE(theTLStatisticsWindow->isShown());
    EXPECT_EQ("MainMenu", game.application->getModuleManager()->getActiveModuleName());
}
