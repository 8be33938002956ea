// Mission scripts' hooks and argument checks in the staged battle: the game
// in the test process, its sample battle running, Lua run between frames as
// a mission script runs.

#include "ShapedCallRefusals.h"
#include "StagedScriptFixture.h"

#include "ScriptArgs.h"
#include "TLAreaAppearanceScriptClass.h"
#include "TLAreaScriptClass.h"
#include "TLForestBrushScriptClass.h"
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLMovementMenu.h"
#include "TLProgressBarScriptClass.h"
#include "TLRiverScriptClass.h"
#include "TLScriptFunctions.h"
#include "TLScriptRegistrations.h"
#include "TLShip.h"
#include "TLStaticObjectScriptClass.h"
#include "TLTerrainScriptClass.h"
#include "TLUIActionPanel.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitScriptClass.h"
#include "TLUserInterface.h"

#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/InputSystem.h"

#include <OgreOverlayElement.h>
#include <OgreRenderWindow.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
// Drives a staged battle from Lua and checks what the script functions leave behind in the facade,
// the units, the action panel and the log. The fixture tests hand chunks to the shared script,
// whose Lua checks gather failures that the C++ side reads afterwards through passed() and
// failures(). Globals set by one chunk stay for the next within a test, so a hook can raise a flag
// that a later chunk inspects. Hooks are provoked by pausing, killing, selecting or a simulated
// mouse click. The two mission tests at the end stage games of their own and load mission files
// into them.
class TacticLevelScriptHooksTest : public StagedScriptFixture
{
protected:
    // Looked up anew at each call, and null while the level has no user interface, so the callers
    // test the result before using it.
    TLUIActionPanel* actionPanel() const
    {
        TLUserInterface* interface = game.level->getUserInterface();
        return interface != nullptr ? interface->getElementAs<TLUIActionPanel>(TLUIActionPanel::ELEMENT_NAME)
                                    : nullptr;
    }
    // The grid button showing the action, null while none does.
    OgreExt::ButtonGuiElement* gridButton(const std::string& action) const
    {
        TLUIActionPanel* panel = actionPanel();
        // A missing panel ends the loop before its first turn, so the caller gets null just as
        // when no slot matches.
        for (int slot = 0; panel != nullptr && slot < TLUIActionPanel::SLOT_COUNT; ++slot)
        {
            OgreExt::ButtonGuiElement* grid = panel->getGUIElement(slot);
            // The action is asked for by the button's name, not by its slot, so the caller need
            // not know where the panel puts an action. A hidden button is passed over even if it
            // still carries the action, since a player could not click it.
            if (grid != nullptr && grid->isVisible() && panel->getButtonAction(grid->getName()) == action)
                return grid;
        }
        return nullptr;
    }
    // The player's left click on the middle of the element, through SDL's
    // event queue as the game reads the mouse: a movement from where its
    // cursor stands, a press and a release, a frame for each.
    bool click(Ogre::OverlayElement& element)
    {
        const OgreExt::InputSystem* input = OgreExt::InputSystem::getSingletonPtr();
        // False means the click was not carried through; the caller asserts on it, so a test stops
        // there rather than check a script that had no chance to run.
        if (input == nullptr)
            return false;
        // The middle is worked out in the same relative screen units as the cursor: a left edge of
        // 0.4 and a width of 0.1 aim at 0.45.
        const float x = element._getDerivedLeft() + element._getWidth() / 2.0f;
        const float y = element._getDerivedTop() + element._getHeight() / 2.0f;
        const float coef = OgreExt::InputSystem::getMouseMoveCoef();
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        // SDL takes whole pixels relative to the cursor, so the remaining distance is scaled by
        // the window and divided by the move coefficient. From 0.5 to 0.75 in a window 800 wide
        // with a coefficient of 2 gives 0.25 * 800 / 2 = 100. Rounding to the nearest pixel keeps
        // the error small beside a button's size.
        motion.motion.xrel = static_cast<int>(std::lround((x - input->getCursorX()) * game.window().getWidth() / coef));
        motion.motion.yrel = static_cast<int>(std::lround((y - input->getCursorY()) * game.window().getHeight() / coef));
        // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a
        // negative number on error, so anything but 1 fails. The frame run here lets the cursor
        // arrive before the button goes down.
        if (SDL_PushEvent(&motion) != 1 || !game.frame())
            return false;
        // Press and release get a frame apiece, so the game sees the button held before it is let
        // go. A failure at the press leaves the release unsent.
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
        {
            SDL_Event button{};
            button.type = type;
            button.button.button = SDL_BUTTON_LEFT;
            // The state has to agree with the event type, because a reader of the event may go by
            // either field.
            button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            if (SDL_PushEvent(&button) != 1 || !game.frame())
                return false;
        }
        return true;
    }
    // A ship or plane's death as the battle kills it.
    void kill(const std::string& name)
    {
        const TLUnitRef unit = units().getUnit(name);
        // In a helper this assertion returns from the helper alone: with an unknown name the
        // failure is recorded, but the calling test runs on.
        ASSERT_NE(nullptr, unit.get()) << name;
        unit->setHealthWithComponents(0.0f);
        unit->makeMeDead(false, "killed by the test", -1, 0);
    }

