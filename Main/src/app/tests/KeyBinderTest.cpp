/*
 * Tests the key binder from the script side and from C++. Lua calls such as bind_key() set up
 * groups, bindings and virtual keys; frame() then feeds a set of held keys to update() and returns
 * what the bound code appended to the global "fired". The clock and the modal state are test
 * variables, so timeouts and priorities can be checked exactly. The later tests save the binder to
 * an attribute section and load it again, including damaged sections that must change nothing.
 */
#include "KeyBinder.h"

#include "KeyBinderInput.h"
#include "KeyCodeTable.h"
#include "ObjectAttribute.h"
#include "QMCC.h"
#include "tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace
{
// A code is down exactly when it is in the set, so each test states the whole keyboard and
// unlisted keys read as up.
class FakeInput : public KeyBinderInput
{
public:
    bool isKeyDown(int keyCode) const override { return down.count(keyCode) != 0; }
    int getMouseRelativeX() const override { return x; }
    int getMouseRelativeY() const override { return y; }
    int getMouseRelativeZ() const override { return z; }
    bool getMouseButton(int button) const override { return buttons.count(button) != 0; }

    std::set<int> down;
    std::set<int> buttons;
    int x = 0, y = 0, z = 0;
};

// A binder on a fresh context, with a clock and a modal state that only the
// test moves.  Bound code appends to the Lua global "fired".
class KeyBinderTest : public ::testing::Test
{
protected:
    // The two callbacks read `now` and `modal` at each call, so a test can change them between
    // frames. Both members are declared before the binder and so outlive it.
    KeyBinderTest()
        : context(new ScriptContext("Default")),
          binder(context, [this] { return now; }, [this] { return modal; })
    {
        // Collects script error messages in the Lua global "alerts", which run() prints on failure
        // and other tests inspect.
        captureAlerts(*context);
    }

    // Expects the script to succeed, and doString() returns 0 then. Tests that expect a script
    // error call doString() directly.
    void run(const std::string& code) { ASSERT_EQ(0, context->doString(code)) << globalText(*context, "alerts"); }
    // bind("KC_E", "slow", 500) runs bind_key(KC_E, "fired = (fired or '') .. 'slow,'", 500). The
    // comma after each tag makes double firings visible.
    void bind(const std::string& keys, const std::string& tag, int timeout = 0)
    {
        run("bind_key(" + keys + ", \"fired = (fired or '') .. '" + tag + ",'\", " + std::to_string(timeout) + ")");
    }
    // One frame with these keys held; what fired in it.
    std::string frame(const std::set<int>& held)
    {
        // Replaces the keys of the previous frame, and "fired" is emptied as well, so nothing
        // carries over except the binder's own state.
        input.down = held;
        context->doString("fired = ''");
        binder.update(input);
        return globalText(*context, "fired");
    }
    std::string saveText()
    {
        const ObjectAttributeRef section = makeObjectAttribute("KeyBinder");
        EXPECT_TRUE(binder.save(section));
        return QMCC::saveTreeToText(section);
    }

    ScriptTestEnvironment env;
    std::uint32_t now = 1000;
    bool modal = false;
    ScriptContextRef context;
    KeyBinder binder;
    FakeInput input;
};

// S, W, A, D, Z and X alone are virtual keys from the start: single-key
// bindings use Q and E.
const int LCTRL = 29, LSHIFT = 42, RCTRL = 157, S = 31, W = 17, A = 30, R = 19, Q = 16, E = 18, NUMPLUS = 78;
}

TEST_F(KeyBinderTest, startsWithConstantsAndOneCurrentDefaultGroup)
{
    EXPECT_EQ(KeyBinder::getSingletonPtr(), &binder);
    EXPECT_EQ(1, context->getGlobal("KC_ESCAPE").getNumber());
    EXPECT_EQ(237, context->getGlobal("KC_MEDIASELECT").getNumber());
    EXPECT_EQ(1009, context->getGlobal("VKC_RIGHT").getNumber());
    // The table holds 144 codes although the code values go up to 237, so the count is not the
    // highest code.
    EXPECT_EQ(144, binder.getKeyCodeCount());
    ASSERT_EQ(1u, binder.getGroups().size());
    EXPECT_EQ(binder.getGroups().at("DEFAULT_GROUP"), binder.getCurrentGroup());
    EXPECT_EQ(binder.getCurrentGroup(), binder.getDefaultGroup());
    EXPECT_TRUE(binder.isEnabled());
}

