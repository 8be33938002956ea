#pragma once

#include <chrono>

struct lua_Debug;
struct lua_State;

// Stops a Lua script that must not go on: one that runs past the time limit
// its caller set (ScriptTimeLimit), and every script while the game is asked
// to close (CloseRequest.h), so that a loop that never returns can neither
// hang the loading screen nor outlive SIGTERM.  A count hook looks every few
// thousand instructions and raises a Lua error naming the script's file and
// line; from then on it looks at every instruction until the cause is gone,
// so a script that catches the error with pcall is stopped all the same.
// One long call into C++ is not interrupted.  One per ScriptContext; main
// thread only.
class ScriptWatch
{
public:
    using Clock = std::chrono::steady_clock;

    explicit ScriptWatch(lua_State* state);
    ~ScriptWatch();
    ScriptWatch(const ScriptWatch&) = delete;
    ScriptWatch& operator=(const ScriptWatch&) = delete;

    // Lua instructions between two looks.
    static constexpr int INSTRUCTIONS_PER_LOOK = 10000;

private:
    friend class ScriptTimeLimit;
    static void hook(lua_State* state, lua_Debug* debug);
    [[noreturn]] static void stop(lua_State* state, const char* reason);

    lua_State* mState;
    bool mLimited = false;
    Clock::time_point mDeadline{};
    double mSeconds = 0.0;   // the limit that set the deadline, for the message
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
