/*
 * These tests hand key events straight to the campaign's keyPressed and check what changes: map
 * options, debug layers, game speed, formation orders, help and the window that Escape closes.
 * Many keys act by calling a global script function, so KEYS_CAMPAIGN replaces those functions
 * with recorders that only note their names, and keyCalls() reads the notes and empties them. A
 * recorded key therefore does not have its real effect, and a test that needs the effect has to
 * define the function itself or do the work by hand. The value pressKey returns says whether the
 * event was consumed, which is separate from whether the key did anything.
 */
#include "StrategStagedGame.h"

#include "MessageBox.h"
#include "OverlayAccess.h"
#include "SLDateTime.h"
#include "SLFishSelectedState.h"
#include "SLFormation.h"
#include "SLGridMap.h"
#include "SLMainAI.h"
#include "SLMainScreen.h"
#include "SLMessageManager.h"
#include "SLOptionsGUI.h"
#include "SLPlayer.h"
#include "SLPopupMenu.h"
#include "SLStrategMap.h"
#include "SLStrategist.h"
#include "SLZoneSelectedState.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/InputSystem.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/KeyEvent.h"

#include <OgreImage.h>
#include <OgreOverlayElement.h>
#include <OgreSceneManager.h>
#include <OgreTextureManager.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The recorders go in after activation, so nothing that activation defines can replace them. The
// macro's last call has no semicolon; the test supplies it.
#define KEYS_CAMPAIGN(name)      \
    SKIP_WITHOUT_DISPLAY();      \
    StrategStagedGame name;      \
    ASSERT_TRUE(name.ready());   \
    name.activate();             \
    recordKeyScripts()

namespace
{
constexpr int SHIFT = OgreExt::InputEvent::SHIFT_MASK;
constexpr int CTRL = OgreExt::InputEvent::CTRL_MASK;

// The scripts the keys run note their names in "key_calls".
void recordKeyScripts()
{
    // Each recorder appends its name and a semicolon, so a comparison covers the order and the
    // number of calls as well as the names. Lua gives every pass of the loop its own name
    // variable, so each closure keeps its own.
    ScriptManager::getSingleton().getCurrentContext()->doString(R"(
key_calls = ""
for _, name in ipairs ({"sl_menuitem_escort", "sl_menuitem_patrol", "sl_menuitem_stop_formation",
                        "sl_menuitem_zone_capture", "sl_menuitem_go_to_base", "sl_menuitem_go_to_base_and_report",
                        "sl_main_pausebtn", "sl_main_timescalebtn1", "sl_main_timescalebtn2",
                        "sl_main_timescalebtn3", "sl_main_timescalebtn4", "sl_close_task_info",
                        "sl_close_historic_message"}) do
    _G[name] = function () key_calls = key_calls .. name .. ";" end
end)");
}

// Reading empties the record, so a result covers the time since the previous call. Some tests call
// it just to discard what the setup has noted.
std::string keyCalls()
{
    const std::string calls = ScriptManager::getSingleton().getGlobal("key_calls").getString();
    ScriptManager::getSingleton().getCurrentContext()->doString("key_calls = \"\"");
    return calls;
}

// Keys such as W act and still return false, so a false result alone does not show that a key was
// ignored.
bool pressKey(StrategLevelModule& campaign, int key, int modifiers = 0)
{
    OgreExt::KeyEvent event(nullptr, OgreExt::KeyEvent::KEY_PRESSED, 0, modifiers, key);
    campaign.keyPressed(&event);
    return event.isConsumed();
}

// Changes the key state held by the input system, which is separate from the Ctrl bit that a key
// event carries in its modifiers.
void holdLeftCtrl(bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_LCTRL;
    OgreExt::InputSystem::getSingletonPtr()->handleEvent(event);
}

// Creates a division for the local player and selects it on the map. It returns null, with nothing
// selected, if the division could not be created; callers assert on that.
SLFormation* selectOwnFormation(StrategLevelModule& campaign)
{
    SLMainAI& ai = *campaign.getMainAI();
    SLFormation* formation = ai.getMyPlayer()->getArmedForces().createFormation("Division_usa", 2000, 1500);
    if (formation != nullptr)
        campaign.getMap()->selectFormation(formation);
    return formation;
}
}