    // Per script class, how many methods it registers and how many of them
    // carry a shape.
    std::vector<std::pair<std::size_t, std::size_t>> methodCounts() const
    {
        std::vector<std::pair<std::size_t, std::size_t>> counts;
        // The lambda is generic because the script classes are of different types. A class that is
        // null adds no pair, so the result can be shorter than the list of calls below and a
        // pair's index does not identify its class.
        auto add = [&counts](const auto* scriptClass) {
            if (scriptClass != nullptr)
                counts.emplace_back(scriptClass->getMethodNames().size(), scriptClass->getMethodShapes().size());
        };
        add(facade().getUnitScriptClass());
        add(facade().getTerrainScriptClass());
        add(facade().getRiverScriptClass());
        add(facade().getForestBrushScriptClass());
        add(facade().getStaticObjectScriptClass());
        add(facade().getProgressBarScriptClass());
        add(facade().getAreaScriptClass());
        add(facade().getAreaAppearanceScriptClass());
        return counts;
    }
};

// What a refused argument leaves in the log, whatever the function.
bool logsAnArgumentError(const std::string& log)
{
    // Two marks are needed for the two wordings: "tl_get_unit: argument 1 missing" holds the
    // first, while "hide_all: 1 arguments, at most 0 taken" has a number after the colon and is
    // found by the second. The whole log is searched, so an earlier refusal counts too.
    for (const char* mark : {": argument ", " arguments, at most "})
        if (log.find(mark) != std::string::npos)
            return true;
    return false;
}
}

TEST_F(TacticLevelScriptHooksTest, wrongArgumentsEndTheCallWithTheFunctionsNameAndLeaveTheHook)
{
    // expect_error gives the error's text, or nil when the call succeeds. The last two checks are
    // calls that must succeed: the text '1' is taken where a number is expected, and the death
    // script may be left out.
    script->run("tl_setfunc_on_unpaused ('kept = true') "
                "check (expect_error (tl_set_script_on_group_select, 'f') == "
                "  'tl_set_script_on_group_select: argument 2 missing (number expected)', 'group select') "
                "check (expect_error (tl_setfunc_on_unpaused, {}) == "
                "  'tl_setfunc_on_unpaused: argument 1: text expected, got table', 'unpaused') "
                "check (expect_error (tl_set_on_toggle_minimap, 'a', 'b') == "
                "  'tl_set_on_toggle_minimap: 2 arguments, at most 1 taken', 'toggle minimap') "
                "check (expect_error (tl_set_script_on_group_select, 'f', '1') == nil, 'numeric text') "
                "check (expect_error (tl_set_script_on_unit_death) == nil, 'no death script')");
    EXPECT_TRUE(script->passed()) << script->failures();
    // The refused call with a table came after this hook was set, so the old text still standing
    // shows that a refusal neither replaces nor clears it.
    EXPECT_EQ("kept = true", facade().getFuncOnUnPaused());
    EXPECT_TRUE(frames(10));
}

