/*
 * Turns counted frames into game minutes and those minutes into a date. A tick adds minutes at the
 * current speed to the clock, and mDate is then derived from the start date plus those minutes.
 * Code that changes currentGameMin must also recompute mDate, because the getters read it and the
 * next tick compares it to notice a new day. Changing the speed itself takes a tick, so pausing
 * and loading copy the clock first and put the time back afterwards. Setting speed 0 toggles, so a
 * plain pause has to look at the scale first.
 */
#include "SLDateTime.h"

#include "Log.h"
#include "SLLevelHost.h"
#include "SLOptionSource.h"
#include "ScriptManager.h"
#include "ValueText.h"

#include <cmath>
#include <cstdio>
#include <limits>

// Points to the calendar constructed last. createForGame makes one only while this is null, and
// destroyForGame deletes the one it points to.
SLDateTime* theSLDateTime = nullptr;

namespace
{
// A tick stands for one frame at 50 frames a second, whatever the frame took.
constexpr double TICK_SECONDS = 0.02;
// Game minutes per game second, times the tick's real seconds: 0.02 / 60.
constexpr double TICK_MINUTES_PER_SCALE_SECOND = 0.0003333333333333333;
// The same five hours as SECONDS_PER_DATE_STEP, in minutes: findDateStep counts steps in seconds
// but moves in minutes, so the two must change together.
constexpr double MINUTES_PER_DATE_STEP = 300.0;
constexpr std::int64_t SECONDS_PER_DAY = 86400;
constexpr std::int64_t SECONDS_PER_DATE_STEP = 18000;

// Game seconds per real second. Speed 1 gives 60, which is 0.02 game minutes a tick or one game
// minute per 50 ticks; speed 4 gives 28.8 minutes a tick. Any other speed gives 0, so ticks add no
// game time.
double dateTimeScaleSeconds(std::int32_t scale)
{
    switch (scale)
    {
    case 1: return 60.0;
    case 2: return 600.0;
    case 3: return 3600.0;
    case 4: return 86400.0;
    default: return 0.0;
    }
}

std::tm dateTimeUtcDate(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm date{};
    gmtime_r(&time, &date);
    return date;
}

// Tested in 64 bits before a value is narrowed into the clock's 32-bit fields. The range ends in
// January 2038 of the shifted calendar, which is January 1982 in the game.
bool dateTimeInRange(std::int64_t seconds)
{
    return seconds >= std::numeric_limits<std::int32_t>::min() && seconds <= std::numeric_limits<std::int32_t>::max();
}

// Compares (year, month, day) of two dates; the time of day does not count.
int dateTimeCompareDays(const std::tm& a, const std::tm& b)
{
    if (a.tm_year != b.tm_year)
        return a.tm_year < b.tm_year ? -1 : 1;
    if (a.tm_mon != b.tm_mon)
        return a.tm_mon < b.tm_mon ? -1 : 1;
    if (a.tm_mday != b.tm_mday)
        return a.tm_mday < b.tm_mday ? -1 : 1;
    return 0;
}

// The first second of a game date in the shifted calendar; false for a day
// that does not exist (31 April, month 13, day 0) or that the 32-bit
// calendar does not hold whole.
bool dateTimeDayStart(std::int32_t year, std::int32_t month, std::int32_t day, std::int64_t& dayStart)
{
    // Widened before the subtraction, since a script may pass any 32-bit year and a very low one
    // would overflow. 1940 gives 96, the year 1996 of the shifted calendar.
    const std::int64_t shiftedYear = static_cast<std::int64_t>(year) - SLDateTime::YEAR_OFFSET;
    if (shiftedYear < 0 || shiftedYear > 200 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    std::tm date{};
    date.tm_mday = day;
    date.tm_mon = month - 1;
    date.tm_year = static_cast<int>(shiftedYear);
    dayStart = timegm(&date);
    // timegm moves a day that does not exist into the next month.
    const std::tm normalised = dateTimeUtcDate(dayStart);
    // The year needs no check: only a day past the end of a month moves on, and December has all
    // 31 days. The last second is tested too, so a day the range cuts in two is refused.
    return normalised.tm_mon == month - 1 && normalised.tm_mday == day && dateTimeInRange(dayStart)
           && dateTimeInRange(dayStart + SECONDS_PER_DAY - 1);
}

std::string dateTimeTwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}
}

