/*
 * Runs chunks of Lua in the campaign's current script context and checks what they change on the
 * C++ side: the campaign's flags and requests, its indicators and camera, Ogre materials and GUI
 * buttons. A test stages a game, activates it, runs its scripts and deactivates the game at the
 * end. Values come back from Lua through the global test_result, which a later chunk of the same
 * test can name as an argument. Refused calls are told apart by the return code of doString, and
 * calls that only warn are found in the game's log.
 */
#include "StrategStagedGame.h"

#include "QMIndicatorManager.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include "OgreExt/ButtonElement.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <gtest/gtest.h>

#include <string>

// This expands to several statements and declares the game in the caller's scope, so it can't
// stand as the body of an if without braces. ASSERT_TRUE returns from the function it is in, so
// the macro belongs directly in a test body. The last statement has no semicolon, because the
// caller writes it.
#define SCRIPTED_CAMPAIGN(name)  \
    SKIP_WITHOUT_DISPLAY();      \
    StrategStagedGame name;      \
    ASSERT_TRUE(name.ready());   \
    name.activate()

namespace
{
ScriptContext& moduleLua()
{
    // The context is looked up on every call and not kept, so a call made after a deactivation and
    // a new activation uses the context that is current then. There must be one, as the pointer is
    // used unchecked.
    return *ScriptManager::getSingleton().getCurrentContext();
}

// Runs a chunk that must succeed.
void runModuleScript(const std::string& code)
{
    // A failed ASSERT leaves only this helper. The calling test goes on with its next line, so
    // later failures may just follow from this one.
    ASSERT_EQ(0, moduleLua().doString(code)) << code;
}

// The result goes into a global, not a local, because a local would end with the chunk and
// getGlobal couldn't find it. If the chunk fails, the test goes on and gets whatever test_result
// held before.
LuaObject moduleScriptResult(const std::string& expression)
{
    EXPECT_EQ(0, moduleLua().doString("test_result = " + expression)) << expression;
    return moduleLua().getGlobal("test_result");
}
}

TEST(SLModuleScripts, flagSettersStoreWhatTheScriptsAskWithTheFuelFactorClamped)
{
    struct Case { const char* code; float fuel; bool attack; bool debug; bool allSeeing; };
    // The rows run in order on one campaign without a reset, so each row lists the whole state
    // after it and not just its own change. Debug mode switched on in the sixth row is still
    // expected in the seventh. The fourth row passes NaN, which must give 0 and not keep the 0.5
    // from the row before. In the last rows 1 counts as true and nil as false.
    const Case cases[] = {
        {"sl_set_fuel_percent (-3)", 0.0f, true, false, false},
        {"sl_set_fuel_percent (7)", 1.0f, true, false, false},
        {"sl_set_fuel_percent (0.5)", 0.5f, true, false, false},
        {"sl_set_fuel_percent (0 / 0)", 0.0f, true, false, false},
        {"sl_set_attack_enable (false)", 0.0f, false, false, false},
        {"sl_set_debug_mode (true)", 0.0f, false, true, false},
        {"sl_debug_allseeing (1)", 0.0f, false, true, true},
        {"sl_set_debug_mode (nil); sl_debug_allseeing (false); sl_set_attack_enable (true)", 0.0f, true, false, false},
    };
    SCRIPTED_CAMPAIGN(game);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        runModuleScript(c.code);
        EXPECT_FLOAT_EQ(c.fuel, game.campaign->getFuelFactor());
        EXPECT_EQ(c.attack, game.campaign->isAttackEnabled());
        EXPECT_EQ(c.debug, game.campaign->isDebugMode());
        EXPECT_EQ(c.allSeeing, game.campaign->isAllSeeing());
    }
    EXPECT_FALSE(moduleScriptResult("sl_is_mission ()").getBoolean());
    // Set from C++, so that the script function is seen to read the campaign's own flag. It is
    // switched off again before the game type is asked, so "arcade" is the answer outside a
    // mission.
    game.campaign->setMissionMode(true);
    EXPECT_TRUE(moduleScriptResult("sl_is_mission ()").getBoolean());
    game.campaign->setMissionMode(false);
    EXPECT_EQ("arcade", moduleScriptResult("sl_get_game_type ()").getString());
    game.deactivate();
}

TEST(SLModuleScripts, aDeactivationCodeActsOnTheNextFrameOnlyForTheBattle)
{
    SCRIPTED_CAMPAIGN(game);
    runModuleScript("sl_deactivate_strateg_level (3)");
    // The script call only notes the code, and the module changes no earlier than the next frame.
    // Code 3 lets that frame return true and leaves the strategic module active, while code 2
    // makes it return false with the tactic module active.
    EXPECT_EQ(3, game.campaign->getNextFrameRequest());
    EXPECT_TRUE(game.frame());
    EXPECT_EQ(StrategLevelModule::MODULE_NAME, game.activeModule());
    runModuleScript("sl_deactivate_strateg_level (2)");
    EXPECT_FALSE(game.frame());
    EXPECT_EQ(TacticLevelModule::MODULE_NAME, game.activeModule());
    game.deactivate();
}

