/*
 * Tests the campaign calendar through its date texts, game minutes, saved trees and Lua globals.
 * The fixture installs a recording host and an option source and takes a script context before a
 * test body runs, so a calendar built there finds all three. Calendars are mostly locals, since
 * building one sets the global calendar pointer and its script functions, and destroying it clears
 * them. Time is counted in ticks: at speed 1 a tick is 0.02 game minutes, so 50 ticks make a
 * minute, and a change of speed ticks once by itself.
 */
#include "SLDateTime.h"

#include "AttributePath.h"
#include "QMCC.h"
#include "SLLevelHost.h"
#include "SLOptionSource.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// A module stand-in with one historic text, recording what the calendar asks
// it to show.
class CalendarRecordingHost : public SLLevelHost
{
public:
    // The key holds day, month and year in that order, 07 12 1941, while the calendar shows the
    // date with the year first.
    bool hasText(const std::string& key) const override { return withText && key == "DateMes07121941"; }
    StringW getTextString(const std::string& key) const override
    {
        return hasText(key) ? StringW(u"Attack at dawn") : StringW();
    }
    StringW getLongText(const std::string& key) const override
    {
        return hasText(key) ? StringW(u"The fleet strikes the harbour.") : StringW();
    }
    bool isMissionMode() const override { return missionMode; }
    void showHistoricMessage(const StringW& title, const StringW& text) override
    {
        shown.push_back({title, text});
    }

    bool withText = true;
    bool missionMode = false;
    std::vector<std::pair<StringW, StringW>> shown;
};

class CalendarOptions : public SLOptionSource
{
public:
    bool getOption(const std::string& name) const override { return on && name == "HistoryMessagesOpt"; }
    bool on = true;
};

class SLDateTimeTest : public testing::Test
{
protected:
    SLDateTimeTest() : manager(std::make_unique<ScriptManager>()), context(manager->getCurrentContext())
    {
        SLLevelHost::install(&host);
        SLOptionSource::install(&options);
        captureAlerts(*context);
    }
    // Runs before the members are destroyed, so the installed pointers are cleared while host and
    // options still exist.
    ~SLDateTimeTest() override
    {
        SLOptionSource::install(nullptr);
        SLLevelHost::install(nullptr);
    }

    static std::string text(const StringW& wide) { return utf16ToUtf8(wide); }
    static std::string dateAndTime(const SLDateTime& calendar)
    {
        return text(calendar.getDateText()) + " " + text(calendar.getTimeText());
    }
    static void tick(SLDateTime& calendar, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            calendar.tick();
    }

    // Members are built in this order, whatever the initializer list says. The context is taken
    // from the manager, so it has to stand after it, and it is released first.
    ScriptTestEnvironment env;
    CalendarRecordingHost host;
    CalendarOptions options;
    std::unique_ptr<ScriptManager> manager;
    ScriptContextRef context;
};

