#pragma once

#include <cstdint>

// What the minute loop reads of the calendar: its speed (0 paused) and the
// game minutes its last tick granted.
class SLGameClock
{
public:
    virtual ~SLGameClock() = default;
    virtual std::int32_t getScale() const = 0;
    virtual double getGameDuration() const = 0;
};

// The steps of one strategic minute, in the order the loop runs them; the
// loop looks at the calendar between them, since any step may pause it.  A
// step that the campaign has no manager for does nothing.
class SLMinuteWork
{
public:
    virtual ~SLMinuteWork() = default;
    // Every player in id order, each followed by the put-off formation
    // removals.
    virtual void runPlayers() = 0;
    virtual void runBattles() {}
    // The weather and the map's markers.
    virtual void runWorld() {}
    // Every 1440th minute: the end-of-war check, then the government tasks.
    virtual void runDay() {}
    // After every frame in which the calendar ran, whatever the minutes did.
    virtual void afterFrame() {}
};

// Turns the calendar's game time into whole strategic minutes.  The account
// keeps what was granted and not yet run; each frame works off about half of
// it, so a high speed's minutes spread over the frames.  The counter numbers
// the minutes run since the campaign began: every cadence of the strategic
// level reads it, and a loaded campaign goes on from the saved values.  Main
// thread only.
class SLMinuteLoop
{
public:
    static constexpr std::uint32_t MINUTES_PER_DAY = 1440;
    // The step a minute cut short by a pause goes on with.
    static constexpr std::uint8_t STEP_PLAYERS = 0;   // no minute open
    static constexpr std::uint8_t STEP_BATTLES = 1;
    static constexpr std::uint8_t STEP_WORLD = 2;   // then the day's step

    // One frame: nothing while the calendar is paused.  A pause that arises
    // during a minute (a battle, a message box) stops it at the next look;
    // the first frame the calendar runs again finishes that minute before it
    // begins another, so no minute loses a step and no day its end check or
    // its countdown.  The minute leaves the account once it is whole.
    void run(const SLGameClock& clock, SLMinuteWork& work);

    double getAccount() const { return mAccount; }
    void setAccount(double minutes) { mAccount = minutes; }
    std::uint32_t getCount() const { return mCount; }
    void setCount(std::uint32_t count) { mCount = count; }
    // STEP_PLAYERS unless a pause holds a minute open, which a save keeps.
    std::uint8_t getNextStep() const { return mNextStep; }
    // False, changing nothing, for a step the loop has not.
    bool setNextStep(std::uint8_t step);

private:
    // The open minute's steps from `mNextStep` on; false when a pause stops
    // it before its end.
    bool runSteps(const SLGameClock& clock, SLMinuteWork& work);

    double mAccount = 0.0;
    std::uint32_t mCount = 0;
    std::uint8_t mNextStep = STEP_PLAYERS;
};