TEST_F(KeyBinderTest, singletonPointerClearedAtEnd)
{
    {
        // The newer binder takes over the singleton pointer. Its end leaves the pointer null and
        // does not give it back to the fixture's binder, which still exists.
        KeyBinder second(context, [] { return 0u; }, [] { return false; });
        EXPECT_EQ(&second, KeyBinder::getSingletonPtr());
    }
    EXPECT_EQ(nullptr, KeyBinder::getSingletonPtr());
}

TEST_F(KeyBinderTest, bindingFiresOnlyForExactlyItsKeys)
{
    bind("{KC_LCONTROL, KC_S}", "ctrl+s");
    bind("KC_LCONTROL", "ctrl");
    struct Case { std::set<int> held; const char* fired; };
    const Case cases[] = {
        {{LCTRL, S}, "ctrl+s,"},
        {{LCTRL}, "ctrl,"},
        {{LCTRL, LSHIFT, S}, ""},
        {{S}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.held));
        EXPECT_EQ(c.fired, frame(c.held));
        // The handled flag follows the firing in each frame and is false again when nothing fired.
        EXPECT_EQ(*c.fired != '\0', binder.isEventHandled());
    }
}

TEST_F(KeyBinderTest, firstGroupInNameOrderWinsAndOnlyOneFiresPerFrame)
{
    // B is created before A, yet A wins, so the order comes from the names. DEFAULT_GROUP sorts
    // behind both and fires only once A is inactive and B is gone.
    run("begin_group('B')");
    bind("KC_E", "b");
    run("begin_group('A')");
    bind("KC_E", "a");
    run("end_group()");
    bind("KC_E", "default");
    EXPECT_EQ("a,", frame({E}));
    binder.setGroupActive("A", false);
    EXPECT_EQ("b,", frame({E}));
    run("unbind_group('B')");
    EXPECT_EQ("default,", frame({E}));
    // An unknown group name is ignored and creates no group that could change the result.
    binder.setGroupActive("no such group", false);
    EXPECT_EQ("default,", frame({E}));
}

TEST_F(KeyBinderTest, timeoutSpacesTheFirings)
{
        bind("KC_E", "slow", 500);   // made at 1000: first due at 1500
    bind("KC_Q", "fast");
    struct Case { std::uint32_t time; std::set<int> held; const char* fired; };
    // The first "slow" firing is due at 1000 + 500 = 1500. The firing at 2600 comes later than it
    // could, and the next one is due at 2600 + 500 = 3100, so 3000 stays silent.
    const Case cases[] = {
        {1000, {Q}, "fast,"}, {1000, {Q}, "fast,"},   // timeout 0: every frame
        {1499, {E}, ""},      {1500, {E}, "slow,"},
        {1999, {E}, ""},      {2000, {E}, "slow,"},
        {2600, {E}, "slow,"}, {3000, {E}, ""},       // counted from the last firing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        now = c.time;
        EXPECT_EQ(c.fired, frame(c.held));
    }
}

TEST_F(KeyBinderTest, priorityAgainstEnabledAndModalState)
{
    struct Case { int priority; bool enabled; bool modal; bool fires; };
    // A binding fires when its priority is not above a limit set by the state. Enabled, 10 passes
    // and 11 does not; in a modal state 1 passes and 10 does not; disabled, 0 passes and 1 does
    // not, with or without a modal state.
    const Case cases[] = {
        {10, true, false, true},  {11, true, false, false}, {10, true, true, false}, {1, true, true, true},
        {1, false, false, false}, {0, false, false, true},  {-3, false, true, true},  {0, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "priority " << c.priority << " enabled " << c.enabled << " modal "
                                          << c.modal);
        // Removes the binding of the previous case, so the row under test has the only one.
        run("unbind_all()");
        bind("{KC_E, priority = " + std::to_string(c.priority) + "}", "s");
        run(c.enabled ? "enable_binder()" : "disable_binder()");
        modal = c.modal;
        EXPECT_EQ(c.fires ? "s," : "", frame({E}));
    }
}

