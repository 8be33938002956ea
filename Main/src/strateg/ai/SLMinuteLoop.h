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

    // One frame: nothing while the calendar is paused.  A pause that arises
    // during a minute cuts it short at the next look: the minute counts, but
    // its later steps and the account's decrement are skipped.
    void run(const SLGameClock& clock, SLMinuteWork& work);

    double getAccount() const { return mAccount; }
    void setAccount(double minutes) { mAccount = minutes; }
    std::uint32_t getCount() const { return mCount; }
    void setCount(std::uint32_t count) { mCount = count; }

private:
    double mAccount = 0.0;
    std::uint32_t mCount = 0;
};