TEST(SLModuleScripts, aClickScriptGivenTwiceKeepsTheSecondText)
{
    SCRIPTED_CAMPAIGN(game);
    // The click script is handed over as text and no click is made here, so neither first nor
    // second has to exist in Lua.
    runModuleScript("sl_set_lua_func_on_click ('Selected', 'first ()')");
    runModuleScript("sl_set_lua_func_on_click ('Selected', 'second ()')");
    EXPECT_EQ("second ()", game.campaign->getClickScript("Selected"));
    game.deactivate();
}

TEST(SLModuleScripts, indicatorsAreMadeTimedAndRemovedByNameAndANilNameRemovesNothing)
{
    SCRIPTED_CAMPAIGN(game);
    QMIndicatorManager* indicators = game.campaign->getIndicatorManager();
    ASSERT_NE(nullptr, indicators);
    // The point has no y, which is taken as 0 in the position below. The new indicator's name
    // stays in test_result for the chunks that follow, so another moduleScriptResult call in
    // between would make them act on the wrong name.
    const std::string name = moduleScriptResult("sl_set_indicator_to_point ({x = 2100, z = 1400})").getString();
    const QMIndicatorManager::Indicator* made = indicators->getIndicator(name);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(Ogre::Vector3(2100, 0, 1400), made->position);
    EXPECT_FLOAT_EQ(5.0f, made->amplitude);
    EXPECT_FLOAT_EQ(0.12f, made->dAngle);

    runModuleScript("sl_set_indicator_time_to_live (test_result, 25, true)");
    EXPECT_EQ(25, made->updatesCountToDelete);
    EXPECT_TRUE(made->independFromPause);
    // An unknown name must pass without a script error, which runModuleScript checks.
    runModuleScript("sl_set_indicator_time_to_live ('nobody', 25, true)");

    // Counting before and after shows that neither nil nor a missing argument removes some
    // indicator by accident. The made one is still there to be removed by name afterwards.
    const std::size_t count = indicators->getIndicators().size();
    runModuleScript("sl_remove_indicator (nil)");
    runModuleScript("sl_remove_indicator ()");
    EXPECT_EQ(count, indicators->getIndicators().size());
    runModuleScript("sl_remove_indicator (test_result)");
    // Looked up by name again, since the pointer in made must not be relied on once its indicator
    // is removed.
    EXPECT_EQ(nullptr, indicators->getIndicator(name));
    game.deactivate();
}

TEST(SLModuleScripts, pointFunctionsTakeMissingFieldsAsZeroAndRefuseAPointThatIsNoTable)
{
    SCRIPTED_CAMPAIGN(game);
    const std::size_t count = game.campaign->getIndicatorManager()->getIndicators().size();
    // These two call doString directly because an error is what they expect. The unchanged count
    // then shows that the refused point left no indicator behind.
    EXPECT_NE(0, moduleLua().doString("sl_set_indicator_to_point ('harbour')"));
    EXPECT_NE(0, moduleLua().doString("sl_center_camera_to_pos (42)"));
    EXPECT_EQ(count, game.campaign->getIndicatorManager()->getIndicators().size());

    // The camera moves as far as the point it is centred on.
    runModuleScript("sl_center_camera_to_pos ({x = 2000, y = 0, z = 1500})");
    // Kept as a copy, because the next centring moves the camera. Comparing two positions leaves
    // out the camera's height and tilt: from (2000, 0, 1500) to (2100, 0, 1550) it must move by
    // (100, 0, 50), with the missing y of the second point read as 0.
    const Ogre::Vector3 first = game.campaign->getCamera()->getDerivedPosition();
    runModuleScript("sl_center_camera_to_pos ({x = 2100, z = 1550})");
    const Ogre::Vector3 moved = game.campaign->getCamera()->getDerivedPosition() - first;
    EXPECT_NEAR(100, moved.x, 1e-2);
    EXPECT_NEAR(0, moved.y, 1e-2);
    EXPECT_NEAR(50, moved.z, 1e-2);
    game.deactivate();
}

