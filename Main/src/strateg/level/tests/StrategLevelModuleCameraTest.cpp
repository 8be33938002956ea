/*
 * Follows the campaign module through its life: what stands once the staged game is ready, what
 * deactivation removes and what the module's end clears. The first and last tests never activate
 * the game, so they see the work of construction and destruction alone.
 */
#include "StrategStagedGame.h"

#include "SLDisposableHandler.h"
#include "SLGameHint.h"
#include "SLPopupMenu.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <cmath>

// A macro because skipping and failed assertions return from the function they stand in, which
// must be the test itself.
#define STAGED_CAMPAIGN(name)    \
    SKIP_WITHOUT_DISPLAY();      \
    StrategStagedGame name;      \
    ASSERT_TRUE(name.ready())

TEST(StrategLevelModuleCamera, theModuleStartsWithItsHintItsClickHandlersAndTheCameraAtItsStartPose)
{
    STAGED_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    ASSERT_NE(nullptr, campaign.getHint());
    EXPECT_EQ(campaign.getHint(), theSLGameHint);
    ASSERT_NE(nullptr, campaign.getHint()->getPanel());
    EXPECT_EQ(campaign.getHint()->getPanel(),
              Ogre::OverlayManager::getSingleton().getByName("SL/MainPanel")->getChild("SL/GameHint"));
    ASSERT_NE(nullptr, campaign.getDisposableHandler());
    EXPECT_EQ(campaign.getDisposableHandler(), theSLDisposableHandler);
    EXPECT_TRUE(ScriptManager::getSingleton().getGlobal("sl_call_disposable_handler").isFunction());
    EXPECT_TRUE(ScriptManager::getSingleton().getGlobal("add_item_to_popup_menu").isFunction());

    // The sine of 45 degrees, about 0.7071: 500 * down is 353.55, which puts the camera at y
    // 966.45 and z 2789.45 and makes the map object scale 1966.45 / 1300, about 1.513.
    const float down = std::sqrt(0.5f);
    const Ogre::Vector3 position = campaign.getCamera()->getDerivedPosition();
    EXPECT_NEAR(2154, position.x, 1e-2);
    EXPECT_NEAR(1320 - 500 * down, position.y, 1e-2);
    EXPECT_NEAR(3143 - 500 * down, position.z, 1e-2);
    EXPECT_NEAR((position.y + 1000) / 1300, SLLevelHost::get()->getMapObjectScale(), 1e-5);
    EXPECT_EQ(std::string::npos, game.log().find("SLGameHint::SLGameHint"));
}

TEST(StrategLevelModuleCamera, deactivationDestroysThePopupMenu)
{
    STAGED_CAMPAIGN(game);
    game.activate();
    // Without a menu beforehand, the null root after deactivation would prove nothing.
    ASSERT_NE(nullptr, getPopupMenu(nullptr));
    game.deactivate();
    EXPECT_EQ(nullptr, getPopupRoot());
}

TEST(StrategLevelModuleCamera, theEndOfTheModuleClearsTheHintAndTheClickHandler)
{
    STAGED_CAMPAIGN(game);
    game.application.reset();
    EXPECT_EQ(nullptr, theSLGameHint);
    EXPECT_EQ(nullptr, theSLDisposableHandler);
}