// Sets TZ for one scope; the calendar must not care.
class CalendarTimeZone
{
public:
    explicit CalendarTimeZone(const char* zone)
    {
        // The old value is copied because the pointer from getenv may not survive the setenv
        // below. mOld stays empty when TZ was not set, which tells the destructor to unset it
        // instead of restoring a value.
        if (const char* old = std::getenv("TZ"))
            mOld = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~CalendarTimeZone()
    {
        if (mOld)
            ::setenv("TZ", mOld->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> mOld;
};
}

TEST_F(SLDateTimeTest, newCalendarAndItsTicks)
{
    SLDateTime calendar(1, 12, 1940, 0, 0, 0);
    EXPECT_EQ(&calendar, theSLDateTime);
    EXPECT_EQ("1940/12/01 00:00", dateAndTime(calendar));
    EXPECT_EQ(1, calendar.getScale());
    EXPECT_EQ(0, calendar.getOldScale());
    // 49 ticks make 0.98 minutes, still shown as 00:00; the fiftieth completes the minute.
    tick(calendar, 49);
    EXPECT_EQ("1940/12/01 00:00", dateAndTime(calendar));
    calendar.tick();
    EXPECT_EQ("1940/12/01 00:01", dateAndTime(calendar));

    calendar.setTimeScale(4);
    // Read after the speed change, which itself ticks once at the old speed and would add 0.02 to
    // the difference.
    const double before = calendar.getGameMinutes();
    calendar.tick();
    EXPECT_DOUBLE_EQ(28.8, calendar.getGameDuration());
    EXPECT_DOUBLE_EQ(28.8, calendar.getGameMinutes() - before);
}

TEST_F(SLDateTimeTest, aHeldTickCountsItsSecondsButNoGameMinuteAtAnySpeed)
{
    for (std::int32_t speed = 0; speed <= 4; ++speed)
    {
        SCOPED_TRACE(speed);
        SLDateTime calendar(1, 12, 1940, 0, 0, 0);
        calendar.setTimeScale(speed);
        tick(calendar, 3);
        const double minutes = calendar.getGameMinutes();
        const std::string shown = dateAndTime(calendar);
        const ObjectAttributeRef before = makeObjectAttribute("Save");
        ASSERT_TRUE(calendar.save(before));
        for (int i = 0; i < 100; ++i)
            calendar.tickHeld();
        EXPECT_EQ(minutes, calendar.getGameMinutes());
        EXPECT_EQ(0.0, calendar.getGameDuration());
        EXPECT_EQ(shown, dateAndTime(calendar));
        EXPECT_EQ(speed, calendar.getScale());
        const ObjectAttributeRef after = makeObjectAttribute("Save");
        ASSERT_TRUE(calendar.save(after));
        // A missing value reads as -1.0. If it were missing from both saves, the expected gain of
        // 2.0 would still not be met, so the check cannot pass by accident.
        const auto seconds = [](const ObjectAttributeRef& save) {
            const SharedRef<FloatAttribute> value =
                getChildAttribute<FloatAttribute>(getChildObject(save, "DataTime", false), "CurrentSec", false);
            return value ? double(value->readValue()) : -1.0;
        };
        // 100 held ticks at 0.02 seconds each add 2.0 seconds, the same at all five speeds, pause
        // included.
        EXPECT_NEAR(seconds(before) + 2.0, seconds(after), 1e-9);
        // The next ordinary tick goes on at the speed the player set.
        calendar.tick();
        EXPECT_EQ(minutes + calendar.getGameDuration(), calendar.getGameMinutes());
    }
}

TEST_F(SLDateTimeTest, calendarPointerGoesWithTheCalendar)
{
    {
        SLDateTime calendar(1, 12, 1940, 0, 0, 0);
        EXPECT_EQ(&calendar, theSLDateTime);
    }
    EXPECT_EQ(nullptr, theSLDateTime);
    SLDateTime* created = SLDateTime::createForGame();
    ASSERT_NE(nullptr, created);
    // A second call hands back the calendar that exists instead of building another.
    EXPECT_EQ(created, SLDateTime::createForGame());
    EXPECT_EQ("1940/12/01 00:00", dateAndTime(*created));
    SLDateTime::destroyForGame();
    EXPECT_EQ(nullptr, theSLDateTime);
}

TEST_F(SLDateTimeTest, speedsAndTheirFactors)
{
    struct Case { int speed; double minutesPerTick; int factor; };
    // Speeds 1 to 3 move 0.02 minutes times their factor, for example 60 * 0.02 = 1.2. Speed 4
    // moves 28.8, which is twice 720 * 0.02, so the minutes of a tick cannot be worked out from
    // the factor alone. At 28.8 a day takes 50 ticks.
    const Case cases[] = {{0, 0.0, 0}, {1, 0.02, 1}, {2, 0.2, 10}, {3, 1.2, 60}, {4, 28.8, 720}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        SLDateTime calendar(1, 12, 1940, 0, 0, 0);
        calendar.setTimeScale(c.speed);
        EXPECT_EQ(c.speed, calendar.getScale());
        EXPECT_EQ(c.factor, calendar.getSpeedFactor());
        const double before = calendar.getGameMinutes();
        calendar.tick();
        EXPECT_DOUBLE_EQ(c.minutesPerTick, calendar.getGameDuration());
        EXPECT_DOUBLE_EQ(c.minutesPerTick, calendar.getGameMinutes() - before);
    }
}

TEST_F(SLDateTimeTest, speedChangesToggleThePauseAndTickFirst)
{
    struct Step { int asked; int scale; int oldScale; double tickedMinutes; };
    // Each call first ticks once at the speed it leaves.
    const Step steps[] = {
        {3, 3, 1, 0.02}, {0, 0, 3, 1.2}, {0, 3, 3, 0.0}, {0, 0, 3, 1.2}, {2, 2, 0, 0.0}, {4, 4, 2, 0.2},
    };
    SLDateTime calendar(1, 12, 1940, 0, 0, 0);
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << s.asked << " from " << calendar.getScale());
        const double before = calendar.getGameMinutes();
        calendar.setTimeScale(s.asked);
        EXPECT_EQ(s.scale, calendar.getScale());
        EXPECT_EQ(s.oldScale, calendar.getOldScale());
        // Compared with a tolerance, since the difference of two running sums carries rounding.
        EXPECT_NEAR(s.tickedMinutes, calendar.getGameMinutes() - before, 1e-9);
    }
}