TEST(StrategLevelModuleKeys, theMapsOptionKeysToggleTheirOptions)
{
    KEYS_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    SLStrategMap& map = *campaign.getMap();
    struct Case
    {
        int key;
        int modifiers;
        bool leftCtrlHeld;
        const char* option;
    };
    for (const Case& c : {Case{OgreExt::KC_W, 0, false, "WeatherOpt"}, Case{OgreExt::KC_I, 0, false, "FishIconsOpt"},
                          Case{OgreExt::KC_I, SHIFT, false, "BaseIconsOpt"},
                          Case{OgreExt::KC_F, 0, false, "FishFlagsOpt"},
                          Case{OgreExt::KC_F, SHIFT, false, "BaseFlagsOpt"},
                          Case{OgreExt::KC_Z, 0, false, "ZonesOpt"}, Case{OgreExt::KC_Z, CTRL, true, "ZBordersOpt"},
                          Case{OgreExt::KC_V, 0, false, "VRangeOpt"}, Case{OgreExt::KC_N, 0, false, "ZoneNamesOpt"}})
    {
        holdLeftCtrl(c.leftCtrlHeld);
        const bool before = map.getOption(c.option);
        EXPECT_FALSE(pressKey(campaign, c.key, c.modifiers));
        EXPECT_NE(before, map.getOption(c.option)) << c.option;
        holdLeftCtrl(false);
    }
    game.deactivate();
}

TEST(StrategLevelModuleKeys, theDebugKeysActOnlyInDebugModeWhichCtrlShiftCFlips)
{
    KEYS_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    SLStrategMap& map = *campaign.getMap();
    struct Case
    {
        int key;
        const char* option;
        bool consumed;
    };
    for (const bool debug : {false, true})
    {
        campaign.setDebugMode(debug);
        // Outside debug mode none of the three changes its option. Inside it all three do, but
        // only the danger layer also consumes the event, hence the expectation that equals debug.
        for (const Case& c : {Case{OgreExt::KC_G, "GridOpt", false}, Case{OgreExt::KC_O, "DangerMapOpt", debug},
                              Case{OgreExt::KC_P, "PassMapOpt", false}})
        {
            const bool before = map.getOption(c.option);
            EXPECT_EQ(c.consumed, pressKey(campaign, c.key, CTRL)) << c.option;
            EXPECT_EQ(debug, before != map.getOption(c.option)) << c.option << " debug " << debug;
            // The layer is switched off again so that the next key is tested without it.
            map.setOption(c.option, 0);
        }
    }
    // The loop ended with debug mode on, so the first press turns it off and the second, which
    // works from outside debug mode, turns it on again.
    EXPECT_TRUE(pressKey(campaign, OgreExt::KC_C, CTRL | SHIFT));
    EXPECT_FALSE(campaign.isDebugMode());
    EXPECT_TRUE(pressKey(campaign, OgreExt::KC_C, CTRL | SHIFT));
    EXPECT_TRUE(campaign.isDebugMode());

    EXPECT_TRUE(pressKey(campaign, OgreExt::KC_Q, CTRL | SHIFT));
    EXPECT_TRUE(campaign.isHomeCountryAIEnabled());
    EXPECT_TRUE(pressKey(campaign, OgreExt::KC_Q, CTRL | SHIFT));
    EXPECT_FALSE(campaign.isHomeCountryAIEnabled());
    campaign.setDebugMode(false);
    // Without debug mode the key is neither consumed nor acted on, so the home country's AI stays
    // off.
    EXPECT_FALSE(pressKey(campaign, OgreExt::KC_Q, CTRL | SHIFT));
    EXPECT_FALSE(campaign.isHomeCountryAIEnabled());
    // U is consumed without debug mode and without modifiers, which makes it a useful probe in the
    // tests where keys are blocked.
    EXPECT_TRUE(pressKey(campaign, OgreExt::KC_U));
    game.deactivate();
}

