/*
 * Checks QMTimerManager both through script functions such as add_timer and through its own
 * methods. A timer is known by the script code it runs; update takes the elapsed seconds and the
 * pause state, counts the timers down and runs the code of those that are due, and the tests read
 * the effect from script globals. One timer at a time can be shown in an overlay, and the set of
 * timers can be saved to an attribute tree and loaded into another manager.
 */
#include "QMTimerManager.h"

#include "GuiHeadless.h"
#include "QMCC.h"
#include "ScriptCaller.h"
#include "ScriptContext.h"
#include "ScriptWatch.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/PanelGuiElement.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

namespace
{
// The context is declared before the manager, which is built from it. The globals n and log start
// out known so that timer code can change them.
struct TimerFixture
{
    TimerFixture() : context(new ScriptContext("Default")), timers(context) { context->doString("n = 0 log = ''"); }
    double number(const char* name) { return context->getGlobal(name).getNumber(); }
    std::string text(const char* name) { return context->getGlobal(name).getString(); }

    ScriptContextRef context;
    QMTimerManager timers;
};
}

TEST(QMTimerManager, scriptTimersCountDownRunAndEnd)
{
    TimerFixture f;
    f.context->doString("add_timer('n = n + 1', 1.0, false)");
    f.timers.update(0.6f, false);
    EXPECT_EQ(0, f.number("n"));
    // After the first 0.6 s there are 0.4 s left, so this update passes zero: the code runs once
    // and the timer is dropped.
    f.timers.update(0.6f, false);
    EXPECT_EQ(1, f.number("n"));
    EXPECT_FALSE(f.timers.hasTimer("n = n + 1"));
    f.timers.update(5.0f, false);
    EXPECT_EQ(1, f.number("n"));

    f.context->doString("add_timer('n = n + 10', -1, false)");
    EXPECT_FALSE(f.timers.hasTimer("n = n + 10"));
    // A time of 0 is accepted, unlike -1, and is due at the next update even if no time passes; 1
    // + 10 = 11.
    f.context->doString("add_timer('n = n + 10', 0, false)");
    f.timers.update(0.0f, false);
    EXPECT_EQ(11, f.number("n"));
}

TEST(QMTimerManager, loopingTimerRestartsWithoutCarryingTheOvershoot)
{
    TimerFixture f;
    f.context->doString("add_timer('n = n + 1', 0.01, true)");
    for (int frame = 0; frame < 3; ++frame)
        f.timers.update(0.5f, false);   // a period far shorter than the frame: once per frame
    EXPECT_EQ(3, f.number("n"));
    ASSERT_TRUE(f.timers.getTimer("n = n + 1"));
    // The timer starts over with its full period; the 0.49 s of overshoot are dropped.
    EXPECT_FLOAT_EQ(0.01f, f.timers.getTimer("n = n + 1")->remaining);
    f.context->doString("reset_timer('n = n + 1')");
    f.timers.update(0.5f, false);
    EXPECT_EQ(3, f.number("n"));
}

TEST(QMTimerManager, pauseStopsOnlyTimersThatDoNotWorkInPause)
{
    struct Case { const char* function; bool paused; double runs; };
    const Case cases[] = {
        {"add_timer", false, 1}, {"add_timer", true, 0}, {"add_timer_pause", true, 1}, {"add_timer_pause", false, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.function) + (c.paused ? " paused" : " running"));
        TimerFixture f;
        f.context->doString(std::string(c.function) + "('n = n + 1', 1, false)");
        f.timers.update(2.0f, c.paused);
        EXPECT_EQ(c.runs, f.number("n"));
    }
}

TEST(QMTimerManager, scriptQueriesAndResets)
{
    TimerFixture f;
    f.context->doString("add_timer('a()', 5, false) add_timer('b()', 5, true)"
                        " had = is_have_timer('a()') missing = is_have_timer('c()')");
    EXPECT_TRUE(f.context->getGlobal("had").getBoolean());
    EXPECT_FALSE(f.context->getGlobal("missing").getBoolean());
    EXPECT_FALSE(f.timers.getTimer("c()"));
    EXPECT_EQ(2u, f.timers.getTimerCount());   // asking for a missing timer made none
    // The nil calls must not stop the chunk, or reset_all_timers would not be reached and two
    // timers would remain.
    f.context->doString("add_timer(nil, 5, false) reset_timer(nil) reset_all_timers()");
    EXPECT_EQ(0u, f.timers.getTimerCount());
}

