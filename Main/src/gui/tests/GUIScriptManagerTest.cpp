/*
 * Checks the Lua side of GUI events: how scripts create elements, how mouse events reach Lua
 * handlers and when listeners appear and vanish. Most tests share a panel whose handlers append to
 * the Lua global "log", send it engine events directly and compare the resulting text. A handler
 * is found by the name element_on_event, or is set by name, and an extra piece of click code may
 * run after it. The last tests cover the manager's destruction and the full path from window input
 * to handler.
 */
#include "GUIScriptManager.h"

#include "GuiScriptTestSupport.h"
#include "GuiScriptWindow.h"
#include "MouseEventScriptClass.h"

#include <OgreExt/EventProcessor.h>

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>

#include <gtest/gtest.h>

using OgreExt::MouseEvent;

namespace
{
// The panel "B" with events enabled, whose default handlers append to the
// global "log".
class GUIScriptManagerTest : public ::testing::Test, public GuiScriptFixture
{
protected:
    // Defines the handlers but does not enable events, so each test decides when the listener is
    // made. Each pass of the Lua loop has its own s, so every handler logs its own event name.
    void SetUp() override
    {
        ASSERT_EQ(0, run("log = '' ge_create('Panel', 'B')"
                         " for _, s in ipairs({'click', 'enter', 'exit', 'press', 'release', 'move', 'drag', 'dragmove'}) do"
                         "   _G['B_on_' .. s] = function(e) log = log .. s .. ';' end"
                         " end"));
    }
    std::string log() { return global("log"); }
    void click() { mouse("B", MouseEvent::MOUSE_CLICKED); }
};
}