TEST_F(KeyBinderTest, virtualKeysReplaceTheirCombination)
{
    bind("KC_W", "w");
    bind("VKC_FORWARD", "forward");
    struct Case { std::set<int> held; std::vector<int> pressed; const char* fired; };
    // W alone turns into 1006, so the binding on KC_W never sees it and only the one on
    // VKC_FORWARD fires. The last two rows reach 1005 through either control key, as one virtual
    // key can have several combinations.
    const Case cases[] = {
        {{W}, {1006}, "forward,"},
        {{W, A}, {W, A}, ""},   // neither alternative matches: key-code order stays
        {{RCTRL, NUMPLUS}, {1005}, ""},
        {{LCTRL, NUMPLUS}, {1005}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.held));
        EXPECT_EQ(c.fired, frame(c.held));
        EXPECT_EQ(c.pressed, binder.getPressed());
    }
}

TEST_F(KeyBinderTest, bindVirtualKeyReplacesAnEntryAndIgnoresOtherCodes)
{
    // The text gives two alternatives, Q alone or left shift with W. It replaces the default, so W
    // alone is reported as the plain key again.
    run("bind_vkey(VKC_FORWARD, 'Q | LShift+W')");
    EXPECT_EQ("", frame({W}));
    EXPECT_EQ((std::vector<int>{W}), binder.getPressed());
    frame({LSHIFT, W});
    EXPECT_EQ((std::vector<int>{1006}), binder.getPressed());

    // Codes on both sides of the virtual range, a negative one and one too large for an int. Each
    // is refused with a log line, but the script itself still succeeds, since run() asserts that.
    for (const char* code : {"999", "1010", "-1", "1e12"})
    {
        SCOPED_TRACE(code);
        env.log.lines.clear();
        run(std::string("bind_vkey(") + code + ", 'S')");
        EXPECT_TRUE(env.log.contains("KeyBinder::bindVirtualKeyImpl")) << code;
    }
    frame({S});
    EXPECT_EQ((std::vector<int>{1007}), binder.getPressed());   // the defaults of the others are intact
}

TEST_F(KeyBinderTest, isVirtualKeyDownLooksAtTheKeyboard)
{
    FakeInput keys;
    keys.down = {LCTRL, LSHIFT, 74};   // NumMinus with both modifiers: more than the combination
    // Unlike the exact match in update(), this asks only whether all keys of a combination are
    // down, so the additional shift does no harm.
    EXPECT_TRUE(binder.isVirtualKeyDown(1004, keys));
    EXPECT_FALSE(binder.isVirtualKeyDown(1005, keys));
    // Codes that name no virtual key answer false.
    EXPECT_FALSE(binder.isVirtualKeyDown(1010, keys));
    EXPECT_FALSE(binder.isVirtualKeyDown(0, keys));

    keys.down = {A};
    run("bind_vkey(VKC_LEFT, 'A | LCtrl+A')");
    EXPECT_TRUE(binder.isVirtualKeyDown(1008, keys));
    keys.down = {LCTRL};
    // Control alone completes neither alternative, because both need A.
    EXPECT_FALSE(binder.isVirtualKeyDown(1008, keys));
}

TEST_F(KeyBinderTest, virtualKeysWithoutAKnownKeyAreScriptErrors)
{
    // A combination of no keys would count as held whatever the keyboard does.
    for (const char* text : {"NoSuchKey", "Q | garbage", "  ", "D | "})
    {
        SCOPED_TRACE(text);
        run("alerts = ''");
        // One bad alternative spoils the whole text: "Q | garbage" is refused although Q is a
        // valid key, and the entry is not half replaced.
        EXPECT_NE(0, context->doString(std::string("bind_vkey(VKC_LEFT, '") + text + "')"));
        EXPECT_NE(std::string::npos, globalText(*context, "alerts").find("bind_vkey"));
        FakeInput keys;
        // With nothing held the answer must be false, which an accepted combination without keys
        // would break.
        EXPECT_FALSE(binder.isVirtualKeyDown(1008, keys));
        keys.down = {A};
        EXPECT_TRUE(binder.isVirtualKeyDown(1008, keys));   // the default is kept
    }
}