// Timer code that changes the timers while they are being counted down.
TEST(QMTimerManager, codeMayChangeTimersWhileTheyRun)
{
    TimerFixture f;
    // "a" runs first (name order) and resets "b", which must then not run.
    f.context->doString("function a() log = log .. 'a' reset_timer('b()') end"
                        " function b() log = log .. 'b' end"
                        " add_timer('a()', 1, false) add_timer('b()', 1, false)");
    f.timers.update(1.0f, false);
    EXPECT_EQ("a", f.text("log"));
    EXPECT_EQ(0u, f.timers.getTimerCount());

    // A one-shot timer that sets itself again survives with its new time.
    f.context->doString("function rearm() log = log .. 'r' add_timer('rearm()', 3, false) end");
    f.context->doString("add_timer('rearm()', 1, false)");
    // Removing the finished timer must not take the newly set one with it, nor may this update's 1
    // s come off the new 3 s.
    f.timers.update(1.0f, false);
    ASSERT_TRUE(f.timers.getTimer("rearm()"));
    EXPECT_FLOAT_EQ(3.0f, f.timers.getTimer("rearm()")->remaining);

    // A looping timer that removes itself is gone; one added from code waits for the next frame.
    f.context->doString("add_timer('stop()', 1, true) function stop() log = log .. 's' reset_timer('stop()')"
                        " add_timer('n = n + 1', 0, false) end");
    f.timers.update(1.0f, false);
    EXPECT_FALSE(f.timers.hasTimer("stop()"));
    EXPECT_EQ(0, f.number("n"));
    f.timers.update(0.0f, false);
    EXPECT_EQ(1, f.number("n"));
}

TEST(QMTimerManager, formatTimeShowsMinutesAndSecondsAndHoursAboveAnHour)
{
    struct Case { float seconds; const char* text; };
    // 3725 s is 1 h, 2 min and 5 s; only the seconds are padded to two digits. Exactly 3600 s is
    // still shown as 60 minutes, and the fraction of 59.9 is cut, not rounded.
    const Case cases[] = {{125.0f, "2 : 05"}, {3725.0f, "1 : 2 : 05"}, {3600.0f, "60 : 00"},
                          {59.9f, "0 : 59"}, {610.0f, "10 : 10"}};
    QMTimerManager::Timer timer;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.text, QMTimerManager::formatTime(timer, c.seconds));
    }
    // Without a time argument the timer's own remaining time is shown.
    timer.remaining = 61.0f;
    EXPECT_EQ("1 : 01", QMTimerManager::formatTime(timer));
}

TEST(QMTimerManager, saveLoadSaveKeepsEveryTimer)
{
    TimerFixture f;
    f.timers.addTimer("a()", 10.0f, true, false);
    f.timers.addTimer("b()", 4.0f, false, true);
    // Leaves 8.5 s of 10 and 2.5 s of 4, so a period and its remaining time can't be mixed up in
    // the save unnoticed.
    f.timers.update(1.5f, false);
    // This test makes no overlay, yet the shown name must be kept and saved.
    f.timers.showTimer("b()", 0, 0);
    const ObjectAttributeRef saved = makeObjectAttribute("Timers");
    f.timers.save(saved);
    // Emptying the source shows that the saved tree doesn't depend on its timers.
    f.timers.removeAllTimers();

    ScriptContextRef other(new ScriptContext("Default"));
    QMTimerManager loaded(other);
    loaded.addTimer("b()", 99.0f, false, false);   // replaced by the saved one
    ASSERT_TRUE(loaded.load(saved));
    ASSERT_EQ(2u, loaded.getTimerCount());
    EXPECT_EQ("b()", loaded.getShownName());
    const auto b = loaded.getTimer("b()");
    EXPECT_FLOAT_EQ(4.0f, b->period);
    EXPECT_FLOAT_EQ(2.5f, b->remaining);
    EXPECT_FALSE(b->loop);
    EXPECT_TRUE(b->workInPause);
    EXPECT_TRUE(loaded.getTimer("a()")->loop);

    const ObjectAttributeRef again = makeObjectAttribute("Timers");
    loaded.save(again);
    // Comparing the two saves as text also catches saved values that the checks above leave out.
    EXPECT_EQ(QMCC::saveTreeToText(saved), QMCC::saveTreeToText(again));
}

