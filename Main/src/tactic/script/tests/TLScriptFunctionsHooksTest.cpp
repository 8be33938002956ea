/*
 * Checks the Lua functions with which mission scripts register hooks: texts of Lua code kept for
 * later events, the scripts of the action panel and the final message. Scripts run in a level
 * environment against a facade built over a fake host; the facade keeps some of the texts itself
 * and hands others to the host, so the tests look in both places. Further tests save the facade's
 * state to an attribute section and load it again, and feed in wrong, extreme and mistyped values.
 * A hook's text is only stored when it is set, and runs when its event is raised.
 */
#include "TLScriptFunctions.h"

#include "HeadlessEngine.h"
#include "TLScriptRegistrations.h"
#include "TLScriptTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
class TLScriptFunctionsHooksTest : public testing::Test
{
protected:
    // Built in the body, after the engine, the Lua level and the host exist; as the last member it
    // is also destroyed before them.
    TLScriptFunctionsHooksTest() { facade = std::make_unique<TLScriptFunctions>(&host); }
    int run(const std::string& code) { return level.context->doString(code); }
    // The error text of the call, empty when it ran.
    std::string refusal(const std::string& call)
    {
        // pcall turns an error raised by the call into ok = false with the message in err, so the
        // chunk itself still has to run with 0. A call that doesn't parse would fail this check
        // instead.
        EXPECT_EQ(0, run("ok, err = pcall(function () " + call + " end)"));
        if (level.context->getGlobal("ok").getBoolean())
            return std::string();
        // The position of the call inside the test's chunk goes.
        const std::string error = globalText(*level.context, "err");
        // Lua puts the place of the error in front, as in "chunk:1: tl_x: argument 1 missing".
        // Cutting after the first ": " leaves "tl_x: argument 1 missing"; the later colons stay.
        const std::size_t name = error.find(": ");
        return name == std::string::npos ? error : error.substr(name + 2);
    }

    HeadlessEngine engine{HeadlessEngine::withOverlays()};
    ScriptLevelEnvironment level;
    FakeScriptHost host;
    std::unique_ptr<TLScriptFunctions> facade;
};

std::string textOf(const StringW& text)
{
    return utf16ToUtf8(text);
}
}

TEST_F(TLScriptFunctionsHooksTest, settersKeepTheirTextsAndRunNothing)
{
    struct Case
    {
        const char* call;
        std::function<std::string()> kept;
    };
    // Each script text must be exactly five characters long, since the check below cuts five
    // characters out of the call. The last setter's text is kept by the host, the others by the
    // facade.
    const Case cases[] = {
        {"tl_set_func_minimap_click ('m = 1')", [this] { return facade->getFuncOnMinimapClick(); }},
        {"tl_setfunc_on_unpaused ('u = 1')", [this] { return facade->getFuncOnUnPaused(); }},
        {"tl_set_on_toggle_minimap ('t = 1')", [this] { return facade->getScriptOnToggleMinimap(); }},
        {"tl_set_on_toggle_game_menu ('g = 1')", [this] { return facade->getScriptOnToggleGameMenu(); }},
        {"tl_set_script_on_action_height ('h = 1')", [this] { return host.heightScript; }},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(0, run(c.call)) << level.alerts();
        const std::string call = c.call;
        // Takes the text behind the opening quote: "tl_setfunc_on_unpaused ('u = 1')" gives "u =
        // 1".
        EXPECT_EQ(call.substr(call.find("('") + 2, 5), c.kept()) << c.call;
    }
    // Each script would set a global of its own, so a nil global proves that its text was stored
    // and not run.
    for (const char* global : {"m", "u", "t", "g", "h"})
        EXPECT_TRUE(level.isNil(global)) << global;
    // Raising the event runs the stored text, and its assignment becomes visible in the level's
    // Lua state.
    facade->runMinimapClickHook();
    EXPECT_EQ(1.0, level.number("m"));
}

