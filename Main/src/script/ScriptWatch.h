#pragma once

#include "ScriptMemory.h"

#include <chrono>

struct lua_Debug;
struct lua_State;

// Stops a Lua script that must not go on: one that runs past the time limit
// its caller set (ScriptTimeLimit) or the limit every run gets (setRunLimit),
// one whose allocation the state's memory budget refused, and every script
// while the game is asked to close (CloseRequest.h), so that a loop that never
// returns can neither hang the game nor outlive SIGTERM.  A count hook looks
// every few thousand instructions and raises a Lua error naming the script's
// file and line; from then on it looks at every instruction until the cause is
// gone, so a script that catches the error with pcall is stopped all the same.
// Library functions that can work long inside one call (the string patterns
// and builders) look through `look`; other C++ calls are not interrupted.
// It owns the state's allocator (ScriptMemory), so it is made before the
// state, attached to it, and destroyed after the state is closed.  One per
// ScriptContext; main thread only.
class ScriptWatch
{
public:
    using Clock = std::chrono::steady_clock;

    // Watches nothing until attached to a state, which is best made with
    // the watch's allocator (getMemory): the budget holds only there.
    ScriptWatch();
    ~ScriptWatch();
    ScriptWatch(const ScriptWatch&) = delete;
    ScriptWatch& operator=(const ScriptWatch&) = delete;

    // Starts and stops watching the state; detach before the state is closed.
    void attach(lua_State* state);
    void detach();
    ScriptMemory& getMemory() { return mMemory; }

    // Lua instructions between two looks.
    static constexpr int INSTRUCTIONS_PER_LOOK = 10000;

    // Seconds each run of a script of the state may take (ScriptRun, which
    // the context makes around each run); 0 or less, none.
    void setRunLimit(double seconds) { mRunLimit = seconds; }
    double getRunLimit() const { return mRunLimit; }

    // For a library function working inside one call: raises the Lua error
    // that stops the script when it must stop, else returns.  The caller's
    // frames down to Lua may hold no C++ object with a destructor, since the
    // error leaves by longjmp.  States without a watch stop only for a close.
    static void look(lua_State* state);

private:
    friend class ScriptTimeLimit;
    static void hook(lua_State* state, lua_Debug* debug);
    // Writes why the state's script must stop into `reason`; false when it may go on.
    static bool mustStop(lua_State* state, char* reason, int size);
    [[noreturn]] static void stop(lua_State* state, const char* reason);

    friend class ScriptRun;
    ScriptMemory mMemory;
    lua_State* mState = nullptr;
    int mRunDepth = 0;
    bool mLimited = false;
    Clock::time_point mDeadline{};
    double mSeconds = 0.0;   // the limit that set the deadline, for the message
    double mRunLimit = 0.0;
};

// The limit for the scripts run while it exists.  Limits nest: an inner one
// cannot extend an outer one's deadline.  Seconds of 0 or less, or a null
// watch, set none.
class ScriptTimeLimit
{
public:
    ScriptTimeLimit(ScriptWatch* watch, double seconds);
    ~ScriptTimeLimit();
    ScriptTimeLimit(const ScriptTimeLimit&) = delete;
    ScriptTimeLimit& operator=(const ScriptTimeLimit&) = delete;

private:
    ScriptWatch* mWatch;
    bool mWasLimited = false;
    ScriptWatch::Clock::time_point mPreviousDeadline{};
    double mPreviousSeconds = 0.0;
};

// One run of a script of a watched state: the watch's run limit (an outer
// limit keeps its earlier deadline) and the memory budget, which only the
// running script's own allocations meet.  When the outermost run ends, a
// budget that was spent is forgotten and the garbage collected, so that the
// next script starts afresh.  Made by the context around each lua_pcall.
class ScriptRun
{
public:
    explicit ScriptRun(ScriptWatch& watch);
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

private:
    ScriptWatch& mWatch;
    const ScriptTimeLimit mLimit;
    const bool mWasRefusable;
};