TEST(StrategLevelModuleKeys, theDangerLayerShowsTheLocalPlayersDangerGrid)
{
    KEYS_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    SLStrategMap& map = *campaign.getMap();
    campaign.setDebugMode(true);
    SLDangerMap& danger = theSLMainAI->getMyPlayer()->getDangerMap();
    // The danger grid has to match the pass grid in size, so that one cell means the same place in
    // both.
    ASSERT_EQ(map.getPassGrid().getWidth(), danger.getWidth());
    ASSERT_EQ(map.getPassGrid().getHeight(), danger.getHeight());
    // This is the one cell given a value; its neighbour at (4, 2) is read later as the safe
    // counterpart.
    ASSERT_TRUE(danger.setValue(3, 2, 40));

    EXPECT_TRUE(pressKey(campaign, OgreExt::KC_O, CTRL));
    Ogre::SceneManager* scene = map.getSceneManager();
    ASSERT_TRUE(scene->hasSceneNode("DangerMap"));
    EXPECT_EQ(map.getMapRootNode(), scene->getSceneNode("DangerMap")->getParent());
    EXPECT_EQ(std::string::npos, game.log().find("no danger grid")) << game.log();
    const Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().getByName("DangerMap.tga");
    ASSERT_TRUE(texture);
    Ogre::Image picture;
    texture->convertToImage(picture);
    // The one dangerous cell at full strength, the safe ones clear.
    const Ogre::ColourValue dangerous = picture.getColourAt(3, 2, 0);
    // Pixel (3, 2) has to show cell (3, 2), so a picture with swapped axes or rows in reverse
    // order would fail here.
    EXPECT_NEAR(1.0f, dangerous.b, 0.01f);
    EXPECT_NEAR(0.0f, dangerous.r, 0.01f);
    // 0x50 is 80, and 80 / 255 is about 0.31, so the layer is far from opaque even on the
    // dangerous cell.
    EXPECT_NEAR(0x50 / 255.0f, dangerous.a, 0.01f);
    EXPECT_NEAR(0.0f, picture.getColourAt(4, 2, 0).a, 0.01f);
    EXPECT_TRUE(pressKey(campaign, OgreExt::KC_O, CTRL));
    // Hiding the layer may either remove the node or just detach it from its parent; both count as
    // hidden.
    EXPECT_FALSE(scene->hasSceneNode("DangerMap") && scene->getSceneNode("DangerMap")->getParent() != nullptr);
    campaign.setDebugMode(false);
    game.deactivate();
}

TEST(StrategLevelModuleKeys, theSpeedKeysSlowDownToAPauseButNotBelowAndSpeedUpToFour)
{
    KEYS_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    // The key calls the button script for the neighbouring speed. The left bracket at 3 calls
    // button 2 and at 1 calls the pause button; the right bracket at 0 calls button 1. At the
    // ends, 0 and 4, there is no further step and no call.
    struct Case
    {
        int key;
        std::int32_t speed;
        const char* calls;
    };
    for (const Case& c : {Case{OgreExt::KC_LBRACKET, 1, "sl_main_pausebtn;"},
                          Case{OgreExt::KC_LBRACKET, 3, "sl_main_timescalebtn2;"},
                          Case{OgreExt::KC_LBRACKET, 0, ""}, Case{OgreExt::KC_RBRACKET, 4, ""},
                          Case{OgreExt::KC_RBRACKET, 2, "sl_main_timescalebtn3;"},
                          Case{OgreExt::KC_RBRACKET, 0, "sl_main_timescalebtn1;"}})
    {
        // The recorders do not change the speed, so it is set directly for each case.
        theSLDateTime->setTimeScale(c.speed);
        keyCalls();
        EXPECT_FALSE(pressKey(campaign, c.key));
        EXPECT_EQ(c.calls, keyCalls()) << c.key << " at " << c.speed;
    }
    game.deactivate();
}