TEST_F(TLScriptFunctionsHooksTest, actionScriptsReachThePanelWithTheirKeys)
{
    // The keys are optional and arrive as an empty text when left out. The third call has an empty
    // action name and must leave no entry behind.
    ASSERT_EQ(0, run("tl_set_script_on_action ('Stop', 'stopped = true') "
                     "tl_set_script_on_action ('Back', 'back = true', 'shift|ctrl') "
                     "tl_set_script_on_action ('', 'lost = true', 'ctrl')"));
    using Scripts = std::map<std::string, std::pair<std::string, std::string>>;
    const Scripts expected = {{"Back", {"back = true", "shift|ctrl"}}, {"Stop", {"stopped = true", ""}}};
    EXPECT_EQ(expected, host.actionScripts);
}

TEST_F(TLScriptFunctionsHooksTest, wrongArgumentsAreRefusedAndLeaveTheHookAsItWas)
{
    // Both hooks get a known text first, so that a refused call which still changed or cleared
    // them would show at the end.
    facade->setFuncOnUnPaused("kept()");
    facade->setScriptOnToggleMinimap("kept()");
    // An empty error means the call is accepted. So '1' passes where a number is expected, a
    // group's script can't come without its number, the unit death script may be left out, and nil
    // in the optional third place counts as not given.
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"tl_set_script_on_group_select ('f')", "tl_set_script_on_group_select: argument 2 missing (number expected)"},
        {"tl_setfunc_on_unpaused ({})", "tl_setfunc_on_unpaused: argument 1: text expected, got table"},
        {"tl_setfunc_on_unpaused ()", "tl_setfunc_on_unpaused: argument 1 missing (text expected)"},
        {"tl_set_on_toggle_minimap ('a', 'b')", "tl_set_on_toggle_minimap: 2 arguments, at most 1 taken"},
        {"tl_set_script_on_action ('Stop')", "tl_set_script_on_action: argument 2 missing (text expected)"},
        {"tl_set_script_on_action ('Stop', 's', {})", "tl_set_script_on_action: argument 3: text expected, got table"},
        {"tl_set_final_message ()", "tl_set_final_message: argument 1 missing (value expected)"},
        {"tl_set_script_on_unit_death ('a', 'b')", "tl_set_script_on_unit_death: 2 arguments, at most 1 taken"},
        {"tl_set_script_on_group_select ('f', '1')", ""},
        {"tl_set_script_on_unit_death ()", ""},
        {"tl_set_script_on_action ('Stop', 's', nil)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error, refusal(c.call)) << c.call;
    EXPECT_EQ("kept()", facade->getFuncOnUnPaused());
    EXPECT_EQ("kept()", facade->getScriptOnToggleMinimap());
}

TEST_F(TLScriptFunctionsHooksTest, theFinalMessageIsAKeysTextOrClearedByAnythingElse)
{
    // MISSION_WON is in both tables with different texts, to show that the mission's own text is
    // looked up before the level's.
    host.missionTexts["MISSION_WON"] = u"The strait is ours.";
    host.texts["IDS_GAME_SPEED"] = u"Game speed";
    host.texts["MISSION_WON"] = u"the level's text loses";
    // A text found in neither table is shown as it stands, so scripts can pass plain UTF-8 text.
    // Numbers, tables and nil aren't looked up or turned into text; they clear the message.
    const struct
    {
        const char* argument;
        const char* expected;
    } cases[] = {
        {"'MISSION_WON'", "The strait is ours."},
        {"'IDS_GAME_SPEED'", "Game speed"},
        {"'no such key'", "no such key"},
        {"nil", ""},
        {"12", ""},
        {"{}", ""},
        {"'Z\xc3\xbcrich'", "Z\xc3\xbcrich"},
    };
    for (const auto& c : cases)
    {
        // Set before each case, so that an empty result must come from the call clearing the
        // message and not from its starting state.
        facade->setFinalMessage(level.context->makeString("stale"));
        ASSERT_EQ(0, run(std::string("tl_set_final_message (") + c.argument + ")")) << level.alerts();
        EXPECT_EQ(c.expected, textOf(facade->getFinalMessage())) << c.argument;
    }
}

