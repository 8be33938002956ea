#pragma once

#include "ObjectAttribute.h"
#include "ScriptGlobalOwner.h"
#include "TextConvert.h"

#include <cstdint>
#include <ctime>
#include <string>

// The campaign's calendar: the game date, the time scale (paused or one of
// four speeds) and the game minutes since the start date.  The module makes
// it when it creates a game and deletes it when it destroys the game; each
// frame it calls `tick`, and the strategic time loop then consumes the
// minutes that tick added (`getGameDuration`).  Registers the calendar's
// script functions in the current script context for its life.  Main thread
// only.
//
// Dates are held as seconds since 1970 of a calendar 56 years ahead of the
// game (same leap years and weekdays) and converted in UTC: the game clock
// never follows the machine's time zone or its daylight saving, so a save
// shows the same date on every machine.
class SLDateTime : public ScriptGlobalOwner
{
public:
    // `month` counts from 1.  Sets theSLDateTime.
    SLDateTime(std::uint8_t day, std::uint8_t month, std::int32_t year, std::uint8_t hour, std::uint8_t minute,
               std::uint8_t second);
    // Clears theSLDateTime when it is this calendar.
    ~SLDateTime();

    // One frame: 0.02 real seconds whatever the frame took.  On the first tick
    // of a day it may show that day's historic message.
    void tick();
    // One frame while the game waits for the player (a question is up): the
    // tick's real seconds count as in a pause, but no game minute passes
    // whatever the speed, and the speed stays as the player set it.
    void tickHeld();
    // Runs one tick at the old speed, then sets the speed; 0 pauses a running
    // calendar and resumes a paused one at its former speed.  A speed outside
    // 0 to 4 stops the clock while `getScale` keeps it: callers in code pass 0
    // to 4 (the script function refuses the rest).
    void setTimeScale(std::int32_t speed);
    // Pauses a running calendar through the pause button's script (which
    // lights the button), then puts back the game time the speed change
    // ticked on: a loaded campaign waits at its saved minute.  When no
    // script pauses it, the calendar pauses itself.  A paused calendar stays
    // as it is.
    void pauseKeepingTime();
    // Moves in steps of five game hours to the first step on that date
    // (month 1 to 12).  A date that does not exist or lies outside the
    // calendar's range is refused: logged, false, nothing changes.
    bool setDate(std::int32_t year, std::int32_t month, std::int32_t day);

    // "1940/12/01": year first.
    StringW getDateText() const;
    // "09:05".
    StringW getTimeText() const;
    std::int32_t getYear() const { return mDate.tm_year + YEAR_OFFSET; }
    std::int32_t getMonth() const { return mDate.tm_mon + 1; }
    std::int32_t getDay() const { return mDate.tm_mday; }
    double getGameMinutes() const { return mClock.currentGameMin; }
    // 0 paused, 1 to 4 the speeds.
    std::int32_t getScale() const { return mClock.scale; }
    std::int32_t getOldScale() const { return mClock.oldScale; }
    // The game minutes the last tick added.
    double getGameDuration() const { return mClock.gameDuration; }
    // 0, 1, 10, 60, 720 for speeds 0 to 4; 0 for any other speed.
    std::int32_t getSpeedFactor() const;

    // The main screen's button script of a speed: "sl_main_timescalebtn1()"
    // to "…4()", "sl_main_pausebtn()" for anything else.
    static std::string getScaleScript(std::int32_t speed);

    // The section "DataTime" of a campaign save.  `load` returns false and
    // changes nothing when the parent has no such section or it holds a
    // clock that cannot run (logged); after a load the speed buttons' scripts
    // run for the old and then the current speed.
    bool save(const ObjectAttributeRef& parent) const;
    bool load(const ObjectAttributeRef& parent);

    // The module's game creation: a calendar at midnight of 1 December 1940
    // unless one exists; the one that exists afterwards.
    static SLDateTime* createForGame();
    // The module's game destruction: deletes the calendar, if any.
    static void destroyForGame();

    // Game year = shifted year (years since 1900) + YEAR_OFFSET.
    static constexpr std::int32_t YEAR_OFFSET = 1844;

private:
    // What a save holds, in its order.
    struct Clock
    {
        bool isInit = false;
        std::int32_t scale = 1;
        std::int32_t oldScale = 0;
        std::int32_t currentTime = 0;     // the start date; only saved
        std::int32_t elapsedTicks = 0;    // only saved
        double frameDuration = 0.0;       // only saved
        double scaleSec = 60.0;           // game seconds per real second
        double currentSec = 0.0;          // real seconds counted by ticks
        double currentGameMin = 0.0;      // game minutes since the start date
        std::int32_t gameZeroTime = 0;    // the start date, the date's origin
        double gameDuration = 0.0;        // game minutes of the last tick

        void exchange(const ObjectAttributeRef& section, bool loading);
        bool canRun() const;
    };

    // Seconds of the shifted calendar after `gameMinutes`, kept in 32 bits.
    std::int64_t calendarSeconds(double gameMinutes) const;
    double findDateStep(std::int64_t dayStart) const;
    void showHistoricMessage() const;
    void runScaleScripts() const;
    static void runScript(const std::string& code);
    // Back to the game time of `before`; the speed stays as it is now.
    void keepTimeOf(const Clock& before);

    void setTimeScaleImpl(std::int32_t speed);
    void setDateImpl(std::int32_t year, std::int32_t month, std::int32_t day);

    Clock mClock;
    std::tm mDate{};   // the current date, recomputed by every tick
};

extern SLDateTime* theSLDateTime;