SLDateTime::SLDateTime(std::uint8_t day, std::uint8_t month, std::int32_t year, std::uint8_t hour,
                       std::uint8_t minute, std::uint8_t second)
{
    theSLDateTime = this;
    std::tm start{};
    start.tm_sec = second;
    start.tm_min = minute;
    start.tm_hour = hour;
    start.tm_mday = day;
    start.tm_mon = month - 1;
    start.tm_year = year - YEAR_OFFSET;
    start.tm_isdst = 0;
    // Unlike setDate, this accepts a day that does not exist: timegm moves it into the next month.
    std::int64_t zero = timegm(&start);
    if (!dateTimeInRange(zero))
    {
        logError("SLDateTime::SLDateTime", "the start year " + formatInt(year) + " lies outside the calendar");
        zero = 0;
    }
    mClock.currentTime = static_cast<std::int32_t>(zero);
    mClock.gameZeroTime = mClock.currentTime;
    // Set here so that the first tick does not take the start day for a new one and show its
    // message.
    mDate = dateTimeUtcDate(zero);

    // Scripts get the Impl versions of the two setters: one refuses speeds outside 0 to 4, the
    // other drops the result of setDate.
    registerGlobalWithHelp("sl_set_time_scale", "sl_set_time_scale ([int] scale)", &SLDateTime::setTimeScaleImpl);
    registerGlobalWithHelp("sl_set_date", "sl_set_date ([int] year, [int] month, [int] day)", &SLDateTime::setDateImpl);
    registerGlobalWithHelp("sl_get_time_scale", "[int] sl_get_time_scale ()", &SLDateTime::getScale);
    registerGlobalWithHelp("sl_get_year", "[int] sl_get_year ()", &SLDateTime::getYear);
    registerGlobalWithHelp("sl_get_month", "[int] sl_get_month ()", &SLDateTime::getMonth);
    registerGlobalWithHelp("sl_get_day", "[int] sl_get_day ()", &SLDateTime::getDay);
    registerGlobalWithHelp("sl_get_game_min", "[float] sl_get_game_min ()", &SLDateTime::getGameMinutes);
}

SLDateTime::~SLDateTime()
{
    if (theSLDateTime == this)
        theSLDateTime = nullptr;
}

SLDateTime* SLDateTime::createForGame()
{
    // The constructor stores the new calendar in theSLDateTime, so the result of new needs no
    // keeping.
    if (theSLDateTime == nullptr)
        new SLDateTime(1, 12, 1940, 0, 0, 0);
    return theSLDateTime;
}

void SLDateTime::destroyForGame()
{
    // Deleting null does nothing, and the destructor clears the pointer, so a second call is
    // harmless.
    delete theSLDateTime;
}

void SLDateTime::tick()
{
    mClock.currentSec += TICK_SECONDS;
    mClock.gameDuration = mClock.scaleSec * TICK_MINUTES_PER_SCALE_SECOND;
    mClock.currentGameMin += mClock.gameDuration;
    // Read before mDate is replaced. Comparing the day of the month is enough, because even speed
    // 4 needs 50 ticks for a day and cannot jump over a whole month.
    const int previousDay = mDate.tm_mday;
    mDate = dateTimeUtcDate(calendarSeconds(mClock.currentGameMin));
    if (mDate.tm_mday != previousDay)
        showHistoricMessage();
}

void SLDateTime::tickHeld()
{
    mClock.currentSec += TICK_SECONDS;
    // Zeroed so that the time loop does not consume the previous tick's minutes again.
    mClock.gameDuration = 0.0;
}

void SLDateTime::showHistoricMessage() const
{
    SLLevelHost* host = SLLevelHost::get();
    if (host->isMissionMode())
        return;
    char year[16];
    std::snprintf(year, sizeof year, "%04d", getYear());
    // Day, month, year: 7 December 1941 looks up "DateMes07121941". Days without such a text pass
    // silently.
    const std::string key = "DateMes" + dateTimeTwoDigits(getDay()) + dateTimeTwoDigits(getMonth()) + year;
    if (!host->hasText(key) || !SLOptionSource::isOptionOn("HistoryMessagesOpt"))
        return;
    host->showHistoricMessage(getDateText() + u": " + host->getTextString(key), host->getLongText(key));
}