TEST_F(SLDateTimeTest, textsPadToTwoDigits)
{
    struct Case { int day; int month; int year; int hour; int minute; const char* shown; };
    const Case cases[] = {
        {7, 12, 1941, 9, 5, "1941/12/07 09:05"},
        {29, 2, 1944, 23, 59, "1944/02/29 23:59"},
        {1, 1, 1942, 0, 0, "1942/01/01 00:00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        // The constructor takes day, month, year, while setDate takes year, month, day; swapped
        // arguments would still compile.
        SLDateTime calendar(static_cast<std::uint8_t>(c.day), static_cast<std::uint8_t>(c.month), c.year,
                            static_cast<std::uint8_t>(c.hour), static_cast<std::uint8_t>(c.minute), 0);
        EXPECT_EQ(c.shown, dateAndTime(calendar));
        EXPECT_EQ(c.year, calendar.getYear());
        EXPECT_EQ(c.month, calendar.getMonth());
        EXPECT_EQ(c.day, calendar.getDay());
    }
}

TEST_F(SLDateTimeTest, scaleScripts)
{
    struct Case { int speed; const char* script; };
    // Speed 9 has no button of its own and gets the pause script, just as 0 does.
    const Case cases[] = {
        {1, "sl_main_timescalebtn1()"}, {2, "sl_main_timescalebtn2()"}, {3, "sl_main_timescalebtn3()"},
        {4, "sl_main_timescalebtn4()"}, {0, "sl_main_pausebtn()"}, {9, "sl_main_pausebtn()"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.script, SLDateTime::getScaleScript(c.speed));
}

TEST_F(SLDateTimeTest, setDateStepsFiveHoursToTheFirstStepOfTheDay)
{
    struct Case { int year; int month; int day; const char* reached; double minutes; };
    // Steps of five hours stop at the first one inside the asked day. Going forward that is before
    // 05:00: 135 hours after 10:00 on the 1st is 01:00 on the 7th. Going back it is 19:00 or
    // later: 10:00 less 15 hours is 19:00 on the 30th.
    const Case cases[] = {
        {1941, 12, 7, "1941/12/07 01:00", 135 * 60.0},     // 27 steps forward from 10:00
        {1941, 11, 30, "1941/11/30 19:00", -15 * 60.0},    // back over 05:00 and 00:00
        {1941, 12, 1, "1941/12/01 10:00", 0.0},            // the current date: nothing changes
        {1942, 12, 1, "1942/12/01 00:00", 8750 * 60.0},    // a year of steps, 1750 of them
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reached);
        SLDateTime calendar(1, 12, 1941, 10, 0, 0);
        EXPECT_TRUE(calendar.setDate(c.year, c.month, c.day));
        EXPECT_EQ(c.reached, dateAndTime(calendar));
        // Game minutes count from the calendar's own start, so a step back in time makes them
        // negative, -900 in the second case.
        EXPECT_DOUBLE_EQ(c.minutes, calendar.getGameMinutes());
    }
}

TEST_F(SLDateTimeTest, theDayReachedBySetDateShowsNoHistoricMessage)
{
    SLDateTime calendar(1, 12, 1941, 10, 0, 0);
    calendar.setDate(1941, 12, 7);
    // The 7th has a text, and reaching that day by ordinary ticks would show it. Ten ticks after
    // the jump must still show nothing.
    tick(calendar, 10);
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(SLDateTimeTest, setDateRefusesDatesOutsideTheCalendar)
{
    struct Case { int year; int month; int day; };
    // Covers days and months that do not exist, 29 February in a year that is not a leap year, and
    // years on both sides of the calendar's range. The last two rows hold the smallest and largest
    // int. The smallest is written as a subtraction because 2147483648 does not fit an int
    // literal.
    const Case cases[] = {
        {1941, 4, 31}, {1941, 13, 1}, {1941, 0, 5}, {1941, 12, 0}, {1941, 2, 29}, {1983, 1, 1}, {1800, 6, 1},
        {-2147483647 - 1, 1, 1}, {2147483647, 12, 31},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.year << "/" << c.month << "/" << c.day);
        // Cleared for each case, so the warning found below has to come from this case's own call.
        env.log.lines.clear();
        SLDateTime calendar(1, 12, 1941, 10, 0, 0);
        EXPECT_FALSE(calendar.setDate(c.year, c.month, c.day));
        EXPECT_EQ("1941/12/01 10:00", dateAndTime(calendar));
        EXPECT_EQ(0.0, calendar.getGameMinutes());
        EXPECT_TRUE(env.log.contains("WARNING: In function SLDateTime::setDate"));
    }
}

TEST_F(SLDateTimeTest, historicMessageOnTheFirstTickOfItsDay)
{
    struct Case { bool withText; bool mission; bool optionOn; bool optionSource; bool shown; };
    const Case cases[] = {
        {true, false, true, true, true},
        {true, true, true, true, false},
        {true, false, false, true, false},
        {true, false, true, false, false},   // no map yet: the option counts as off
        {false, false, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.withText << c.mission << c.optionOn << c.optionSource);
        host.shown.clear();
        host.withText = c.withText;
        host.missionMode = c.mission;
        options.on = c.optionOn;
        // A null source stands for the time before a map exists. The next round installs its own
        // choice again, so the cases do not affect one another.
        SLOptionSource::install(c.optionSource ? &options : nullptr);
        // Starts one minute before midnight: 49 ticks reach only 0.98 minutes and the day is still
        // the 6th, so nothing may be shown yet.
        SLDateTime calendar(6, 12, 1941, 23, 59, 0);
        tick(calendar, 49);
        EXPECT_TRUE(host.shown.empty());
        // The first of these ticks crosses midnight. The other 499 stay within the 7th, which
        // proves that the message comes once and not on each tick of the day.
        tick(calendar, 500);
        EXPECT_EQ("1941/12/07", text(calendar.getDateText()));
        ASSERT_EQ(c.shown ? 1u : 0u, host.shown.size());
        if (c.shown)
        {
            EXPECT_EQ("1941/12/07: Attack at dawn", text(host.shown[0].first));
            EXPECT_EQ("The fleet strikes the harbour.", text(host.shown[0].second));
        }
    }
}

TEST_F(SLDateTimeTest, scriptFunctions)
{
    SLDateTime calendar(1, 12, 1941, 10, 0, 0);
    ASSERT_EQ(0, context->doString("sl_set_time_scale(3) s = sl_get_time_scale()"));
    EXPECT_EQ(3, context->getGlobal("s").getNumber());
    // The fractional year is cut down to 1941; rounding would ask for 1942.
    ASSERT_EQ(0, context->doString("sl_set_date(1941.9, 12, 7) y = sl_get_year() m = sl_get_month() "
                                   "d = sl_get_day() g = sl_get_game_min()"));
    EXPECT_EQ(1941, context->getGlobal("y").getNumber());
    EXPECT_EQ(12, context->getGlobal("m").getNumber());
    EXPECT_EQ(7, context->getGlobal("d").getNumber());
    EXPECT_EQ(calendar.getGameMinutes(), context->getGlobal("g").getNumber());
    EXPECT_EQ("1941/12/07", text(calendar.getDateText()));

    const double minutes = calendar.getGameMinutes();
    // A speed outside 0 to 4 is refused before the tick that a valid change makes, so neither the
    // speed nor the minutes move.
    ASSERT_EQ(0, context->doString("sl_set_time_scale(7) s = sl_get_time_scale()"));
    EXPECT_EQ(3, context->getGlobal("s").getNumber());
    EXPECT_EQ(minutes, calendar.getGameMinutes());
    EXPECT_TRUE(env.log.contains("speed 7"));
    ASSERT_EQ(0, context->doString("sl_set_time_scale(-1) s = sl_get_time_scale()"));
    EXPECT_EQ(3, context->getGlobal("s").getNumber());
}

TEST_F(SLDateTimeTest, scriptFunctionsGoWithTheCalendar)
{
    {
        SLDateTime calendar(1, 12, 1941, 10, 0, 0);
        // Without this check the nil results below would also pass if the functions had never been
        // registered.
        EXPECT_FALSE(context->getGlobal("sl_get_year").isNil());
    }
    EXPECT_TRUE(context->getGlobal("sl_get_year").isNil());
    EXPECT_TRUE(context->getGlobal("sl_set_time_scale").isNil());
}

TEST_F(SLDateTimeTest, saveLoadSaveRoundTrip)
{
    // The Lua buttons write down their presses, 'p' for pause and a digit for a speed, so both the
    // choice and the order of presses can be compared.
    context->doString("pressed = '' function sl_main_pausebtn() pressed = pressed .. 'p' end "
                      "for i = 1, 4 do _G['sl_main_timescalebtn' .. i] = function() pressed = pressed .. i end end");
    SLDateTime original(1, 12, 1940, 0, 0, 0);
    original.setTimeScale(2);
    tick(original, 7);     // 0.2 is no binary fraction: the minutes need all their digits
    original.setTimeScale(4);
    // Two changes in a row leave 4 as the old speed and 3 as the current one, neither of them a
    // new calendar's value.
    original.setTimeScale(3);
    tick(original, 3);
    const ObjectAttributeRef saved = makeObjectAttribute("Save");
    ASSERT_TRUE(original.save(saved));
    const std::string savedText = QMCC::saveTreeToText(AttributeRef(saved));

    // Starts from another date and speed, so the equal results below can only come from the load.
    SLDateTime loaded(5, 5, 1942, 12, 0, 0);
    // Through the file form, as a campaign save goes.
    ASSERT_TRUE(loaded.load(ObjectAttributeRef(QMCC::parseText(savedText))));
    // Loading presses the button of the old speed first and then that of the current one, which
    // leaves the right button lit last.
    EXPECT_EQ("43", globalText(*context, "pressed"));
    EXPECT_EQ(original.getGameMinutes(), loaded.getGameMinutes());
    EXPECT_EQ(original.getGameDuration(), loaded.getGameDuration());
    EXPECT_EQ(3, loaded.getScale());
    EXPECT_EQ(4, loaded.getOldScale());

    const ObjectAttributeRef again = makeObjectAttribute("Save");
    ASSERT_TRUE(loaded.save(again));
    EXPECT_EQ(savedText, QMCC::saveTreeToText(AttributeRef(again)));

    // Both clocks must also go on alike, which shows that the loaded speed is in force and not
    // merely stored.
    original.tick();
    loaded.tick();
    EXPECT_EQ(dateAndTime(original), dateAndTime(loaded));
    EXPECT_EQ(original.getGameMinutes(), loaded.getGameMinutes());
}

TEST_F(SLDateTimeTest, speedButtonsThatSetTheSpeedDoNotMoveTheLoadedClock)
{
    // The campaign's buttons set the speed, and a speed change ticks once.
    context->doString("function sl_main_pausebtn() sl_set_time_scale(0) end "
                      "for i = 1, 4 do _G['sl_main_timescalebtn' .. i] = function() sl_set_time_scale(i) end end");
    SLDateTime original(1, 12, 1940, 0, 0, 0);
    original.setTimeScale(3);
    tick(original, 5);
    original.setTimeScale(2);
    tick(original, 4);
    const ObjectAttributeRef saved = makeObjectAttribute("Save");
    ASSERT_TRUE(original.save(saved));
    const std::string savedText = QMCC::saveTreeToText(AttributeRef(saved));

    SLDateTime loaded(5, 5, 1942, 12, 0, 0);
    ASSERT_TRUE(loaded.load(ObjectAttributeRef(QMCC::parseText(savedText))));
    EXPECT_EQ(2, loaded.getScale());
    EXPECT_EQ(3, loaded.getOldScale());
    const ObjectAttributeRef again = makeObjectAttribute("Save");
    ASSERT_TRUE(loaded.save(again));
    // Comparing the whole tree shows that ticks caused by the buttons during the load left no
    // trace in minutes, seconds or speeds.
    EXPECT_EQ(savedText, QMCC::saveTreeToText(AttributeRef(again)));
}

TEST_F(SLDateTimeTest, aLoadedRunningClockPausesAtItsSavedMinute)
{
    struct Case { const char* name; const char* pauseButton; int presses; };
    // The campaign's pause button sets the speed itself; a button that only
    // lights leaves the pause to the calendar.
    const Case cases[] = {
        {"button pauses", "function sl_main_pausebtn() pressed = pressed + 1 sl_set_time_scale(0) end", 1},
        {"button lights only", "function sl_main_pausebtn() pressed = pressed + 1 end", 1},
        {"no button", "sl_main_pausebtn = nil", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->doString(std::string("pressed = 0 ") + c.pauseButton);
        SLDateTime calendar(1, 12, 1940, 0, 0, 0);
        calendar.setTimeScale(4);
        tick(calendar, 3);
        const ObjectAttributeRef saved = makeObjectAttribute("Save");
        ASSERT_TRUE(calendar.save(saved));
        const std::string time = dateAndTime(calendar);

        // Unlike setTimeScale(0), this makes no tick first; at speed 4 such a tick would move the
        // clock by 28.8 minutes.
        calendar.pauseKeepingTime();
        EXPECT_EQ(c.presses, std::atoi(globalText(*context, "pressed").c_str()));
        EXPECT_EQ(0, calendar.getScale());
        EXPECT_EQ(4, calendar.getOldScale());
        EXPECT_EQ(time, dateAndTime(calendar));
        const ObjectAttributeRef again = makeObjectAttribute("Save");
        ASSERT_TRUE(calendar.save(again));
        // Only the time values are compared, because the saved speeds rightly differ after the
        // pause. GameDuration is among them, so the length of the last tick has to survive as
        // well.
        for (const char* key : {"CurrentGameMin", "CurrentSec", "GameDuration", "GameZeroTime"})
            EXPECT_EQ(QMCC::saveTreeToText(saved->findByPath(AttributePath(std::string("DataTime.") + key))),
                      QMCC::saveTreeToText(again->findByPath(AttributePath(std::string("DataTime.") + key))))
                << key;

        // Paused already: a second pause leaves it paused and presses nothing.
        calendar.pauseKeepingTime();
        // setTimeScale(0) would toggle here and bring back speed 4.
        EXPECT_EQ(0, calendar.getScale());
        EXPECT_EQ(c.presses, std::atoi(globalText(*context, "pressed").c_str()));
    }
}

TEST_F(SLDateTimeTest, gameDurationSurvivesSaveAndLoadBitEqual)
{
    SLDateTime original(1, 12, 1940, 0, 0, 0);
    original.setTimeScale(4);
    original.tick();
    const ObjectAttributeRef saved = makeObjectAttribute("Save");
    original.save(saved);
    SLDateTime loaded(1, 12, 1940, 0, 0, 0);
    ASSERT_TRUE(loaded.load(ObjectAttributeRef(QMCC::parseText(QMCC::saveTreeToText(AttributeRef(saved))))));
    // Exact equality on purpose: 28.8 has no finite binary form, so the text must carry enough
    // digits to give back the same double.
    EXPECT_EQ(original.getGameDuration(), loaded.getGameDuration());
    EXPECT_DOUBLE_EQ(28.8, loaded.getGameDuration());
}

TEST_F(SLDateTimeTest, loadRefusesMissingOrBrokenSections)
{
    struct Case { const char* name; const char* child; int type; const char* value; };
    const Case cases[] = {
        {"no section", nullptr, 0, nullptr},
        {"speed 9", "Scale", ATTR_INTEGER, "9"},
        {"minutes past the calendar", "CurrentGameMin", ATTR_FLOAT, "1e300"},
        {"minutes not a number", "CurrentGameMin", ATTR_FLOAT, "nan"},
    };
    context->doString("pressed = '' function sl_main_pausebtn() pressed = pressed .. 'p' end "
                      "function sl_main_timescalebtn1() pressed = pressed .. '1' end");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectAttributeRef parent = makeObjectAttribute("Save");
        if (c.child != nullptr)
        {
            SLDateTime source(1, 12, 1940, 0, 0, 0);
            source.save(parent);
            // Spoils one value in an otherwise complete section, so a refusal can only be due to
            // that value. The case without a child leaves the parent empty instead.
            getChildObject(parent, "DataTime", false)->getChild(c.child)->fromString(c.value);
        }
        SLDateTime calendar(7, 12, 1941, 9, 5, 0);
        // One tick makes the minutes differ from zero, so a load that reset them before failing
        // would be noticed.
        calendar.tick();
        const double minutes = calendar.getGameMinutes();
        EXPECT_FALSE(calendar.load(parent));
        EXPECT_EQ("1941/12/07 09:05", dateAndTime(calendar));
        EXPECT_EQ(minutes, calendar.getGameMinutes());
        EXPECT_EQ(1, calendar.getScale());
        // No button may be pressed either: the section has to be checked before the load acts on
        // it.
        EXPECT_EQ("", globalText(*context, "pressed"));
    }
}

TEST_F(SLDateTimeTest, dateDoesNotFollowTheTimeZone)
{
    // The shifted calendar puts game April 1941 in April 1997, when this
    // zone moved its clocks on the 6th.
    const char* zones[] = {"UTC0", "EST5EDT,M4.1.0,M10.5.0", "NZST-12NZDT,M10.1.0,M3.3.0"};
    std::vector<std::string> runs;
    for (const char* zone : zones)
    {
        SCOPED_TRACE(zone);
        CalendarTimeZone timeZone(zone);
        // Noon on the 5th, so that the run passes through the 6th, when the second zone changes
        // its clocks.
        SLDateTime calendar(5, 4, 1941, 12, 0, 0);
        calendar.setTimeScale(4);
        std::string shown;
        for (int i = 0; i < 100; ++i)
        {
            calendar.tick();
            shown += dateAndTime(calendar) + "\n";
        }
        // 100 ticks of 28.8 minutes are 2880 minutes, exactly two days. The 0.02 added by the
        // speed change is too little to show.
        EXPECT_EQ("1941/04/07 12:00", dateAndTime(calendar));
        runs.push_back(shown);
    }
    // The runs hold the text after each of the 100 ticks, so an hour gained or lost on the way is
    // caught even if the final date agrees.
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}
