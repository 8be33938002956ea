/*
 * Checks that a context's watch stops scripts that run past a time limit or into a close request,
 * and leaves the others alone. Limits come from a scoped ScriptTimeLimit or from a run limit set
 * on the watch. Endless loops show that stopping works and where the error points; a long loop
 * that ends and then sets `finished` shows that nothing was stopped. Several tests run that loop
 * in the same context after a stop, to prove that the context still works.
 */
#include "ScriptWatch.h"

#include "CloseRequest.h"
#include "ScriptContext.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <functional>

namespace
{
// The message below spells out this number, so the two must change together.
const double SHORT_LIMIT = 0.2;
const char* const OVER_LIMIT = "stopped: the script ran longer than its limit of 0.2 seconds";
const char* const CLOSING = "stopped: the game is closing";

// Enough instructions to pass several of the watch's looks, and to take a
// while, yet it ends.
const char* const LONG_BUT_FINITE = "local n = 0 for i = 1, 300000 do n = n + i end finished = n";

}

TEST(ScriptWatch, scriptsThatNeverEndAreStoppedAtTheLimitWithTheirFileAndLine)
{
    struct Case { const char* name; const char* text; const char* where; };
    const Case cases[] = {
        {"spin.lua", "\nwhile true do end", "res://spin.lua:2: "},
        {"repeat.lua", "repeat local x = 1 until false", "res://repeat.lua:1: "},
        {"count.lua", "for i = 1, math.huge do end", "res://count.lua:1: "},
        // Catching the error does not save the loop: the watch raises it
        // again at each look once the limit has passed.
        {"catches.lua", "while true do\npcall(function() while true do end end)\nend", "res://catches.lua:"},
        // The wrapper puts the caller's position in front.
        {"coroutine.lua", "coroutine.wrap(function()\nwhile true do end\nend)()", "res://coroutine.lua:"},
        {"nested.lua", "while true do pcall(function()\nwhile true do pcall(function() while true do end end) end\nend) end",
         "res://nested.lua:"},
        {"called.lua", "function spin() while true do end end\nspin()", "res://called.lua:1: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptTestEnvironment env;
        env.provider.resources[c.name] = c.text;
        ScriptContext context("Default");
        captureAlerts(context);
        {
            // The inner block ends the limit before the finite loop runs further down.
            const ScriptTimeLimit limit(context.getWatch(), SHORT_LIMIT);
            EXPECT_EQ(LUA_ERRRUN, context.execScript(std::string("res://") + c.name));
        }
        // Position 0 means the message starts with the place. The reason is searched for anywhere,
        // as more text may stand between them.
        EXPECT_EQ(0u, context.getLastError().find(c.where)) << context.getLastError();
        EXPECT_NE(std::string::npos, context.getLastError().find(OVER_LIMIT)) << context.getLastError();
        // The state goes on working, without a limit now.
        EXPECT_EQ(0, context.doString(LONG_BUT_FINITE));
        // `finished` is set by the chunk's last statement, so a number here means the loop ran to
        // its end.
        EXPECT_TRUE(context.getGlobal("finished").isNumber());
    }
}

TEST(ScriptWatch, aLimitStopsNothingThatEndsInTimeAndEndsWithItsScope)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    {
        const ScriptTimeLimit limit(context.getWatch(), 60.0);
        EXPECT_EQ(0, context.doString(LONG_BUT_FINITE));
    }
    EXPECT_TRUE(context.getGlobal("finished").isNumber());
    // A limit that passed while nothing ran stops nothing once it is gone.
    {
        const ScriptTimeLimit limit(context.getWatch(), 1e-9);
    }
    // Clears the value left by the first run, which would otherwise satisfy the last check by
    // itself.
    context.removeGlobal("finished");
    EXPECT_EQ(0, context.doString(LONG_BUT_FINITE));
    EXPECT_TRUE(context.getGlobal("finished").isNumber());
}