TEST_F(GUIScriptManagerTest, everyEngineEventReachesItsDefaultHandler)
{
    run("enable_events('B')");
    // The last two events have no script handler, so they must leave the log empty and raise
    // nothing.
    const struct { int id; const char* handler; } cases[] = {
        {MouseEvent::MOUSE_CLICKED, "click;"},    {MouseEvent::MOUSE_ENTERED, "enter;"},
        {MouseEvent::MOUSE_EXITED, "exit;"},      {MouseEvent::MOUSE_PRESSED, "press;"},
        {MouseEvent::MOUSE_RELEASED, "release;"}, {MouseEvent::MOUSE_MOVED, "move;"},
        {MouseEvent::MOUSE_DRAGGED, "drag;"},     {MouseEvent::MOUSE_DRAG_MOVED, "dragmove;"},
        {MouseEvent::MOUSE_DRAG_ENTERED, ""},     {MouseEvent::MOUSE_DRAG_DROPPED, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        run("log = ''");
        mouse("B", c.id);
        EXPECT_EQ(c.handler, log());
    }
}

// A listener keeps the functions it found when it was made. Defining B_on_click afterwards has no
// effect until enable_events() runs again and looks the names up anew.
TEST_F(GUIScriptManagerTest, handlersAreLookedUpWhenTheListenerIsMade)
{
    run("B_on_click = nil enable_events('B') function B_on_click() log = log .. 'late;' end");
    click();
    EXPECT_EQ("", log());
    run("enable_events('B')");
    click();
    EXPECT_EQ("late;", log());
}

TEST_F(GUIScriptManagerTest, enablingTwiceLeavesOneFreshListener)
{
    // The two setters differ by two letters: set_on_mouse_clicked() takes the name of a function,
    // set_on_mouse_click() takes Lua code to run. They fill separate slots, so one click runs
    // both.
    run("function other() log = log .. 'other;' end"
        " enable_events('B') set_on_mouse_clicked('B', 'other') set_on_mouse_click('B', 'log = log .. \"code;\"')");
    click();
    EXPECT_EQ("other;code;", log());
    // Enabling again drops both settings and returns to the default handler. A second listener
    // left beside the first would have logged more than one entry.
    run("log = '' enable_events('B')");
    click();
    EXPECT_EQ("click;", log());
}

TEST_F(GUIScriptManagerTest, clickCodeRunsAfterTheHandlerEvenWhenItFailsOrIsMissing)
{
    // The cases change the global B_on_click and run in this order: the default from SetUp(), a
    // handler that logs and then fails, and no handler at all. The click code must run in all
    // three.
    const struct { const char* setup; const char* expected; } cases[] = {
        {"", "click;code;"},
        {"function B_on_click() log = log .. 'bad;' error('boom') end", "bad;code;"},
        {"B_on_click = nil", "code;"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // The log is emptied last, after the listener has been set up, so it holds the click's
        // output alone.
        run(std::string(c.setup) + " enable_events('B') set_on_mouse_click('B', 'log = log .. \"code;\"') log = ''");
        click();
        EXPECT_EQ(c.expected, log());
    }
    // The error is still reported through the alerts, although it did not stop the click code.
    EXPECT_NE(std::string::npos, global("alerts").find("boom"));
}

// No enable_events() call is made here. The setter itself creates the listener, fills the other
// events from the default names and then puts its own function in place.
TEST_F(GUIScriptManagerTest, aSetterMakesTheListenerWithTheDefaultsForTheOtherEvents)
{
    run("function pressed() log = log .. 'named;' end set_on_mouse_pressed('B', 'pressed')");
    mouse("B", MouseEvent::MOUSE_PRESSED);
    click();
    EXPECT_EQ("named;click;", log());
    // Naming a function that does not exist leaves the click without a handler: the default does
    // not come back, and the click code still runs.
    run("log = '' set_on_mouse_clicked('B', 'no_such_function') set_on_mouse_click('B', 'log = log .. \"code;\"')");
    click();
    EXPECT_EQ("code;", log());
}

// Unlike the setters that take a function name, set_on_mouse_click() does not create a listener,
// so its code is dropped here. The calls for unknown or nil elements must do nothing and log
// nothing.
TEST_F(GUIScriptManagerTest, clickCodeNeedsAListenerFirst)
{
    run("set_on_mouse_click('B', 'log = log .. \"code;\"') disable_events('B') disable_events('Nobody')"
        " set_on_mouse_click('Nobody', 'x = 1') set_light_gui_element('Nobody', true) set_light_gui_element(nil, true)");
    click();
    EXPECT_EQ("", log());
    EXPECT_TRUE(env.log.lines.empty());
}

TEST_F(GUIScriptManagerTest, unknownElementsLogOneWarningEach)
{
    run("enable_events('Nobody')");
    EXPECT_EQ((std::vector<std::string>{"WARNING: In function GUIScriptManager::enableEvents: Application has tried to enable script events "
                                        "for nonexistant GUI element Nobody"}),
              env.log.lines);
    env.log.lines.clear();
    // The function that sets a single handler has its own wording, "script event" in the singular,
    // and names itself in the message.
    run("set_on_mouse_dragmoved('Nobody', 'f')");
    ASSERT_EQ(1u, env.log.lines.size());
    EXPECT_NE(std::string::npos, env.log.lines[0].find("GUIScriptManager::setOnMouseDragMoved"));
    EXPECT_NE(std::string::npos,
              env.log.lines[0].find("Application has tried to enable script event for nonexistant GUI element Nobody"));
}

// After disabling, the listener is gone from the manager's records and not just silent.
TEST_F(GUIScriptManagerTest, disableEventsSilencesTheElement)
{
    run("enable_events('B') disable_events('B')");
    click();
    EXPECT_EQ("", log());
    EXPECT_FALSE(manager.findListener(element("B")));
}

TEST_F(GUIScriptManagerTest, destroyingAnElementDropsItsListener)
{
    run("enable_events('B')");
    // Once the element is destroyed, this pointer serves the test only as a lookup key.
    OgreExt::GuiElement* old = element("B");
    run("ge_destroy('B')");
    EXPECT_FALSE(manager.findListener(old));
    // A new element may reuse the address: it starts without the old handlers.
    run("ge_create('Panel', 'B')");
    click();
    EXPECT_EQ("", log());
}

// Here the element is destroyed through the engine's GuiManager and not through ge_destroy(). If
// the old listener were still recorded, the new "B" might be taken for the old one and accept the
// click code, which would then write "stale".
TEST_F(GUIScriptManagerTest, elementsDestroyedPastTheManagerLeaveNoListenerBehind)
{
    run("enable_events('B')");
    OgreExt::GuiManager::getSingleton().destroyGuiElement("B");
    run("ge_create('Panel', 'B') set_on_mouse_click('B', 'log = \"stale\"')");
    click();
    EXPECT_EQ("", log());
}

TEST_F(GUIScriptManagerTest, handlersMayReplaceRemoveOrDestroyTheirOwnListener)
{
    // Each handler removes the listener it is running in, yet the first click still finishes with
    // its click code. On the second click, re-enabling has left the default handler without the
    // code, while a disabled or recreated element has no listener at all.
    const struct { const char* handlerBody; const char* firstClick; const char* secondClick; } cases[] = {
        {"enable_events('B')", "click;code;", "click;"},
        {"disable_events('B')", "click;code;", ""},
        {"ge_destroy('B') ge_create('Panel', 'B')", "click;code;", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.handlerBody);
        // The click code is attached before the first click only. That is why the second one can
        // show whether a fresh listener carried it over.
        run(std::string("function B_on_click() log = log .. 'click;' ") + c.handlerBody + " end"
            " enable_events('B') set_on_mouse_click('B', 'log = log .. \"code;\"') log = ''");
        click();
        EXPECT_EQ(c.firstClick, log());
        run("log = ''");
        click();
        EXPECT_EQ(c.secondClick, log());
    }
    EXPECT_EQ("", global("alerts"));
}

TEST_F(GUIScriptManagerTest, mouseEventObjectsReportPositionKeysAndButtons)
{
    const int shift = OgreExt::InputEvent::SHIFT_MASK;
    const int ctrl = OgreExt::InputEvent::CTRL_MASK;
    const int alt = OgreExt::InputEvent::ALT_MASK;
    const int left = OgreExt::InputEvent::BUTTON0_MASK;
    // Storing the event in the global "kept" lets the test use it after the handler has returned.
    // The handler writes position, modifier keys and button tests into a single text, so one
    // comparison covers all nine values.
    run("function B_on_press(e) kept = e"
        " log = string.format('%g,%g,%g,%s,%s,%s,%s,%s,%s', e:get_x(), e:get_y(), e:get_z(), tostring(e:is_shift_down()),"
        "   tostring(e:is_control_down()), tostring(e:is_alt_down()), tostring(e:is_button_down(ME_BTN_SHIFT + ME_BTN_CTRL)),"
        "   tostring(e:is_button_down(ME_BTN_MBUTTON0)), tostring(e:is_button_down(ME_BTN_ALT)))"
        " end enable_events('B')");
    // The seventh value asks for shift and control together and is true if either is down, as the
    // shift and control cases show. The meta key has no effect on any value.
    const struct { int modifiers; const char* expected; } cases[] = {
        {0, "0.25,0.5,0,false,false,false,false,false,false"},
        {shift, "0.25,0.5,0,true,false,false,true,false,false"},
        {ctrl | left, "0.25,0.5,0,false,true,false,true,true,false"},
        {alt, "0.25,0.5,0,false,false,true,false,false,true"},
        {OgreExt::InputEvent::META_MASK, "0.25,0.5,0,false,false,false,false,false,false"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.modifiers);
        mouse("B", MouseEvent::MOUSE_PRESSED, c.modifiers);
        EXPECT_EQ(c.expected, log());
    }
    run("alerts = ''");
    // An event object is valid only while its handler runs. Using the stored one afterwards must
    // raise a Lua error, not read a dead event.
    EXPECT_EQ(LUA_ERRRUN, run("kept:get_x()"));
    EXPECT_NE(std::string::npos, global("alerts").find("no longer exists"));
}

TEST_F(GUIScriptManagerTest, buttonMaskGlobals)
{
    run("masks = ME_BTN_SHIFT .. ',' .. ME_BTN_CTRL .. ',' .. ME_BTN_ALT .. ',' .. ME_BTN_MBUTTON0 .. ','"
        " .. ME_BTN_MBUTTON1 .. ',' .. ME_BTN_MBUTTON2 .. ',' .. ME_BTN_MBUTTON3");
    // Each value is a separate bit, so scripts can combine masks by adding them: 1 + 2 = 3 stands
    // for shift and control.
    EXPECT_EQ("1,2,8,16,32,64,128", global("masks"));
}

TEST_F(GUIScriptManagerTest, createGetAndDestroyElementsAndTemplates)
{
    // Follows one name at a time through create, look up and destroy. Elements and templates are
    // looked up separately, so ge_get('Tpl2') and ge_get_template('P') both give nil. The width of
    // 0.5 set on Tpl must survive deriving Tpl2 and creating Copy from it. Lookups and destroy
    // calls without a name are allowed and do nothing.
    ASSERT_EQ(0, run("panel = ge_create('Panel', 'P') text = ge_create('TextArea', 'T')"
                     " kinds = tostring(panel.add_child ~= nil) .. ',' .. tostring(text.add_child ~= nil)"
                     " found = ge_get('P'):get_name() .. ',' .. tostring(ge_get('Nobody')) .. ',' .. tostring(ge_get())"
                     " tpl = ge_create_template('Panel', 'Tpl') tpl:set_width(0.5)"
                     " derived = ge_derive_template('Tpl', '', 'Tpl2')"
                     " copy = ge_create_from_template('Tpl2', '', 'Copy')"
                     " templates = ge_get_template('Tpl2'):get_name() .. ',' .. tostring(ge_get('Tpl2')) .. ','"
                     "   .. tostring(ge_get_template('P')) .. ',' .. copy:get_width()"
                     " ge_destroy('P') ge_destroy_template('Tpl2') ge_destroy() ge_destroy_template()"
                     " gone = tostring(ge_get('P')) .. ',' .. tostring(ge_get_template('Tpl2'))"));
    EXPECT_EQ("true,false", global("kinds"));
    EXPECT_EQ("P,nil,nil", global("found"));
    EXPECT_EQ("Tpl2,nil,nil,0.5", global("templates"));
    EXPECT_EQ("nil,nil", global("gone"));
    // Destroying the template Tpl2 leaves the element made from it in place.
    EXPECT_TRUE(element("Copy") != nullptr);
}

TEST_F(GUIScriptManagerTest, failedCreationsAreLoggedAndGiveNil)
{
    // The causes are a name already in use, an unknown type, an unknown template, a missing name
    // and destroying an unknown element.
    const char* const calls[] = {"ge_create('Panel', 'B')", "ge_create('NoSuchType', 'X')",
                                 "ge_create_from_template('NoTemplate', '', 'Y')", "ge_create('Panel')",
                                 "ge_destroy('Nobody')"};
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        env.log.lines.clear();
        // The inner parentheses cut the call's results to exactly one value. A function that
        // returns nothing then gives nil, where tostring() would otherwise raise an error for its
        // missing argument.
        ASSERT_EQ(0, run(std::string("result = tostring((") + call + "))"));
        EXPECT_EQ("nil", global("result"));
        EXPECT_EQ(1u, env.log.lines.size());
    }
}

// The Lua context outlives the manager here, so its functions can still be called once the manager
// is gone.
TEST(GUIScriptManager, functionsOutlivingTheManagerFailSafely)
{
    ScriptTestEnvironment env;
    GuiHeadless gui;
    ScriptContextRef context(new ScriptContext("Default"));
    captureAlerts(*context);
    {
        // Lives in its own scope, so its destructor runs before the checks below. Both global
        // pointers are set while it exists and must be null afterwards.
        GUIScriptManager manager(context);
        EXPECT_EQ(&manager, theGUIScriptManager);
        EXPECT_NE(nullptr, theMouseEventScriptClass);
        context->doString("ge_create('Panel', 'B') enable_events('B')");
    }
    EXPECT_EQ(nullptr, theGUIScriptManager);
    EXPECT_EQ(nullptr, theMouseEventScriptClass);
    OgreExt::GuiElement* b = OgreExt::GuiManager::getSingleton().findGuiElement("B");
    // The element itself remains, but the manager must have taken its listener off. Otherwise the
    // next event would call into a destroyed object.
    EXPECT_TRUE(static_cast<OgreExt::MouseTarget*>(b)->listenersOf().empty());
    // The function is still known to Lua, so the call has to end in a Lua error and not in the use
    // of a null manager.
    EXPECT_EQ(LUA_ERRRUN, context->doString("ge_get('B')"));
}

// The whole path under a display: window-system events, the event processor,
// the hit test over the overlays, the listener and the Lua handlers.
TEST(GUIScriptManager, windowEventsReachTheHandlersInTheEnginesOrder)
{
    ScriptTestEnvironment env;
    GuiScriptWindow window;
    if (!window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ScriptContextRef context(new ScriptContext("Default"));
    captureAlerts(*context);
    GUIScriptManager manager(context);
    // The panel covers 0.25 to 0.75 of the screen in both directions. flags() adds the buttons and
    // shift as the handler sees them, so the log shows the order of the events and the input state
    // at each one.
    ASSERT_EQ(0, context->doString(
        "log = '' w = ge_create('Panel', 'W') w:set_position(0.25, 0.25) w:set_dimensions(0.5, 0.5)"
        " local function flags(e)"
        "   local f = ''"
        "   if e:is_button_down(ME_BTN_MBUTTON0) then f = f .. '+left' end"
        "   if e:is_button_down(ME_BTN_MBUTTON1) then f = f .. '+right' end"
        "   if e:is_shift_down() then f = f .. '+shift' end"
        "   return f"
        " end"
        " for _, s in ipairs({'click', 'enter', 'exit', 'press', 'release', 'move', 'drag', 'dragmove'}) do"
        "   _G['W_on_' .. s] = function(e) log = log .. s .. flags(e) .. ';' end"
        " end"
        " enable_events('W') set_on_mouse_click('W', 'log = log .. \\'code;\\'')"));
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().create("WindowTest");
    // The hit test works on overlays, so the panel has to be in a visible one before the cursor
    // can find it.
    overlay->add2D(static_cast<Ogre::OverlayContainer*>(
        OgreExt::GuiManager::getSingleton().findGuiElement("W")->getOverlayElement()));
    overlay->show();
    window.frame();
    // Left of the panel but level with its middle, so that a purely horizontal move leads into it.
    window.engine.input->setCursorPosition(0.1f, 0.5f);

    // Two fifths of the width moves the cursor from 0.1 to 0.5, the middle of the panel.
    window.moveBy(GuiScriptWindow::WIDTH * 2 / 5, 0);   // into the panel
    window.frame();
    EXPECT_EQ("enter;move;", context->getGlobal("log").getString());

    context->doString("log = ''");
    window.key(true, SDL_SCANCODE_LSHIFT);
    window.button(true);
    // Moving with the button held gives a drag followed by a drag move, in place of a plain move.
    window.moveBy(8, 0);
    window.button(false);
    window.key(false, SDL_SCANCODE_LSHIFT);
    window.frame();
    // The release and the click still report the left button, although it has just gone up. Shift
    // is let go after the button, so it marks all five events, and the click code runs last.
    EXPECT_EQ("press+left+shift;drag+left+shift;dragmove+left+shift;release+left+shift;click+left+shift;code;",
              context->getGlobal("log").getString());

    context->doString("log = ''");
    // Back by the same distance, which ends just 8 pixels right of the starting point and well
    // outside the panel.
    window.moveBy(-GuiScriptWindow::WIDTH * 2 / 5, 0);   // out again
    window.frame();
    EXPECT_EQ("exit;", context->getGlobal("log").getString());
    EXPECT_EQ("", context->getGlobal("alerts").getString());
}

// The same function switches the highlight on and off, and the period is expected as 500
// milliseconds.
TEST_F(GUIScriptManagerTest, setLightGuiElementHighlightsWithAHalfSecondPulse)
{
    run("set_light_gui_element('B', true)");
    EXPECT_TRUE(element("B")->isLighting());
    EXPECT_EQ(500u, element("B")->getLightingPeriod());
    run("set_light_gui_element('B', false)");
    EXPECT_FALSE(element("B")->isLighting());
}