TEST_F(TLScriptFunctionsHooksTest, withoutAUnitManagerTheUnitHooksChangeNothing)
{
    // This fixture makes no unit manager, yet the three calls must end without a Lua error, as a
    // mission script would stop at one.
    EXPECT_EQ(0, run("tl_set_script_on_select_by_hotkey ('hk = true') "
                     "tl_set_script_on_group_select ('g = 1', 5) "
                     "tl_set_script_on_unit_death ('on_death')"))
        << level.alerts();
}

TEST_F(TLScriptFunctionsHooksTest, theSectionKeepsEveryHookAndTheActionScriptsWhileThereIsAPanel)
{
    // Each hook gets a different text, so a value saved or loaded under the wrong name would be
    // noticed below.
    ASSERT_EQ(0, run("tl_set_func_minimap_click ('m()') tl_setfunc_on_unpaused ('u()') "
                     "tl_set_on_toggle_minimap ('t()') tl_set_on_toggle_game_menu ('g()') "
                     "tl_set_final_message ('Z\xc3\xbcrich') "
                     "tl_set_script_on_action ('Stop', 'stopped = true') tl_set_script_on_action ('Back', 'b()')"));
    const ObjectAttributeRef section = makeObjectAttribute("ScriptFunctions");
    EXPECT_TRUE(facade->saveAll(section));
    // The section lists its children by name and not in the order the hooks were set: FinalMessage
    // comes first although it was set fifth.
    const std::vector<std::string> children = {"FinalMessage", "FuncOnMinimapClick", "FuncOnUnPaused", "ScriptOnAction",
                                               "ScriptOnToggleGameMenu", "ScriptOnToggleMinimap"};
    std::vector<std::string> names;
    for (auto it = section->childrenBegin(); it != section->childrenEnd(); ++it)
        names.push_back(it->first);
    EXPECT_EQ(children, names);
    // The final message is stored as wide text, the hooks as plain strings. The type matters when
    // loading, where a child of another type is passed over.
    EXPECT_EQ(ATTR_WIDESTRING, section->getChild("FinalMessage")->typeCode());
    EXPECT_EQ(ATTR_STRING, section->getChild("FuncOnUnPaused")->typeCode());

    // Loading goes into a new facade with a host of its own, and the first facade is gone, so the
    // values found afterwards can only come from the section.
    FakeScriptHost otherHost;
    facade.reset();
    TLScriptFunctions loaded(&otherHost);
    EXPECT_TRUE(loaded.loadAll(section));
    EXPECT_EQ("m()", loaded.getFuncOnMinimapClick());
    EXPECT_EQ("u()", loaded.getFuncOnUnPaused());
    EXPECT_EQ("t()", loaded.getScriptOnToggleMinimap());
    EXPECT_EQ("g()", loaded.getScriptOnToggleGameMenu());
    EXPECT_EQ(u"Z\u00fcrich", loaded.getFinalMessage());
    // The action scripts are held by the host and not the facade, so they are compared between the
    // two hosts.
    EXPECT_EQ(host.actionScripts.size(), otherHost.actionScripts.size());
    EXPECT_EQ("stopped = true", otherHost.actionScripts["Stop"].first);
}

TEST_F(TLScriptFunctionsHooksTest, aSectionWithoutChildrenLoadsEmptyTexts)
{
    // Everything is set first, so the empty texts below show that loading resets a hook whose
    // child is absent instead of keeping the old text.
    ASSERT_EQ(0, run("tl_set_func_minimap_click ('m()') tl_setfunc_on_unpaused ('u()') "
                     "tl_set_on_toggle_minimap ('t()') tl_set_on_toggle_game_menu ('g()') "
                     "tl_set_final_message ('over') tl_set_script_on_action ('Stop', 'stopped = true')"));
    EXPECT_TRUE(facade->loadAll(makeObjectAttribute("ScriptFunctions")));
    EXPECT_EQ("", facade->getFuncOnMinimapClick());
    EXPECT_EQ("", facade->getFuncOnUnPaused());
    EXPECT_EQ("", facade->getScriptOnToggleMinimap());
    EXPECT_EQ("", facade->getScriptOnToggleGameMenu());
    EXPECT_EQ(u"", facade->getFinalMessage());
    // No "ScriptOnAction": the panel keeps what it has.
    EXPECT_EQ("stopped = true", host.actionScripts["Stop"].first);
}