TEST(QMTimerManager, loadSkipsMalformedEntriesAndKeepsTheRest)
{
    // One entry isn't an object and one has no times; both are skipped and load still returns
    // true. It returns false for an empty reference.
    const AttributeRef tree = QMCC::parseText(
        "<All><object name='T'><object name='CallBacks'>"
        "<string name='junk' value='x'/>"
        "<object name='noTimes()'><boolean name='Loop' value='true'/></object>"
        "<object name='ok()'><float name='Timer' value='2'/><float name='TimeRemain' value='1'/></object>"
        "</object></object></All>");
    ASSERT_TRUE(tree);
    TimerFixture f;
    EXPECT_TRUE(f.timers.load(ObjectAttributeRef(tree)));
    EXPECT_EQ(1u, f.timers.getTimerCount());
    ASSERT_TRUE(f.timers.getTimer("ok()"));
    EXPECT_EQ("ok()", f.timers.getTimer("ok()")->callBack);
    EXPECT_EQ("", f.timers.getShownName());
    EXPECT_FALSE(f.timers.load(ObjectAttributeRef()));
}

TEST(QMTimerManager, displayFollowsTheShownTimer)
{
    GuiHeadless gui;
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    // The manager is not handed these elements, so the display depends on their names.
    Ogre::Overlay* overlay = overlays.create("TL/GuiTimer");
    auto* panel = dynamic_cast<Ogre::OverlayContainer*>(
        OgreExt::GuiManager::getSingleton().createGuiElement("Panel", "TL/GuiTimer/Panel")->getOverlayElement());
    Ogre::OverlayElement* caption =
        OgreExt::GuiManager::getSingleton().createGuiElement("TextArea", "TL/GuiTimer/TimeCaption")->getOverlayElement();
    panel->addChild(caption);
    overlay->add2D(panel);

    TimerFixture f;
    f.context->doString("add_timer('a()', 125.5, false) add_timer('b()', 9, false) show_timer('a()', 0.25, 0.5)");
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FLOAT_EQ(0.25f, panel->getLeft());
    EXPECT_FLOAT_EQ(0.5f, panel->getTop());
    // Refreshes the caption without taking time off: 125.5 s shows as 2 min 5 s.
    f.timers.update(0.0f, false);
    EXPECT_EQ("2 : 05", caption->getCaption().asUTF8());

    // Hiding a timer that isn't the shown one leaves the display alone.
    f.context->doString("hide_timer('b()')");
    EXPECT_TRUE(overlay->isVisible());
    f.context->doString("add_timer('a()', 30, false)");   // a new timer under the shown name
    EXPECT_FALSE(overlay->isVisible());
    f.context->doString("show_timer('a()', 0, 0)");
    EXPECT_TRUE(overlay->isVisible());
    f.context->doString("hide_timer('a()')");
    EXPECT_FALSE(overlay->isVisible());
    f.context->doString("show_timer('missing()', 0, 0)");
    EXPECT_FALSE(overlay->isVisible());
}

TEST(QMTimerManager, aTimerThatNeverEndsIsStoppedByTheRunLimitNamingWhereItWasSet)
{
    struct Case { const char* what; const char* set; const char* where; };
    const Case cases[] = {
        {"set by a script file", "add_timer('while true do end', 1, false)", "res://map.lua:2 (timer):1: "},
        {"set to work in pause", "add_timer_pause('\\nwhile true do end', 1, false)", "res://map.lua:2 (timer):2: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TimerFixture f;
        ScriptWatch& watch = *f.context->getWatch();
        // The endless loops are stopped only by this limit, so it has to be set before the update.
        watch.setRunLimit(0.2);
        f.context->doString("alerts = '' function _ALERT(m) alerts = alerts .. m end");
        const std::string script = std::string("-- the map\n") + c.set;
        ASSERT_EQ(0, ScriptCaller::runNamed(*f.context, script, "res://map.lua"));
        f.timers.update(2.0f, false);
        EXPECT_EQ(0u, f.text("alerts").find(c.where)) << f.text("alerts");
        EXPECT_NE(std::string::npos, f.text("alerts").find("ran longer than its limit of 0.2 seconds"));
        // A timer whose code was cut off is still used up.
        EXPECT_EQ(0u, f.timers.getTimerCount());
    }
}