std::int64_t SLDateTime::calendarSeconds(double gameMinutes) const
{
    // A loaded or far-moved clock must still give a date the 32-bit calendar holds.
    double seconds = static_cast<double>(mClock.gameZeroTime) + gameMinutes * 60.0;
    // Must come before the clamp: fmax ignores a NaN and would return the earliest date instead of
    // the start date.
    if (std::isnan(seconds))
        seconds = mClock.gameZeroTime;
    seconds = std::fmax(seconds, static_cast<double>(std::numeric_limits<std::int32_t>::min()));
    seconds = std::fmin(seconds, static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    // Converted only after the clamp, as converting a double too large for the integer type is
    // undefined.
    return static_cast<std::int64_t>(seconds);
}

void SLDateTime::setTimeScale(std::int32_t speed)
{
    // Books this frame at the old speed before scaleSec changes. It can also show a historic
    // message, and it moves the clock even if the speed stays the same.
    tick();
    // Only 0 on a paused calendar takes the other branch. From speed 3, a first 0 stores oldScale
    // 3 and pauses; a second 0 brings back 3.
    if (mClock.scale != 0 || speed != 0)
    {
        mClock.oldScale = mClock.scale;
        mClock.scale = speed;
    }
    else
        mClock.scale = mClock.oldScale;
    mClock.scaleSec = dateTimeScaleSeconds(mClock.scale);
}

void SLDateTime::pauseKeepingTime()
{
    // Asking a paused calendar for 0 would resume it. The same holds after the script, so the
    // direct call below is made only if the calendar still runs.
    if (mClock.scale == 0)
        return;
    const Clock before = mClock;
    runScript(getScaleScript(0));
    if (mClock.scale != 0)
        setTimeScale(0);
    keepTimeOf(before);
}

void SLDateTime::keepTimeOf(const Clock& before)
{
    // scale, oldScale and scaleSec are left out on purpose, or the pause just made would be
    // undone.
    mClock.currentSec = before.currentSec;
    mClock.currentGameMin = before.currentGameMin;
    mClock.gameDuration = before.gameDuration;
    mDate = dateTimeUtcDate(calendarSeconds(mClock.currentGameMin));
}

void SLDateTime::setTimeScaleImpl(std::int32_t speed)
{
    if (speed < 0 || speed > 4)
    {
        logWarning("SLDateTime::setTimeScaleImpl", "speed " + formatInt(speed) + " is not 0 to 4: refused");
        return;
    }
    setTimeScale(speed);
}

bool SLDateTime::setDate(std::int32_t year, std::int32_t month, std::int32_t day)
{
    std::int64_t dayStart = 0;
    if (!dateTimeDayStart(year, month, day, dayStart))
    {
        logWarning("SLDateTime::setDate", "the date " + formatInt(year) + "/" + formatInt(month) + "/" + formatInt(day)
                                              + " does not exist in the calendar: refused");
        return false;
    }
    // Already on that day: the time of day stays as it is.
    if (dateTimeCompareDays(mDate, dateTimeUtcDate(dayStart)) == 0)
        return true;
    mClock.currentGameMin = findDateStep(dayStart);
    // Updating mDate here means the next tick sees no change of day, so a jump to a date does not
    // show that date's historic message.
    mDate = dateTimeUtcDate(calendarSeconds(mClock.currentGameMin));
    return true;
}

// Works in both directions and keeps to five-hour steps from the current minute, so the result is
// seldom midnight. From 1 December 00:00 to 3 December the distance is 172800 seconds, or 9 whole
// steps; the search starts at step 8 and stops at step 10, which is 02:00 on the 3rd. A step is
// shorter than a day, so it cannot jump over the target.
double SLDateTime::findDateStep(std::int64_t dayStart) const
{
    // The first five-hour step from the current minute that falls on the day.
    // Counting the steps up to just before it first spares a date conversion
    // per step over decades.
    const double from = mClock.currentGameMin;
    const std::int64_t now = calendarSeconds(from);
    const std::int64_t dayEnd = dayStart + SECONDS_PER_DAY - 1;
    const bool forward = now <= dayEnd;
    const std::int64_t distance = forward ? dayStart - now : now - dayEnd;
    const std::int64_t skipped = distance > 0 ? distance / SECONDS_PER_DATE_STEP - 1 : 0;
    const double direction = forward ? MINUTES_PER_DATE_STEP : -MINUTES_PER_DATE_STEP;
    // With less than one whole step to go, skipped is -1 and the search starts at the current
    // minute.
    for (std::int64_t step = skipped < 0 ? 0 : skipped; step <= skipped + 8; ++step)
    {
        const double minute = from + direction * static_cast<double>(step);
        const std::int64_t seconds = calendarSeconds(minute);
        if (seconds >= dayStart && seconds <= dayEnd)
            return minute;
    }
    return from;
}

void SLDateTime::setDateImpl(std::int32_t year, std::int32_t month, std::int32_t day)
{
    setDate(year, month, day);
}

StringW SLDateTime::getDateText() const
{
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", getYear(), getMonth(), getDay());
    return utf8ToUtf16(text);
}

StringW SLDateTime::getTimeText() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", mDate.tm_hour, mDate.tm_min);
    return utf8ToUtf16(text);
}