TEST_F(TacticLevelScriptHooksTest, everyShapedFunctionAndMethodRefusesWrongArgumentsAndTheBattleGoesOn)
{
    // A bound name without a shape would be left out of the walk below.
    EXPECT_EQ(std::vector<std::string>{}, TLScriptFunctions::findUnshapedNames(script->context()));
    // A class with 12 methods and 11 shapes fails here, because its odd method would go untested
    // without notice.
    for (const auto& [methods, shaped] : methodCounts())
        EXPECT_EQ(methods, shaped) << "a script class registers a method without a shape";
    const std::vector<shaped_refusals::ShapedCall> calls = shaped_refusals::shapedCalls(*script, facade(), "Destroyer1");
    // An empty list would let the walk pass with nothing tried.
    ASSERT_FALSE(calls.empty());
    shaped_refusals::runRefusedCalls(*script, calls);
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(10));
}

TEST_F(TacticLevelScriptHooksTest, theUnpauseHookRunsOnceWhenThePauseEnds)
{
    // The hook counts its own runs: n stays nil if it has not run, is 1 after one run and would be
    // 2 after a second.
    script->run("tl_setfunc_on_unpaused ('n = (n or 0) + 1') tl_set_paused (true)");
    EXPECT_TRUE(frames(2));
    // The last check stands in the same chunk as the unpausing, with no frame between, so the hook
    // must run inside tl_set_paused itself.
    script->run("check (n == nil, 'ran while paused') tl_set_paused (false) check (n == 1, 'n is ' .. tostring (n))");
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelScriptHooksTest, aFailingHookIsReportedAndTheBattleResumes)
{
    // _ALERT is replaced to collect the reports. Lua puts the chunk's position before the text
    // given to error, so the check compares the last three characters, ': x', and leaves the
    // position free.
    script->run("alerts = {} function _ALERT (m) alerts[#alerts + 1] = m end "
                "tl_setfunc_on_unpaused (\"error ('x')\") tl_set_paused (true) tl_set_paused (false) "
                "check (not tl_is_paused (), 'still paused') "
                "check (#alerts == 1 and alerts[1]:sub (-3) == ': x', 'alerts: ' .. table.concat (alerts, '; '))");
    EXPECT_TRUE(script->passed()) << script->failures();
    // The script's view was checked in the chunk; this asks the level itself, which must have left
    // the pause although the hook failed.
    EXPECT_FALSE(game.level->paused());
    EXPECT_TRUE(frames(10));
}

TEST_F(TacticLevelScriptHooksTest, theDeathHookGetsTheNamesAsTextsAndRunsOnlyWhileSet)
{
    const TLUnitRef destroyer = units().getUnit("Destroyer2");
    ASSERT_NE(nullptr, destroyer.get());
    const std::string templateName = destroyer->TemplateName;
    // Pasted between double quotes into a chunk, this name would close the string and the call,
    // run x=1 and comment out the rest. The later check that x is nil shows that the hook gets it
    // as a plain value.
    const std::string hostile = "a\") x=1 --";
    script->run("deaths = {} function on_death (name, template) deaths[#deaths + 1] = {name, template} end "
                "tl_set_script_on_unit_death ('on_death') "
                "check (tl_create_unit ('" + templateName + "', 'a\") x=1 --', 0, 0, 900) ~= nil, 'no unit made')");
    // No frame runs between the deaths and the next chunk, so the hook has to be called during
    // kill, in the order of the deaths.
    kill("Destroyer2");
    kill(hostile);
    // The chunk ends by calling the setter with no argument, which takes the hook away; the next
    // death must then leave the count at 2.
    script->run("check (#deaths == 2, #deaths .. ' deaths') "
                "check (deaths[1][1] == 'Destroyer2' and deaths[1][2] == '" + templateName + "', 'first') "
                "check (deaths[2][1] == 'a\") x=1 --', 'hostile name ' .. tostring (deaths[2][1])) "
                "check (x == nil, 'the name ran as code') "
                "tl_set_script_on_unit_death ()");
    kill("Destroyer3");
    // The alerts table starts empty here, after the earlier deaths, so the one entry expected
    // later can come from the missing function alone.
    script->run("check (#deaths == 2, 'a death ran without a hook') "
                "alerts = {} function _ALERT (m) alerts[#alerts + 1] = m end "
                "tl_set_script_on_unit_death ('no_such_function')");
    // A hook that names nothing is reported like a failed chunk; the death goes on.
    kill("Cruiser1");
    EXPECT_TRUE(units().getUnit("Cruiser1")->isDead());
    // The final true makes find search for plain text, so no character of the message is read as a
    // Lua pattern.
    script->run("check (#alerts == 1 and alerts[1]:find ('no_such_function: the hook is no function', 1, true), "
                "'alerts: ' .. table.concat (alerts, '; '))");
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(10));
}