TEST_F(TLScriptFunctionsHooksTest, withoutAnActionPanelNothingIsWrittenOrReadUnderScriptOnAction)
{
    // Without a panel the save leaves the child out altogether, instead of writing an empty one.
    host.hasActionPanel = false;
    const ObjectAttributeRef section = makeObjectAttribute("ScriptFunctions");
    EXPECT_TRUE(facade->saveAll(section));
    EXPECT_FALSE(section->getChild("ScriptOnAction"));
    // Builds by hand what a save with a panel would hold, creating the missing levels on the way:
    // ScriptOnAction, then Stop, then its "func" text. Loading must pass over it while there is no
    // panel.
    getChildAttribute<StringAttribute>(getChildObject(getChildObject(section, "ScriptOnAction", true), "Stop", true),
                                       "func", true)
        ->setValue("stopped = true");
    EXPECT_TRUE(facade->loadAll(section));
    EXPECT_TRUE(host.actionScripts.empty());
}

TEST_F(TLScriptFunctionsHooksTest, hostileValuesAreKeptAsTextOrRefusedWithoutHarm)
{
    // Refusal depends on the type alone. Infinite-looking sizes such as 1e300 and even NaN are
    // numbers and pass, while '0x' can't be read as one. A table whose __tostring gives 'Stop' is
    // still no text, and the __tostring that raises an error must not be called for the final
    // message.
    const struct
    {
        const char* call;
        bool refused;
    } cases[] = {
        {"tl_setfunc_on_unpaused (string.rep ('x', 1000000))", false},
        {"tl_setfunc_on_unpaused ('a\\0b')", false},
        {"tl_set_final_message (setmetatable ({}, {__tostring = function () error ('boom') end}))", false},
        {"local t = {} for i = 1, 10000 do t = {t} end tl_set_final_message (t)", false},
        {"tl_set_script_on_action (setmetatable ({}, {__tostring = function () return 'Stop' end}), 'x')", true},
        {"tl_set_script_on_group_select ('g', 1e300)", false},
        {"tl_set_script_on_group_select ('g', 0/0)", false},
        {"tl_set_script_on_group_select ('g', '0x')", true},
        {"tl_set_on_toggle_game_menu (coroutine.create (function () end))", true},
    };
    for (const auto& c : cases)
    {
        const std::string error = refusal(c.call);
        EXPECT_EQ(c.refused, !error.empty()) << c.call << ": " << error;
    }
    // The last text set, whole: the NUL does not cut it.
    EXPECT_EQ(std::string("a\0b", 3), facade->getFuncOnUnPaused());
    EXPECT_EQ(u"", facade->getFinalMessage());
    EXPECT_TRUE(host.actionScripts.empty());
}

TEST_F(TLScriptFunctionsHooksTest, aSavedChildOfAnotherTypeLeavesItsMemberAsItWas)
{
    // These two get a text first, to tell "left as it was" from "cleared": an absent child empties
    // its member, while a child of the wrong type leaves it alone.
    facade->setFuncOnUnPaused("u()");
    facade->setFinalMessage(level.context->makeString("kept"));
    const ObjectAttributeRef section = makeObjectAttribute("ScriptFunctions");
    // Three mismatches: a number where a string is expected, a narrow string where the message
    // needs a wide one, and a string where the action scripts need an object. Loading still
    // reports success.
    section->addChild(AttributeRef(new IntegerAttribute("FuncOnUnPaused", 7)));
    section->addChild(AttributeRef(new StringAttribute("FinalMessage", "narrow")));
    section->addChild(AttributeRef(new StringAttribute("ScriptOnAction", "no object")));
    EXPECT_TRUE(facade->loadAll(section));
    EXPECT_EQ("u()", facade->getFuncOnUnPaused());
    EXPECT_EQ(u"kept", facade->getFinalMessage());
    EXPECT_TRUE(host.actionScripts.empty());
}