TEST_F(KeyBinderTest, bindingsOfNoKeyAreScriptErrors)
{
    // A string is not a key code even if it spells a constant's name, and a table with just a
    // priority still names no key.
    for (const char* keys : {"nil", "'KC_E'", "{}", "{'a', 'b'}", "{priority = 0}"})
    {
        SCOPED_TRACE(keys);
        run("alerts = ''");
        EXPECT_NE(0, context->doString(std::string("bind_key(") + keys + ", 'y = 1')"));
        EXPECT_NE(std::string::npos, globalText(*context, "alerts").find("bind_key"));
        // A refused call must leave no empty binding behind in the group.
        EXPECT_EQ(0u, binder.getCurrentGroup()->bindings.size());
    }
}

TEST_F(KeyBinderTest, mouseFunctionRunsEveryFrameKeyListOnlyWithKeys)
{
    run("mouse = {} keys = nil calls = 0 "
        "function on_mouse(t) mouse = t calls = calls + 1 end "
        "function on_keys(t) keys = t end "
        "set_script_func_mouse('on_mouse') set_script_func('on_keys')");
    input.x = 5;
    input.y = -3;
    input.z = 120;
    // Buttons 0, 1 and 2 reach the script as left, right and center, so this set gives true, false
    // and true.
    input.buttons = {0, 2};
    frame({});
    EXPECT_EQ(1, context->getGlobal("calls").getNumber());
    // The list function is not called for an empty list, while the mouse function ran in the same
    // frame.
    EXPECT_TRUE(context->getGlobal("keys").isNil());
    const LuaObject mouse = context->getGlobal("mouse");
    EXPECT_EQ(5, mouse.getField("x").getNumber());
    EXPECT_EQ(-3, mouse.getField("y").getNumber());
    EXPECT_EQ(120, mouse.getField("z").getNumber());
    EXPECT_TRUE(mouse.getField("left").getBoolean());
    EXPECT_FALSE(mouse.getField("right").getBoolean());
    EXPECT_TRUE(mouse.getField("center").getBoolean());

    // With no button held, a true "center" below can only come from the R key.
    input.buttons = {};
    run("disable_binder()");   // the limit does not stop either function
    frame({S, R, LCTRL});
    EXPECT_EQ(2, context->getGlobal("calls").getNumber());
    EXPECT_TRUE(context->getGlobal("mouse").getField("center").getBoolean());   // R stands in
    const LuaObject keys = context->getGlobal("keys");
    ASSERT_TRUE(keys.isTable());
    ASSERT_EQ(3, keys.getCount());
    EXPECT_EQ(R, keys.getField(1).getNumber());   // key-code table order
    EXPECT_EQ(LCTRL, keys.getField(2).getNumber());
    EXPECT_EQ(S, keys.getField(3).getNumber());

    // An empty name switches a function off, so the call count stays at 2 in the next frame.
    run("set_script_func('') set_script_func_mouse('')");
    EXPECT_EQ("", binder.getScriptFunc());
    frame({S});
    EXPECT_EQ(2, context->getGlobal("calls").getNumber());
}

TEST_F(KeyBinderTest, limitIsTakenBeforeTheScriptFunctionsRun)
{
    bind("{KC_Q, KC_E}", "q+e");
    run("function on_keys(t) disable_binder() end set_script_func('on_keys')");
    // The script function disables the binder during this very frame, but the limit was read
    // before, so the binding still fires. In the next frame the limit is lower and the default
    // priority of 10 no longer passes.
    EXPECT_EQ("q+e,", frame({Q, E}));
    EXPECT_EQ("", frame({Q, E}));
}