TEST_F(TacticLevelScriptHooksTest, theHotKeyHookRunsAfterASelectionByHotKey)
{
    script->run("tl_set_script_on_select_by_hotkey ('hk = true')");
    // No key is bound to the unit manager's choice yet: the test makes it.
    units().selectAll(0, false, false, true);
    // hk is nil until the hook sets it, and no frame has run since the selection, so the hook must
    // have been called within it.
    script->run("check (hk == true, 'hk is ' .. tostring (hk))");
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelScriptHooksTest, theGroupHookReachesTheGroupsOfPlayersZeroAndOneThatExistNow)
{
    // One group for player 0 and one for player 1 stand before the hook is set; both must receive
    // it.
    TLGroup* first = units().getPlayerGroupManager(0)->getGroup(40, true);
    TLGroup* second = units().getPlayerGroupManager(1)->getGroup(41, true);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    script->run("tl_set_script_on_group_select ('g = 1', 5)");
    // Fetched after the call, this group must stay without a script: the function acts on the
    // groups there at the time and leaves no default for later ones.
    TLGroup* later = units().getPlayerGroupManager(0)->getGroup(42, true);
    ASSERT_NE(nullptr, later);
    EXPECT_EQ("g = 1", first->getScriptOnSelect());
    EXPECT_EQ("g = 1", second->getScriptOnSelect());
    EXPECT_EQ("", later->getScriptOnSelect());
    // The second argument chooses the player. The 5 above reached both players' groups; 1 changes
    // player 1's and leaves player 0's with the earlier text.
    script->run("tl_set_script_on_group_select ('h = 1', 1)");
    EXPECT_EQ("g = 1", first->getScriptOnSelect());
    EXPECT_EQ("h = 1", second->getScriptOnSelect());
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelScriptHooksTest, theActionPanelsAndTheMovementMenusScriptsAreSet)
{
    TLUIActionPanel* panel = actionPanel();
    ASSERT_NE(nullptr, panel);
    script->run("tl_set_script_on_action ('Stop', 'stopped = true') tl_set_script_on_action_height ('h') "
                "tl_select_unit (0, 'Destroyer1')");
    EXPECT_EQ("stopped = true", panel->getActionScript("Stop"));
    // The keys were left out of the call, so setting a script alone must give the action none.
    EXPECT_EQ("", panel->getActionKeys("Stop"));
    // The panel needs frames to show the buttons of the newly selected destroyer; before that the
    // search for Stop could find nothing.
    ASSERT_TRUE(frames(2));
    OgreExt::ButtonGuiElement* stop = gridButton("Stop");
    ASSERT_NE(nullptr, stop) << "the panel shows no Stop for the selected destroyer";
    ASSERT_TRUE(click(*stop->getOverlayElement()));
    // stopped is set by the action's script alone, so true here means that the click went from
    // SDL's queue through the button to Lua.
    script->run("check (stopped == true, 'stopped is ' .. tostring (stopped))");
    ASSERT_NE(nullptr, TLMovementMenu::get());
    EXPECT_EQ("h", TLMovementMenu::get()->getHeightScript());
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelScriptHooksTest, theFinalMessageIsTheKeysTextUntilTheBattleEnds)
{
    const struct
    {
        // This is Lua source, pasted between the brackets of the call: texts carry their own
        // quotes, and nil stands bare.
        const char* argument;
        StringW expected;
    } cases[] = {
        {"'IDS_GAME_SPEED'", game.level->getLevelText("IDS_GAME_SPEED")},
        {"nil", StringW()},
        {"'no such key'", u"no such key"},
    };
    // Were the key missing, the first case could no longer be told from the third, where an
    // unknown key comes back as its own text.
    ASSERT_NE(u"IDS_GAME_SPEED", cases[0].expected) << "the staged tables lack the key";
    for (const auto& c : cases)
    {
        script->run(std::string("tl_set_final_message (") + c.argument + ")");
        EXPECT_EQ(c.expected, facade().getFinalMessage()) << c.argument;
    }
    EXPECT_TRUE(script->passed()) << script->failures();
    // The message is filled again first, so that finding it empty after the deactivation proves it
    // was cleared.
    script->run("tl_set_final_message ('IDS_GAME_SPEED')");
    game.deactivate();
    EXPECT_EQ(StringW(), facade().getFinalMessage());
}