TEST(SLModuleScripts, materialFunctionsChangeAnExistingMaterialAndOnlyLogAMissingOne)
{
    SCRIPTED_CAMPAIGN(game);
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName("SL/DotLineYellow");
    ASSERT_TRUE(material);
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    runModuleScript("set_material_diffuse ('SL/DotLineYellow', 0.25, 0.5, 0.75, 1)");
    EXPECT_TRUE(pass->getLightingEnabled());
    EXPECT_EQ(Ogre::ColourValue(0.25f, 0.5f, 0.75f, 1.0f), pass->getDiffuse());
    // The diffuse function also reaches the colour blend of the first texture unit, so the
    // material needs at least one. The colour has to arrive as the first blend argument, with
    // white as the second.
    const Ogre::LayerBlendModeEx& blend = pass->getTextureUnitState(0)->getColourBlendMode();
    EXPECT_EQ(Ogre::LBX_MODULATE_X4, blend.operation);
    EXPECT_EQ(Ogre::LBS_SPECULAR, blend.source1);
    EXPECT_EQ(Ogre::LBS_DIFFUSE, blend.source2);
    EXPECT_EQ(Ogre::ColourValue(0.25f, 0.5f, 0.75f, 1.0f), blend.colourArg1);
    EXPECT_EQ(Ogre::ColourValue::White, blend.colourArg2);

    runModuleScript("set_material_ambient ('SL/DotLineYellow', 0.1, 0.2, 0.3, 1)");
    EXPECT_EQ(Ogre::ColourValue(0.1f, 0.2f, 0.3f, 1.0f), pass->getAmbient());
    runModuleScript("set_material_specular ('SL/DotLineYellow', 0.4, 0.4, 0.4, 1)");
    EXPECT_EQ(Ogre::ColourValue(0.4f, 0.4f, 0.4f, 1.0f), pass->getSpecular());

    // Remembered so that a cursor name without a material can be seen to leave the current cursor
    // in place.
    const std::string cursor = game.campaign->getCursorName();
    for (const char* code : {"set_material_diffuse ('No/Such', 1, 0, 0, 1)", "set_material_ambient ('No/Such', 1, 0, 0, 1)",
                             "set_material_specular ('No/Such', 1, 0, 0, 1)", "sl_set_cursor ('No/Such')"})
    {
        SCOPED_TRACE(code);
        runModuleScript(code);
    }
    // Asking for a missing material must not create one under that name as a side effect.
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists("No/Such"));
    EXPECT_EQ(cursor, game.campaign->getCursorName());
    // Only the three material functions are checked for their message, which starts with the name
    // of the function that was called.
    for (const char* function : {"set_material_diffuse", "set_material_ambient", "set_material_specular"})
        EXPECT_NE(std::string::npos, game.log().find(std::string(function) + ": no material 'No/Such'")) << function;
    game.deactivate();
}

TEST(SLModuleScripts, aButtonPressStateReachesAnExistingButtonOnly)
{
    SCRIPTED_CAMPAIGN(game);
    // The cast gives null both when no element has this name and when it isn't a button, so the
    // assertion below covers both.
    auto* button =
        dynamic_cast<OgreExt::ButtonElement*>(OgreExt::GuiManager::getSingleton().findGuiElement("sl_main_pausebtn"));
    ASSERT_NE(nullptr, button);
    runModuleScript("sl_set_button_press_state ('sl_main_pausebtn', true)");
    EXPECT_TRUE(button->getPressState());
    runModuleScript("sl_set_button_press_state ('sl_main_pausebtn', false)");
    EXPECT_FALSE(button->getPressState());
    // There is no state to compare here. The check is that the script ends without an error.
    runModuleScript("sl_set_button_press_state ('no_such_button', true)");
    game.deactivate();
}

TEST(SLModuleScripts, theBaseOfAZoneComesFromItsConfigurationOrIsNil)
{
    struct Case { const char* zone; bool found; const char* base; };
    const Case cases[] = {
        {"Zone1", true, "PearlHarbor"},
        {"Zone2", true, "Yokosuka"},
        {"Zone3", true, "Midway"},
        {"Atlantis", false, ""},
    };
    SCRIPTED_CAMPAIGN(game);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zone);
        const LuaObject base = moduleScriptResult(std::string("sl_get_base_name_by_zone_name ('") + c.zone + "')");
        // The type is checked as well as the text, because nil also reads as an empty string here
        // and would look like a zone with an empty base name.
        EXPECT_EQ(c.found, base.isString());
        EXPECT_EQ(c.base, base.getString());
    }
    game.deactivate();
}

TEST(SLModuleScripts, aRestartStartsANewCampaignForTheLocalPlayersNationOnTheNextActivation)
{
    SCRIPTED_CAMPAIGN(game);
    // The player is named in mixed case, while the new campaign reports its nation as "JAPAN".
    runModuleScript("sl_set_my_player ('Japan')");
    ASSERT_NE(nullptr, theSLMessageManager);
    runModuleScript("sl_restart_game ()");
    // The old main AI is gone as soon as the script returns, and the new one is there only after
    // the next activation. Code that runs in between has to cope with a null getMainAI.
    EXPECT_EQ(nullptr, game.campaign->getMainAI());
    EXPECT_FALSE(game.frame());
    // The restart needs this full round: the frame above returns false, the game is deactivated,
    // and the activation then builds the new campaign.
    game.deactivate();
    game.activate();
    EXPECT_EQ("JAPAN", game.campaign->getNation());
    EXPECT_EQ("arcade", game.campaign->getGameType());
    ASSERT_NE(nullptr, game.campaign->getMainAI());
    game.deactivate();
}

TEST(SLModuleScripts, theSampleCampaignsTryOutCallsEveryFunctionWithoutAnError)
{
    SCRIPTED_CAMPAIGN(game);
    runModuleScript("sl_try_module_functions ()");
    // The logged values match what other tests here get for the game type, the mission question
    // and the base of Zone1.
    EXPECT_NE(std::string::npos, game.log().find("module functions tried: arcade false PearlHarbor"));
    game.deactivate();
}