TEST_F(KeyBinderTest, missingScriptFunctionIsLoggedOnce)
{
    run("set_script_func_mouse('nowhere')");
    // Three frames look for the missing function and must add one log line in total, not one per
    // frame. No script alert is raised either.
    for (int i = 0; i < 3; ++i)
        frame({});
    int reported = 0;
    for (const std::string& line : env.log.lines)
        reported += line.find("'nowhere'") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, reported);
    EXPECT_EQ("", globalText(*context, "alerts"));
}

TEST_F(KeyBinderTest, bindKeyTwiceKeepsOneBindingWithTheLastCodeAndPriority)
{
    bind("{KC_E, priority = 10}", "first", 100);
    bind("{KC_E, priority = 0}", "second", 0);
    const auto& bindings = binder.getCurrentGroup()->bindings;
    // Key sets that differ only in priority count as the same binding. The stored key has to take
    // the new priority along with the code, or the old 10 would block the firing once the binder
    // is disabled below.
    ASSERT_EQ(1u, bindings.size());
    EXPECT_EQ(0, bindings.begin()->first.getPriority());
    EXPECT_EQ(0, bindings.begin()->second.timeout);
    run("disable_binder()");
    EXPECT_EQ("second,", frame({E}));
}

TEST_F(KeyBinderTest, unbindKeyRemovesFromTheFirstGroupOnly)
{
    run("begin_group('B')");
    bind("KC_E", "b");
    run("begin_group('A')");
    bind("KC_E", "a");
    // Both groups bind the key. Only A's binding goes, so the next frame falls through to the one
    // in B.
    run("unbind_key(KC_E)");
    EXPECT_EQ("b,", frame({E}));
    run("unbind_key({KC_Q})");   // bound nowhere
    EXPECT_EQ("b,", frame({E}));
}

TEST_F(KeyBinderTest, unbindAllStartsAFreshDefaultGroup)
{
    run("begin_group('Menu')");
    bind("KC_Q", "q");
    run("unbind_all()");
    // Menu was the current group when everything was dropped. The new binding must land in the new
    // default group, not in the discarded one, or it would never fire.
    bind("KC_E", "s");
    ASSERT_EQ(1u, binder.getGroups().size());
    EXPECT_EQ(binder.getGroups().at("DEFAULT_GROUP"), binder.getCurrentGroup());
    EXPECT_EQ(binder.getCurrentGroup(), binder.getDefaultGroup());
    EXPECT_EQ("s,", frame({E}));
    // 16 is the code of Q, whose binding went away together with Menu.
    EXPECT_EQ("", frame({16}));
    // Saving and loading works only if the current and the default group are in the group map, so
    // this also checks that the reset left both there.
    const ObjectAttributeRef section = makeObjectAttribute("KeyBinder");
    ASSERT_TRUE(binder.save(section));
    EXPECT_TRUE(binder.load(section));
}