TEST_F(TacticLevelScriptHooksTest, theSavedSectionBringsBackTheHooksAndTheActionScripts)
{
    TLUIActionPanel* panel = actionPanel();
    ASSERT_NE(nullptr, panel);
    // Every hook gets a different text, so a value saved or loaded under the wrong name would
    // show. Back has keys and Stop has none, which covers both forms of an action.
    script->run("tl_set_func_minimap_click ('m()') tl_setfunc_on_unpaused ('u()') "
                "tl_set_on_toggle_minimap ('t()') tl_set_on_toggle_game_menu ('g()') "
                "tl_set_final_message ('no such key') "
                "tl_set_script_on_action ('Stop', 'stopped = true') tl_set_script_on_action ('Back', 'b()', 'shift')");
    const ObjectAttributeRef section = makeObjectAttribute("ScriptFunctions");
    ASSERT_TRUE(facade().saveAll(section));
    const ObjectAttributeRef actions = getChildObject(section, "ScriptOnAction", false);
    ASSERT_TRUE(actions);
    std::vector<std::string> names;
    for (auto it = actions->childrenBegin(); it != actions->childrenEnd(); ++it)
        names.push_back(it->first);
    // The section must list just the actions given a script, by name: Back comes first although
    // Stop was set first.
    EXPECT_EQ((std::vector<std::string>{"Back", "Stop"}), names);

    // The hooks are emptied and Back gets another script before loading, so the values found
    // afterwards can come from the section alone and not be left over.
    script->run("tl_set_func_minimap_click ('') tl_setfunc_on_unpaused ('') tl_set_on_toggle_minimap ('') "
                "tl_set_on_toggle_game_menu ('') tl_set_final_message (nil) "
                "tl_set_script_on_action ('Stop', '', '') tl_set_script_on_action ('Back', 'other()', '')");
    ASSERT_TRUE(facade().loadAll(section));
    EXPECT_EQ("m()", facade().getFuncOnMinimapClick());
    EXPECT_EQ("u()", facade().getFuncOnUnPaused());
    EXPECT_EQ("t()", facade().getScriptOnToggleMinimap());
    EXPECT_EQ("g()", facade().getScriptOnToggleGameMenu());
    EXPECT_EQ(u"no such key", facade().getFinalMessage());
    EXPECT_EQ("stopped = true", panel->getActionScript("Stop"));
    EXPECT_EQ("b()", panel->getActionScript("Back"));
    EXPECT_EQ("shift", panel->getActionKeys("Back"));
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelScriptHooksTest, theCallsOfTheSampleScriptsAndTestsKeepWorking)
{
    // The order matters: the second call ends the pause begun by the first, and the chunk after
    // the loop looks for the unit made and the position set here.
    const char* calls[] = {
        "tl_set_paused (true)",
        "tl_set_paused (false, true)",
        "tl_get_unit ('Cruiser1')",
        "tl_create_unit ('sample_destroyer', 'D9', 100, 0, 200)",
        "tl_get_all_units_by_type (-1, '', '')",
        "tl_send_units_to_point ({x = 0.5, y = 0.5}, 0)",
        "tl_get_unit ('Destroyer1'):set_position ({x = 1, y = 0, z = 2})",
        "RangeRandom (0, 1)",
        "tl_select_by_rect (UF_SELECTABLE)",
        "tl_add_nine_planes (nil, {})",
        "hide_all ()",
    };
    // Lua works out the arguments of check before calling it, so the text after the condition
    // makes the call a second time even when the first went well. A call added to the list must
    // bear being made twice. The long brackets let the call's own quotes stand in the message.
    for (const char* call : calls)
        script->run(std::string("check (expect_error (function () return ") + call + " end) == nil, [==[" + call +
                    " gave ]==] .. tostring (expect_error (function () return " + call + " end)))");
    script->run("check (tl_get_unit ('Cruiser1') ~= nil, 'no Cruiser1') "
                "check (tl_get_unit ('D9') ~= nil, 'no D9') "
                "check (#tl_get_all_units_by_type (-1, '', '') > 0, 'no units of any type') "
                "local r = RangeRandom (0, 1) check (r >= 0 and r <= 1, 'RangeRandom gave ' .. r) "
                "local p = tl_get_unit ('Destroyer1'):get_position () "
                "check (p.x == 1 and p.z == 2, 'Destroyer1 is at ' .. p.x .. ', ' .. p.z) "
                "check (not tl_is_paused (), 'still paused')");
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(10));
}