TEST(ScriptWatch, limitsThatSetNoneOrNestKeepTheEarliestDeadline)
{
    // An expired limit: the first look stops whatever runs.
    const double PASSED = 1e-9;
    struct Case { const char* what; double outer; double inner; bool stopped; };
    // With 1e-9 outside and 3600 inside, the outer deadline has passed by the first look, so the
    // script is stopped although the inner limit has an hour left. The last four rows have an
    // inner limit of 0, which sets none, so the outer value alone decides: taken as a deadline,
    // zero or a negative number would stop the loop at once.
    const Case cases[] = {
        {"a longer inner limit does not extend the outer", PASSED, 3600.0, true},
        {"a shorter inner limit applies", 3600.0, PASSED, true},
        {"two long limits stop nothing that ends", 3600.0, 3600.0, false},
        {"zero sets none", 0.0, 0.0, false},
        {"a negative limit sets none", -1.0, 0.0, false},
        {"not a number sets none", std::nan(""), 0.0, false},
        {"beyond a year sets none", 1e300, 0.0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptTestEnvironment env;
        ScriptContext context("Default");
        captureAlerts(context);
        // The outer limit is made first and destroyed last, as nested scopes would do it.
        const ScriptTimeLimit outer(context.getWatch(), c.outer);
        const ScriptTimeLimit inner(context.getWatch(), c.inner);
        EXPECT_EQ(c.stopped ? LUA_ERRRUN : 0, context.doString(LONG_BUT_FINITE)) << context.getLastError();
    }
}

TEST(ScriptWatch, aCloseRequestStopsEveryScriptUntilItIsTaken)
{
    ClearedCloseRequest cleared;
    ScriptTestEnvironment env;
    env.provider.resources["spin.lua"] = "while true do end";
    ScriptContext context("Default");
    captureAlerts(context);
    // Made before the script starts, so a request that is already waiting must stop it too.
    requestClose();
    // No limit is set: the request alone stops the loop.
    EXPECT_EQ(LUA_ERRRUN, context.execScript("res://spin.lua"));
    // Compares the whole message: place and reason with nothing between or after.
    EXPECT_EQ(std::string("res://spin.lua:1: ") + CLOSING, context.getLastError());
    // Taking the request also ends it, which is why the same context can run the next chunk to its
    // end.
    EXPECT_TRUE(takeCloseRequest());
    EXPECT_EQ(0, context.doString(LONG_BUT_FINITE));
    EXPECT_TRUE(context.getGlobal("finished").isNumber());
}

TEST(ScriptWatch, eachContextHasItsOwnWatch)
{
    ScriptTestEnvironment env;
    ScriptContext limited("Limited");
    ScriptContext free("Free");
    const ScriptTimeLimit limit(limited.getWatch(), 1e-9);
    // Runs while the other context's limit has already passed, so a deadline shared between
    // contexts would stop it.
    EXPECT_EQ(0, free.doString(LONG_BUT_FINITE));
    EXPECT_EQ(LUA_ERRRUN, limited.doString(LONG_BUT_FINITE));
}

TEST(ScriptWatch, everyWayOfRunningAScriptIsLimitedByTheRunLimit)
{
    using Run = std::function<int(ScriptContext&)>;
    struct Case { const char* what; Run run; const char* where; };
    // Each row starts an endless loop by another entry point. Lua names a chunk given as text
    // after the text itself, as [string "..."], so the first row has no file to expect. The place
    // may stand anywhere in the message, which lets the nested run carry "require: " before it.
    const Case cases[] = {
        {"a chunk of text", [](ScriptContext& c) { return c.doString("while true do end"); }, "[string"},
        {"a script file", [](ScriptContext& c) { return c.execScript("res://spin.lua"); }, "res://spin.lua:1: "},
        {"a function", [](ScriptContext& c) { return c.callFunction(c.getGlobal("spin")); }, "res://spin.lua:1: "},
        {"a function's result",
         [](ScriptContext& c) {
             LuaObject result;
             return c.callFunctionForResult(result, c.getGlobal("spin"));
         },
         "res://spin.lua:1: "},
        {"a hook", [](ScriptContext& c) { return c.callHook("spin", 1); }, "res://spin.lua:1: "},
        // A script that a script runs is stopped as well.
        {"a nested run", [](ScriptContext& c) { return c.doString("require('res://spin.lua')"); },
         "require: res://spin.lua:1: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptTestEnvironment env;
        // Defines spin on its first run, and spins on every later one.
        env.provider.resources["spin.lua"] =
            "function spin() while true do end end\nif not defined then defined = true else spin() end";
        ScriptContext context("Default");
        // Runs before the limit is set. It leaves behind the global `spin` for the function and
        // hook rows, and `defined`, which makes the file and nested rows loop.
        ASSERT_EQ(0, context.execScript("res://spin.lua"));
        captureAlerts(context);
        // Set once on the watch with no scope object: it covers the run below and then the finite
        // one, each with its own time.
        context.getWatch()->setRunLimit(SHORT_LIMIT);
        EXPECT_EQ(LUA_ERRRUN, c.run(context));
        EXPECT_NE(std::string::npos, context.getLastError().find(c.where)) << context.getLastError();
        EXPECT_NE(std::string::npos, context.getLastError().find(OVER_LIMIT)) << context.getLastError();
        // Each run has its own: the next one that ends in time is not stopped.
        EXPECT_EQ(0, context.doString(LONG_BUT_FINITE));
    }
}