TEST(StrategLevelModuleKeys, theOrderKeysGiveTheSelectedFormationItsOrders)
{
    KEYS_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    // Nothing is selected yet, so none of the order keys may call a script.
    for (const int key : {OgreExt::KC_E, OgreExt::KC_P, OgreExt::KC_S, OgreExt::KC_C, OgreExt::KC_B})
        pressKey(campaign, key);
    EXPECT_EQ("", keyCalls());
    ASSERT_NE(nullptr, selectOwnFormation(campaign));
    struct Case
    {
        int key;
        int modifiers;
        const char* calls;
    };
    // Ctrl changes the meaning: with B it adds the report to the return to base, and with P it
    // gives no patrol order, since Ctrl+P belongs to the pass layer.
    for (const Case& c : {Case{OgreExt::KC_E, 0, "sl_menuitem_escort;"}, Case{OgreExt::KC_P, 0, "sl_menuitem_patrol;"},
                          Case{OgreExt::KC_P, CTRL, ""}, Case{OgreExt::KC_S, 0, "sl_menuitem_stop_formation;"},
                          Case{OgreExt::KC_C, 0, "sl_menuitem_zone_capture;"},
                          Case{OgreExt::KC_B, 0, "sl_menuitem_go_to_base;"},
                          Case{OgreExt::KC_B, CTRL, "sl_menuitem_go_to_base_and_report;"}})
    {
        EXPECT_FALSE(pressKey(campaign, c.key, c.modifiers));
        EXPECT_EQ(c.calls, keyCalls()) << c.key;
    }
    campaign.getMap()->deselectAll();
    game.deactivate();
}

TEST(StrategLevelModuleKeys, noKeyActsWhileAMessageBoxIsShown)
{
    KEYS_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    const bool weather = campaign.getMap()->getOption("WeatherOpt");
    showMessageBox(u"Wait", 0, "MsgBox/OK");
    ASSERT_TRUE(theSLMessageManager->isMessageBoxShown());
    // At speed 1 the left bracket would call the pause script, so the empty record further down
    // shows that the box blocked it. At 0 the key would be silent anyway.
    theSLDateTime->setTimeScale(1);
    keyCalls();
    EXPECT_FALSE(pressKey(campaign, OgreExt::KC_W));
    EXPECT_FALSE(pressKey(campaign, OgreExt::KC_LBRACKET));
    EXPECT_FALSE(pressKey(campaign, OgreExt::KC_U));
    EXPECT_EQ(weather, campaign.getMap()->getOption("WeatherOpt"));
    EXPECT_EQ("", keyCalls());
    hideMessageBox();
    game.deactivate();
}

TEST(StrategLevelModuleKeys, whileANameIsEditedOnlyEscapeActs)
{
    KEYS_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    campaign.setNameEditing(true);
    const bool weather = campaign.getMap()->getOption("WeatherOpt");
    EXPECT_FALSE(pressKey(campaign, OgreExt::KC_W));
    // U would otherwise be consumed, so false here means that editing held it back.
    EXPECT_FALSE(pressKey(campaign, OgreExt::KC_U));
    EXPECT_EQ(weather, campaign.getMap()->getOption("WeatherOpt"));
    // Escape ends the editing and consumes the event.
    EXPECT_TRUE(pressKey(campaign, OgreExt::KC_ESCAPE));
    EXPECT_FALSE(campaign.isNameEditing());
    game.deactivate();
}