TEST_F(TacticLevelScriptHooksTest, wrongArgumentsOfTheOlderFunctionsAreRefusedByName)
{
    const struct
    {
        const char* call;
        // Put between single quotes in the chunk below, so it must not contain one itself. In the
        // third case the number 5 passes as text, as numbers do in Lua, and the refusal therefore
        // names argument 2.
        const char* error;
    } cases[] = {
        {"tl_get_unit ()", "tl_get_unit: argument 1 missing (text expected)"},
        {"tl_set_game_speed ('fast')", "tl_set_game_speed: argument 1: number expected, got string"},
        {"tl_add_triangle_planes (5)", "tl_add_triangle_planes: argument 2 missing (table expected)"},
        {"tl_add_triangle_planes ('SampleFighter', 5)", "tl_add_triangle_planes: argument 2: table expected, got number"},
        {"tl_get_unit ('Destroyer1'):set_position (5)", "set_position: argument 1: table expected, got number"},
        {"tl_get_height_at ()", "tl_get_height_at: argument 1 missing (number expected)"},
        {"tl_get_all_units (1)", "tl_get_all_units: 1 arguments, at most 0 taken"},
        {"hide_all (true)", "hide_all: 1 arguments, at most 0 taken"},
        {"tl_send_unit_to_point ('Destroyer1')", "tl_send_unit_to_point: argument 2 missing (table expected)"},
        {"tl_create_unit ('sample_destroyer', 'D10', 100, 0)", "tl_create_unit: argument 5 missing (number expected)"},
    };
    const Ogre::Vector3 before = units().getUnit("Destroyer1")->getPosition();
    // The error is searched for the expected words rather than compared whole, so a position or
    // other text around them does no harm.
    for (const auto& c : cases)
        script->run(std::string("local e = expect_error (function () ") + c.call + " end) "
                    "check (type (e) == 'string' and e:find ('" + c.error + "', 1, true), [==[" + c.call +
                    " gave ]==] .. tostring (e))");
    EXPECT_TRUE(script->passed()) << script->failures();
    // Refused before the bodies ran: nothing moved and nothing was made.
    EXPECT_EQ(before, units().getUnit("Destroyer1")->getPosition());
    // The refused call named D10 and lacked its fifth argument; a unit of that name would mean the
    // body had run before the check.
    EXPECT_EQ(nullptr, units().getUnit("D10").get());
    EXPECT_TRUE(frames(10));
}

// The long runs below draw every fiftieth frame only: the renderer is most
// of a drawn frame's time, and what they check is the battle's own.
constexpr int MISSION_DRAWN_EVERY = 50;

// Each sample mission in a battle of its own, as the game loads one: built,
// then the mission's units and script, then its first 300 steps.
TEST(TacticLevelSampleMissionScripts, eachLoadsAndRunsItsFirstStepsWithoutAnArgumentError)
{
    SKIP_WITHOUT_DISPLAY();
    for (const char* mission : {"sample_mission", "sample_coop", "sample_battle_coop", "sample_battle"})
    {
        SCOPED_TRACE(mission);
        // Made inside the loop, so each mission gets a fresh battle, and the old game is gone
        // before the next is staged.
        StagedGame game;
        ASSERT_TRUE(game.ready()) << game.installation.log();
        game.activate();
        ASSERT_TRUE(game.level->loadMission(std::string(QM_DATA_DIR "/arch0000/missions/") + mission + ".mis"));
        // Of 300 steps with one in 50 drawn, about 6 are rendered.
        ASSERT_TRUE(game.run(300, MISSION_DRAWN_EVERY));
        // This has to come before the deliberate mistake below, since the log keeps growing and
        // would then hold a refusal.
        EXPECT_FALSE(logsAnArgumentError(game.installation.log())) << game.installation.log();
        // A refused call shows in the same log: the search above can find one.
        StagedScript().context().doString("tl_get_unit ()");
        ASSERT_TRUE(game.frame());
        EXPECT_TRUE(logsAnArgumentError(game.installation.log())) << game.installation.log();
    }
}

