#include "ScriptWatch.h"

#include "CloseRequest.h"
#include "ScriptMemory.h"

#include <lua.hpp>

#include <cstdio>

namespace
{
// The registry key of the state's watch (its address is the key).
const char gWatchKey = 0;

ScriptWatch* watchOf(lua_State* state)
{
    lua_pushlightuserdata(state, const_cast<char*>(&gWatchKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    auto* watch = static_cast<ScriptWatch*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return watch;
}

// Room for the longest reason with its number.
const int STOP_REASON_SIZE = 128;

// A year: longer limits are none, and the clock's arithmetic stays in range.
const double LONGEST_LIMIT_SECONDS = 365.0 * 24 * 3600;
}

ScriptWatch::ScriptWatch() = default;

ScriptWatch::~ScriptWatch()
{
    detach();
}

void ScriptWatch::attach(lua_State* state)
{
    detach();
    mState = state;
    lua_pushlightuserdata(state, const_cast<char*>(&gWatchKey));
    lua_pushlightuserdata(state, this);
    lua_rawset(state, LUA_REGISTRYINDEX);
    // Coroutines made later inherit the hook from the state that makes them.
    lua_sethook(state, &ScriptWatch::hook, LUA_MASKCOUNT, INSTRUCTIONS_PER_LOOK);
}

void ScriptWatch::detach()
{
    if (mState == nullptr)
        return;
    lua_sethook(mState, nullptr, 0, 0);
    lua_pushlightuserdata(mState, const_cast<char*>(&gWatchKey));
    lua_pushnil(mState);
    lua_rawset(mState, LUA_REGISTRYINDEX);
    mState = nullptr;
}

bool ScriptWatch::mustStop(lua_State* state, char* reason, int size)
{
    if (isCloseRequested())
    {
        std::snprintf(reason, size, "stopped: the game is closing");
        return true;
    }
    const ScriptWatch* watch = watchOf(state);
    if (watch == nullptr)
        return false;
    if (watch->mMemory.wasRefused())
    {
        std::snprintf(reason, size, "stopped: the script went over its memory budget of %g MB",
                      watch->mMemory.getBudgetMegabytes());
        return true;
    }
    if (watch->mLimited && Clock::now() > watch->mDeadline)
    {
        std::snprintf(reason, size, "stopped: the script ran longer than its limit of %g seconds", watch->mSeconds);
        return true;
    }
    return false;
}

void ScriptWatch::hook(lua_State* state, lua_Debug*)
{
    // No C++ object may be alive here: lua_error leaves by longjmp.
    char reason[STOP_REASON_SIZE];
    if (!mustStop(state, reason, sizeof reason))
    {
        if (lua_gethookcount(state) != INSTRUCTIONS_PER_LOOK)
            lua_sethook(state, &ScriptWatch::hook, LUA_MASKCOUNT, INSTRUCTIONS_PER_LOOK);
        return;
    }
    stop(state, reason);
}

void ScriptWatch::look(lua_State* state)
{
    char reason[STOP_REASON_SIZE];
    if (mustStop(state, reason, sizeof reason))
        stop(state, reason);
}

void ScriptWatch::stop(lua_State* state, const char* reason)
{
    // From here on every instruction is looked at: a script that catches the
    // error runs on only to its next instruction outside the catching call,
    // wherever the count would otherwise fall.
    if (lua_gethook(state) == &ScriptWatch::hook && lua_gethookcount(state) != 1)
        lua_sethook(state, &ScriptWatch::hook, LUA_MASKCOUNT, 1);
    // The message needs memory even when the budget is spent.
    ScriptMemory* memory = ScriptMemory::of(state);
    const bool refusable = memory != nullptr && memory->setRefusable(false);
    // Inside a hook the running Lua function is level 0; inside a library
    // function it is the first caller with a line.  Its file and line are
    // where the script spent its time.
    lua_Debug where;
    bool found = false;
    for (int level = 0; !found && lua_getstack(state, level, &where) != 0; ++level)
        found = lua_getinfo(state, "Sl", &where) != 0 && where.currentline > 0;
    if (found)
        lua_pushfstring(state, "%s:%d: %s", where.short_src, where.currentline, reason);
    else
        lua_pushstring(state, reason);
    if (memory != nullptr)
        memory->setRefusable(refusable);
    lua_error(state);
    // lua_error does not return; the attribute needs the compiler to know.
    __builtin_unreachable();
}

ScriptTimeLimit::ScriptTimeLimit(ScriptWatch* watch, double seconds)
    : mWatch(seconds > 0.0 && seconds < LONGEST_LIMIT_SECONDS ? watch : nullptr)
{
    if (mWatch == nullptr)
        return;
    mWasLimited = mWatch->mLimited;
    mPreviousDeadline = mWatch->mDeadline;
    mPreviousSeconds = mWatch->mSeconds;
    const auto deadline =
        ScriptWatch::Clock::now() +
        std::chrono::duration_cast<ScriptWatch::Clock::duration>(std::chrono::duration<double>(seconds));
    if (mWasLimited && mPreviousDeadline <= deadline)
        return;
    mWatch->mLimited = true;
    mWatch->mDeadline = deadline;
    mWatch->mSeconds = seconds;
}

ScriptTimeLimit::~ScriptTimeLimit()
{
    if (mWatch == nullptr)
        return;
    mWatch->mLimited = mWasLimited;
    mWatch->mDeadline = mPreviousDeadline;
    mWatch->mSeconds = mPreviousSeconds;
}

ScriptRun::ScriptRun(ScriptWatch& watch)
    : mWatch(watch), mLimit(&watch, watch.getRunLimit()), mWasRefusable(watch.mMemory.setRefusable(true))
{
    ++mWatch.mRunDepth;
}

ScriptRun::~ScriptRun()
{
    mWatch.mMemory.setRefusable(mWasRefusable);
    if (--mWatch.mRunDepth == 0 && mWatch.mMemory.wasRefused())
    {
        mWatch.mMemory.clearRefused();
        if (mWatch.mState != nullptr)
            lua_gc(mWatch.mState, LUA_GCCOLLECT, 0);
    }
}