TEST(StrategLevelModuleKeys, escapeClosesTheTopmostWindowOneAtATime)
{
    KEYS_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    SLStrategMap& map = *campaign.getMap();
    SLFormation* formation = selectOwnFormation(campaign);
    ASSERT_NE(nullptr, formation);
    map.setState(new SLFishSelectedState(formation->getFishId(), SLFishSelectedState::PLAIN, true));
    ASSERT_EQ("FishSelected", map.getMapMode());
    // Together with the popup and the options window this opens three windows over a selected
    // fish, so the calls below have four layers to take off: popup, options, task info, then the
    // selection.
    showOverlayModal("SL/TaskInfo");
    campaign.getOptionsWindow()->show();
    getPopupMenu(nullptr);
    getPopupRoot()->show();
    keyCalls();

    EXPECT_TRUE(campaign.closeTopWindow());
    EXPECT_FALSE(getPopupRoot()->isVisible());
    EXPECT_TRUE(campaign.closeTopWindow());
    EXPECT_FALSE(campaign.getOptionsWindow()->isVisible());
    EXPECT_TRUE(campaign.closeTopWindow());
    // The task info is closed through its script, which is a recorder here, so the overlay is
    // still shown. The test hides it by hand; otherwise the next call would find the same window
    // again.
    EXPECT_EQ("sl_close_task_info;", keyCalls());
    campaign.hideOverlay("SL/TaskInfo");
    EXPECT_TRUE(campaign.closeTopWindow());
    EXPECT_EQ("Starting", map.getMapMode());
    // Going back to the starting state also drops the selected formation.
    EXPECT_EQ(nullptr, map.getSelectedFormation());
    // False reports that nothing was left to close.
    EXPECT_FALSE(campaign.closeTopWindow());
    game.deactivate();
}

TEST(StrategLevelModuleKeys, escapeTakesTheZonePanelsStateBackToStarting)
{
    KEYS_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    SLStrategMap& map = *campaign.getMap();
    map.setState(new SLZoneSelectedState(map.getZoneDrawing(0), SLZoneSelectedState::OPEN_INFO));
    ASSERT_EQ("ZoneSelected", map.getMapMode());
    EXPECT_TRUE(pressKey(campaign, OgreExt::KC_ESCAPE));
    EXPECT_EQ("Starting", map.getMapMode());
    // With the map already in its starting state Escape finds nothing to close and is not
    // consumed.
    EXPECT_FALSE(pressKey(campaign, OgreExt::KC_ESCAPE));
    game.deactivate();
}

TEST(StrategLevelModuleKeys, f1ShowsThePeaceHelpWithTheCommonPartAndPausesTheGame)
{
    KEYS_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    // The help pauses the game through this script. The recorder would leave the speed at 2, so a
    // version that really sets it to 0 takes its place.
    ScriptManager::getSingleton().getCurrentContext()->doString("sl_main_pausebtn = function () sl_set_time_scale (0) end");
    theSLDateTime->setTimeScale(2);
    // With Shift held F1 is not the help key, so no box appears.
    EXPECT_FALSE(pressKey(campaign, OgreExt::KC_F1, SHIFT));
    EXPECT_FALSE(msgBoxShown());
    EXPECT_TRUE(pressKey(campaign, OgreExt::KC_F1));
    EXPECT_TRUE(msgBoxShown());
    EXPECT_TRUE(campaign.paused());
    std::string shown;
    // The help may be shown in the normal or the big box, so the text of both is collected; an
    // element that is not found is passed over.
    for (const char* name : {"MsgBox/MultiString", "MsgBoxBig/MultiString"})
        if (OgreExt::GuiElement* box = OgreExt::GuiElement::from(findOverlayElement(name)))
            shown += utf16ToUtf8(box->getCaptionW());
    EXPECT_NE(std::string::npos, shown.find("Peace: build up your bases"));
    EXPECT_NE(std::string::npos, shown.find("R or middle button: turn."));
    // The campaign is at peace, so the war part of the help must be left out.
    EXPECT_EQ(std::string::npos, shown.find("War: find"));
    hideMessageBox();
    game.deactivate();
}