namespace
{
// The registered units by address: a carrier may hold no other.
std::set<const TLUnit*> registeredUnits(const TLUnitManager& units)
{
    // The addresses serve for comparison: a pointer kept by a carrier can be looked up here
    // without being followed.
    std::set<const TLUnit*> all;
    for (const auto& [name, unit] : units.getUnits())
        all.insert(unit.get());
    return all;
}

// Every unit mounted once on the carrier it names as its own.
void expectEachMountedOnce(const TLUnitManager& units)
{
    for (const auto& [name, unit] : units.getUnits())
    {
        // The set is made anew for each carrier, so it finds repeats within one carrier's list; a
        // unit listed by two carriers is caught by the parent check below, as it can name just one
        // parent.
        std::set<const TLUnit*> seen;
        for (const TLUnit* sub : unit->SubUnits)
            EXPECT_TRUE(seen.insert(sub).second) << name << " carries one unit twice";
        // Walking the set instead of the list reports a wrong parent once, even for a unit listed
        // twice.
        for (const TLUnit* sub : seen)
            EXPECT_EQ(unit.get(), sub->Parent) << name << " carries " << sub->getName();
    }
}
}

// A second mission loaded into the battle of the first names some of its
// units as the first did: they are the first's, built on again.  Their guns
// stay mounted once; the light guns the cruiser loses later fall as wrecks
// and leave the battle, and the cruiser keeps no trace of them.
TEST(TacticLevelSampleMissionScripts, aSecondMissionBuildsOnTheUnitsOfTheFirstItNamesAgain)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.activate();
    // Both missions go into the same game, with 50 frames after each, so the second meets units
    // already in play.
    for (const char* mission : {"sample_battle", "sample_battle_coop"})
    {
        ASSERT_TRUE(game.level->loadMission(std::string(QM_DATA_DIR "/arch0000/missions/") + mission + ".mis"));
        for (int step = 0; step < 50; ++step)
            ASSERT_TRUE(game.frame()) << mission << " step " << step;
    }
    TLUnitManager& units = *game.level->getUnitManager();
    expectEachMountedOnce(units);
    const TLUnitRef cruiser = units.getUnit("Cruiser1");
    auto* ship = dynamic_cast<TLShip*>(cruiser.get());
    // Null covers two cases, no Cruiser1 at all and one that is no ship, since dynamic_cast passes
    // a null pointer through.
    ASSERT_NE(nullptr, ship);
    const std::size_t mounted = ship->SubUnits.size();
    // Without light guns to lose, the checks below would prove nothing.
    ASSERT_GT(ship->AACount, 0);
    // Twice the guns' vitality is dealt, say 100 against 50, so that none is left, as the next
    // line confirms.
    ship->damageAntiAir(2.0f * ship->AAVitality);
    EXPECT_EQ(0, ship->AACount);
    // Checked before a frame runs: the lost guns must leave the cruiser's list during the damage
    // call, not when their wrecks go.
    EXPECT_LT(ship->SubUnits.size(), mounted);
    // The fallen guns need time to leave the battle; the sets are compared after that, when a
    // pointer still held would no longer match a registered unit.
    ASSERT_TRUE(game.run(600, MISSION_DRAWN_EVERY));
    const std::set<const TLUnit*> registered = registeredUnits(units);
    // This comes before the mounting check, which follows the pointers; here they are merely
    // looked up by address.
    for (const TLUnit* sub : ship->SubUnits)
        EXPECT_EQ(1u, registered.count(sub)) << "the cruiser carries a unit that is gone";
    expectEachMountedOnce(units);
}