std::int32_t SLDateTime::getSpeedFactor() const
{
    static const std::int32_t factors[] = {0, 1, 10, 60, 720};
    // setTimeScale stores any number it is given, so the index is checked here.
    return mClock.scale >= 0 && mClock.scale <= 4 ? factors[mClock.scale] : 0;
}

std::string SLDateTime::getScaleScript(std::int32_t speed)
{
    if (speed >= 1 && speed <= 4)
        return "sl_main_timescalebtn" + formatInt(speed) + "()";
    return "sl_main_pausebtn()";
}

// One routine for both directions keeps the names and types of saving and loading the same.
void SLDateTime::Clock::exchange(const ObjectAttributeRef& section, bool loading)
{
    exchangeChildValue<BooleanAttribute>(section, "IsInit", isInit, loading);
    exchangeChildValue<IntegerAttribute>(section, "Scale", scale, loading);
    exchangeChildValue<IntegerAttribute>(section, "OldScale", oldScale, loading);
    exchangeChildValue<IntegerAttribute>(section, "CurrentTime", currentTime, loading);
    exchangeChildValue<IntegerAttribute>(section, "ElapsedTicks", elapsedTicks, loading);
    exchangeChildValue<FloatAttribute>(section, "FrameDuration", frameDuration, loading);
    exchangeChildValue<FloatAttribute>(section, "ScaleSec", scaleSec, loading);
    exchangeChildValue<FloatAttribute>(section, "CurrentSec", currentSec, loading);
    exchangeChildValue<FloatAttribute>(section, "CurrentGameMin", currentGameMin, loading);
    exchangeChildValue<IntegerAttribute>(section, "GameZeroTime", gameZeroTime, loading);
    exchangeChildValue<FloatAttribute>(section, "GameDuration", gameDuration, loading);
}

// Checked on the loaded values before they replace the clock. The bounds on the seconds also keep
// calendarSeconds from clamping, which would show a date that does not match the minutes.
bool SLDateTime::Clock::canRun() const
{
    const double seconds = static_cast<double>(gameZeroTime) + currentGameMin * 60.0;
    return scale >= 0 && scale <= 4 && oldScale >= 0 && oldScale <= 4 && std::isfinite(scaleSec) && scaleSec >= 0.0
           && std::isfinite(currentSec) && std::isfinite(gameDuration) && std::isfinite(seconds)
           && seconds >= std::numeric_limits<std::int32_t>::min() && seconds <= std::numeric_limits<std::int32_t>::max();
}

bool SLDateTime::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
        return false;
    const ObjectAttributeRef section = makeObjectAttribute("DataTime");
    // A copy, because exchange also loads and so needs fields it can write.
    Clock clock = mClock;
    clock.exchange(section, false);
    // Takes out an earlier section first, so that saving into the same parent again replaces it.
    parent->removeChild("DataTime");
    return parent->addChild(section);
}

bool SLDateTime::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section = getChildObject(parent, "DataTime", false);
    if (!section)
        return false;
    // Loaded into a copy, so a refused section leaves the running clock untouched.
    Clock clock = mClock;
    clock.exchange(section, true);
    if (!clock.canRun())
    {
        logError("SLDateTime::load", "\"DataTime\" holds a speed or a game minute the calendar cannot run: not loaded");
        return false;
    }
    mClock = clock;
    // Recomputed now rather than by the next tick, which would take the loaded
    // day for a new one and show its historic message again.
    mDate = dateTimeUtcDate(calendarSeconds(mClock.currentGameMin));
    runScaleScripts();
    // The scripts only light the speed buttons; the ticks their speed
    // changes take must not move the loaded clock, or a loaded campaign
    // would not go on as the saved one.
    mClock = clock;
    mDate = dateTimeUtcDate(calendarSeconds(mClock.currentGameMin));
    return true;
}

// The current speed comes last, so its script has the final say over the buttons.
void SLDateTime::runScaleScripts() const
{
    runScript(getScaleScript(mClock.oldScale));
    runScript(getScaleScript(mClock.scale));
}

void SLDateTime::runScript(const std::string& code)
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    // Without a script manager nothing runs; pauseKeepingTime then finds the calendar still
    // running and pauses it itself.
    if (scripts != nullptr)
        scripts->getCurrentContext()->doString(code);
}