TEST_F(KeyBinderTest, bindingCodeMayUnbindItself)
{
    struct Case { const char* code; };
    const Case cases[] = {{"unbind_all()"}, {"unbind_key(KC_E)"}, {"unbind_group('DEFAULT_GROUP')"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        run("unbind_all()");
        // The bound code removes its own binding or group and then goes on to set "fired". The
        // rest of the code must still run, so the binder may not depend on the removed entry while
        // it executes.
        run(std::string("bind_key(KC_E, \"") + c.code + " fired = 'yes'\")");
        EXPECT_EQ("yes", frame({E}));
        EXPECT_TRUE(binder.isEventHandled());
        // The removal shows from the next frame on.
        EXPECT_EQ("", frame({E}));
    }
}

TEST_F(KeyBinderTest, wrongScriptArgumentsAreRefusedWithAWarning)
{
    struct Case { const char* code; const char* function; };
    // These mistakes only log a warning with the function's name. The script goes on, which run()
    // asserts, unlike the calls without a usable key that end as script errors.
    const Case cases[] = {
        {"bind_key(KC_E)", "KeyBinder::bindKeyImpl"},
        {"bind_key({KC_E, 'x'}, 'y = 1')", "KeySet::fromScript"},
        {"bind_key({KC_E, priority = 'low'}, 'y = 1')", "KeySet::fromScript"},
        {"begin_group(nil)", "KeyBinder::beginGroupImpl"},
        {"unbind_group()", "KeyBinder::unbindGroupImpl"},
        {"bind_vkey(1000)", "KeyBinder::bindVirtualKeyImpl"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        env.log.lines.clear();
        run(c.code);
        EXPECT_TRUE(env.log.contains(c.function));
    }
    // The string priority fell back to 10, so the binding stays off while disabled.
    run("disable_binder()");
    EXPECT_EQ("", frame({E}));
    EXPECT_FALSE(binder.isEventHandled());
}

TEST_F(KeyBinderTest, sectionHoldsGroupsAndBindingsByName)
{
    run("bind_key({KC_LCONTROL, KC_S}, 'save()', 500)");
    run("begin_group('TL/BINDKEYS/ADDUNITS')");
    run("bind_key({KC_A, priority = 1}, 'add()')");
    // Inactive groups are saved too, with their flag, and this one stays the current group.
    binder.setGroupActive("TL/BINDKEYS/ADDUNITS", false);
    const ObjectAttributeRef section = makeObjectAttribute("KeyBinder");
    ASSERT_TRUE(binder.save(section));

    EXPECT_EQ(144, getChildAttribute<IntegerAttribute>(section, "CountKeyCodes", false)->readValue());
    EXPECT_EQ("TL/BINDKEYS/ADDUNITS",
              getChildAttribute<StringAttribute>(section, "CurrentBindingGroup", false)->readValue());
    EXPECT_EQ("DEFAULT_GROUP", getChildAttribute<StringAttribute>(section, "DefaultBindingGroup", false)->readValue());
    const ObjectAttributeRef groups = getChildObject(section, "BindingGroups", false);
    const ObjectAttributeRef units = getChildObject(groups, "TL/BINDKEYS/ADDUNITS", false);
    ASSERT_TRUE(units);
    EXPECT_FALSE(getChildAttribute<BooleanAttribute>(units, "IsActive", false)->readValue());
    // A binding is stored under its key names and priority. "LCtrl+S 10" shows that a binding made
    // without a priority gets 10.
    const ObjectAttributeRef save =
        getChildObject(getChildObject(getChildObject(groups, "DEFAULT_GROUP", false), "KeyBindings", false),
                       "LCtrl+S 10", false);
    ASSERT_TRUE(save);
    EXPECT_EQ("save()", getChildAttribute<StringAttribute>(save, "Script", false)->readValue());
    EXPECT_EQ(500, getChildAttribute<IntegerAttribute>(save, "Timeout", false)->readValue());
    // The binding was made at clock time 1000, when the binder was built as well, and 0 is stored.
    // Saved times count from the binder's start and not from the raw clock.
    EXPECT_EQ(0, getChildAttribute<IntegerAttribute>(save, "LastActivationTime", false)->readValue());
    EXPECT_TRUE(getChildObject(getChildObject(units, "KeyBindings", false), "A 1", false));
}

TEST_F(KeyBinderTest, saveLoadSaveRoundTrip)
{
    run("bind_key({KC_LCONTROL, KC_S}, 'save()', 500)");
    run("begin_group('B') bind_key({KC_Q, priority = 0}, 'a()') end_group()");
    run("set_script_func('keys') set_script_func_mouse('mouse') disable_binder()");
    now = 4000;
    // The binder is disabled by now, but Q is bound with priority 0 and still fires.
    frame({Q});   // fires: a later lastActivation is part of the state
    const std::string first = saveText();

    ScriptContextRef otherContext(new ScriptContext("Default"));
    // This clock stands at 0 while the first binder started at 1000. The two texts can agree only
    // because the activation is saved relative to the start: 4000 - 1000 = 3000 in both.
    KeyBinder other(otherContext, [] { return 0u; }, [] { return false; });
    const AttributeRef section = QMCC::parseText(first);
    ASSERT_TRUE(section);
    ASSERT_TRUE(other.load(section));
    const ObjectAttributeRef again = makeObjectAttribute("KeyBinder");
    ASSERT_TRUE(other.save(again));
    EXPECT_EQ(first, QMCC::saveTreeToText(again));
    EXPECT_FALSE(other.isEnabled());
    EXPECT_EQ("keys", other.getScriptFunc());
    EXPECT_EQ("mouse", other.getScriptFuncMouse());
    EXPECT_EQ(other.getGroups().at("DEFAULT_GROUP"), other.getCurrentGroup());
}

TEST_F(KeyBinderTest, restoredActivationAheadOfTheClockWaits)
{
    now = 100000;
    bind("KC_E", "s", 500);
    const std::string text = saveText();
    now = 1000;   // a fresh run's clock is far behind
    KeyBinder fresh(context, [this] { return now; }, [] { return false; });
    ASSERT_TRUE(fresh.load(QMCC::parseText(text)));
    input.down = {E};
    context->doString("fired = ''");
    // The saved offset is 100000 - 1000 = 99000. The new binder also starts at 1000, so the
    // activation lands at 100000 and the 500 timeout ends at 100500. One tick earlier nothing may
    // fire.
    now = 1000 + 99000 + 499;
    fresh.update(input);
    EXPECT_EQ("", globalText(*context, "fired"));
    now = 1000 + 99000 + 500;
    fresh.update(input);
    EXPECT_EQ("s,", globalText(*context, "fired"));
}

TEST_F(KeyBinderTest, loadFailsWhenTheCurrentGroupWasNotSaved)
{
    run("begin_group('Menu')");
    bind("KC_E", "menu");
    // Menu is still the current group after this, but it is no longer in the map that update()
    // searches.
    run("unbind_group('Menu')");
    bind("KC_Q", "lost");   // goes to a group outside the map: never fires
    EXPECT_EQ("", frame({16}));
    const std::string text = saveText();
    // A current group outside the map has no name to save, so the entry is left out, and load()
    // refuses a section without it.
    EXPECT_EQ(std::string::npos, text.find("CurrentBindingGroup"));
    const BindingGroupRef before = binder.getCurrentGroup();
    env.log.lines.clear();
    EXPECT_FALSE(binder.load(QMCC::parseText(text)));
    EXPECT_TRUE(env.log.contains("CurrentBindingGroup"));
    // The refused load keeps even this detached group as the current one.
    EXPECT_EQ(before, binder.getCurrentGroup());
    EXPECT_EQ(1u, binder.getGroups().count("DEFAULT_GROUP"));
}

TEST_F(KeyBinderTest, damagedSectionLeavesTheBinderAsItWas)
{
    bind("KC_E", "kept");
    run("begin_group('Menu') end_group()");
    // Each section lacks one thing load() requires or has it with the wrong type. The second one
    // is complete except that its default group is not in the list. It also says Enabled is false,
    // so a load that applied values before checking all of them would show up in isEnabled().
    const char* const damaged[] = {
        "<object name='KeyBinder'><integer name='x' value='1'/></object>",
        "<object name='KeyBinder'><integer name='CountKeyCodes' value='3'/><boolean name='Enabled' value='false'/>"
        "<string name='CurrentBindingGroup' value='G'/><string name='DefaultBindingGroup' value='Nowhere'/>"
        "<object name='BindingGroups'><object name='G'/></object></object>",
        "<object name='KeyBinder'><object name='BindingGroups'/></object>",
        // Without the key count or the switch, or with them as text, the binder
        // would load disabled and polling nothing.
        "<object name='KeyBinder'><string name='CurrentBindingGroup' value='G'/>"
        "<string name='DefaultBindingGroup' value='G'/><object name='BindingGroups'><object name='G'/></object></object>",
        "<object name='KeyBinder'><integer name='CountKeyCodes' value='3'/>"
        "<string name='CurrentBindingGroup' value='G'/><string name='DefaultBindingGroup' value='G'/>"
        "<object name='BindingGroups'><object name='G'/></object></object>",
        "<object name='KeyBinder'><string name='CountKeyCodes' value='3'/><boolean name='Enabled' value='true'/>"
        "<string name='CurrentBindingGroup' value='G'/><string name='DefaultBindingGroup' value='G'/>"
        "<object name='BindingGroups'><object name='G'/></object></object>",
        "<object name='KeyBinder'><integer name='CountKeyCodes' value='3'/><string name='Enabled' value='true'/>"
        "<string name='CurrentBindingGroup' value='G'/><string name='DefaultBindingGroup' value='G'/>"
        "<object name='BindingGroups'><object name='G'/></object></object>",
    };
    for (const char* xml : damaged)
    {
        SCOPED_TRACE(xml);
        const AttributeRef section = QMCC::parseText(std::string("<All>") + xml + "</All>");
        ASSERT_TRUE(section);
        // Taken anew in each round, because the firing at the end of a round changes the
        // activation time that is saved.
        const std::string before = saveText();
        env.log.lines.clear();
        EXPECT_FALSE(binder.load(section));
        // One line for each refused section, so a single defect is not reported several times.
        EXPECT_EQ(1u, env.log.lines.size());
        EXPECT_EQ(before, saveText());
        EXPECT_TRUE(binder.isEnabled());
        // The old binding must still fire, which the saved text alone would not prove.
        EXPECT_EQ("kept,", frame({E}));
        now += 1000;
    }
    bind("KC_Q", "new");   // new bindings still land in a group that fires
    EXPECT_EQ("new,", frame({Q}));
}

TEST_F(KeyBinderTest, loadClampsKeyCodeCountsOutOfRange)
{
    struct Case { const char* xml; int keyCodeCount; };
    // 100000 is cut to the 144 known codes and -5 is raised to 0. The second section also has a
    // string among the groups, which is skipped, and a group without IsActive, which still loads.
    const Case cases[] = {
        {"<object name='KeyBinder'><integer name='CountKeyCodes' value='100000'/><boolean name='Enabled' value='true'/>"
         "<string name='CurrentBindingGroup' value='G'/><string name='DefaultBindingGroup' value='G'/>"
         "<object name='BindingGroups'><object name='G'><boolean name='IsActive' value='true'/></object></object></object>",
         144},
        {"<object name='KeyBinder'><integer name='CountKeyCodes' value='-5'/><boolean name='Enabled' value='true'/>"
         "<string name='CurrentBindingGroup' value='G'/><string name='DefaultBindingGroup' value='G'/>"
         "<object name='BindingGroups'><string name='H' value=''/><object name='G'/></object></object>",
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        const AttributeRef section = QMCC::parseText(std::string("<All>") + c.xml + "</All>");
        ASSERT_TRUE(section);
        EXPECT_TRUE(binder.load(section));
        EXPECT_EQ(c.keyCodeCount, binder.getKeyCodeCount());
        EXPECT_TRUE(binder.isEnabled());
        EXPECT_EQ(1u, binder.getGroups().size());
        input.down = {1, 237};
        binder.update(input);   // never reads past the polled codes
    }
    // An empty reference is refused like a damaged section.
    EXPECT_FALSE(binder.load(AttributeRef()));
}

TEST_F(KeyBinderTest, virtualKeyBindingSavesUnderItsPriorityAlone)
{
    bind("VKC_FORWARD", "forward");
    const std::string text = saveText();
    // The stored name is made of key names, a space and the priority. Nothing stands for the
    // virtual key, so just the space and the 10 remain between the quotes.
    EXPECT_NE(std::string::npos, text.find("\" 10\""));
    ASSERT_TRUE(binder.load(QMCC::parseText(text)));
    EXPECT_EQ("", frame({W}));   // the empty key set never fires
}

TEST_F(KeyBinderTest, callsAfterTheBinderEndedAreScriptErrors)
{
    // A separate context outlives its binder here. A later bind_key() must end as a script error
    // with an alert and must not reach the destroyed object.
    ScriptContextRef own(new ScriptContext("Default"));
    captureAlerts(*own);
    {
        KeyBinder shortLived(own, [] { return 0u; }, [] { return false; });
    }
    EXPECT_NE(0, own->doString("bind_key(KC_S, 'x = 1')"));
    EXPECT_NE("", globalText(*own, "alerts"));
}
