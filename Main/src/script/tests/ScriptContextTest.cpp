#include "ScriptContext.h"

#include "ScriptTestSupport.h"

#include "OgreResourceProvider.h"
#include "QMArchive.h"
#include "QMArchiveWriter.h"

#include <OgreArchiveManager.h>
#include <OgreExt/Exception.h>
#include <OgreExt/ResourceLookup.h>
#include <OgreLogManager.h>
#include <OgreRoot.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <stdexcept>

namespace
{
// Start of the log lines that the resource tests compare in full.
const std::string WARNING = "WARNING: In function ";

// A long text: a leaked std::string of it shows under the leak checker.
const std::string LONG_TEXT(200, 'x');

// Puts the length of its argument into the message, so the caught text also proves that the
// argument arrived whole.
void throwWithText(const std::string& text)
{
    throw std::runtime_error("engine failure with " + std::to_string(text.size()) + " characters");
}

// ScriptError is the exception that stays inside Lua, in contrast to the runtime_error above.
void throwScriptError(const std::string&)
{
    throw ScriptError("wrong argument");
}

// The number, the description and the source given here are looked for separately later: the
// number by the C++ caller, the other two in the alert.
void throwUnitEngineError(const std::string&)
{
    QM_THROW(4, "no such unit", "TLUnitManager::create");
}
}

TEST(ScriptContext, typeTableHoldsTheAttributeTypeCodes)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    const struct { const char* name; int code; } cases[] = {
        {"binary", 0}, {"boolean", 1}, {"widestring", 2}, {"integer", 3}, {"float", 4}, {"string", 5}, {"object", 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LuaObject entry = context.getGlobal("TYPEID").getField(c.name);
        // Checked before the value, so that a missing entry cannot be taken for code 0 of
        // "binary".
        ASSERT_TRUE(entry.isNumber());
        EXPECT_EQ(c.code, entry.getNumber());
    }
}

TEST(ScriptContext, doStringReturnsLuaStatus)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    // Covers success, a chunk that does not compile, an error raised on purpose and one raised by
    // Lua itself when it indexes nil.
    const struct { const char* code; int status; } cases[] = {
        {"x = 1", 0}, {"x = ", LUA_ERRSYNTAX}, {"error('boom')", LUA_ERRRUN}, {"local t = nil; t.x = 1", LUA_ERRRUN}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.status, context.doString(c.code));
    }
    // Still the 1 of the first case: "x = " never compiled, so nothing of it ran.
    EXPECT_EQ(1, context.getGlobal("x").getNumber());
}

TEST(ScriptContext, failedChunkIsReportedThroughAlert)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    EXPECT_EQ(LUA_ERRRUN, context.doString("error('boom')"));
    // Searches for a part because Lua puts the chunk name and line before the text.
    EXPECT_NE(std::string::npos, globalText(context, "alerts").find("boom"));
    // The state goes on working after the failure.
    EXPECT_EQ(0, context.doString("y = 2"));
}

TEST(ScriptContext, defaultAlertWritesToStandardErrorAndTheLog)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    // No captureAlerts here, so the context's own alert runs. Capturing has to start before the
    // failing chunk and ends with GetCapturedStderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LUA_ERRRUN, context.doString("error('boom')"));
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, stderrText.find("boom"));
    EXPECT_TRUE(env.log.contains("boom"));
}

TEST(ScriptContext, alertThatIsNoFunctionFallsBackToStandardError)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    // Scripts can overwrite _ALERT. With a number there the report cannot be called, and the
    // message must not get lost.
    context.doString("_ALERT = 5");
    testing::internal::CaptureStderr();
    EXPECT_EQ(LUA_ERRRUN, context.doString("error('plain')"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("plain"));
}

TEST(ScriptContext, execScriptRunsAFile)
{
    ScriptTestEnvironment env;
    env.writeFile("a.lua", "ran = 7");
    ScriptContext context("Default");
    // Starts as the opposite of the expected answer, so the check fails if execScript leaves it
    // alone.
    bool found = false;
    EXPECT_EQ(0, context.execScript(env.path("a.lua"), &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(7, context.getGlobal("ran").getNumber());
}

TEST(ScriptContext, execScriptOfAMissingFileGivesTheFileErrorStatus)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    bool found = true;
    // A missing file is an error with its own status, while a missing resource returns 0.
    EXPECT_EQ(LUA_ERRFILE, context.execScript(env.path("none.lua"), &found));
    EXPECT_FALSE(found);
}

TEST(ScriptContext, execScriptRunsAResource)
{
    ScriptTestEnvironment env;
    env.provider.resources["scripts/init.lua"] = "ran = 'resource'";
    ScriptContext context("Default");
    bool found = false;
    EXPECT_EQ(0, context.execScript("res://scripts/init.lua", &found));
    EXPECT_TRUE(found);
    EXPECT_EQ("resource", globalText(context, "ran"));
}

TEST(ScriptContext, execScriptOfAMissingResourceCountsAsRun)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    bool found = true;
    // Status 0 does not mean that something ran: for a missing resource, just found and the log
    // line tell the difference.
    EXPECT_EQ(0, context.execScript("res://missing.lua", &found));
    EXPECT_FALSE(found);
    EXPECT_TRUE(env.log.has(WARNING + "ScriptContext::execScript: Resource missing.lua is not found!"));
}

TEST(ScriptContext, execScriptReportsAFailingLookup)
{
    ScriptTestEnvironment env;
    // Makes the lookup fail. The failure must end in the log with status 0 and not come out of
    // execScript.
    env.provider.throws = true;
    ScriptContext context("Default");
    EXPECT_EQ(0, context.execScript("res://broken.lua"));
    EXPECT_TRUE(env.log.has(WARNING + "ScriptContext::execScript: An error has occured while loading resource broken.lua!"));
}

TEST(ScriptContext, resourcePrefixIsCaseSensitive)
{
    ScriptTestEnvironment env;
    env.provider.resources["x.lua"] = "ran = 1";
    ScriptContext context("Default");
    captureAlerts(context);
    // In capitals the prefix is not recognised and the text is taken for a file name, hence the
    // file error. The empty list of asked names shows that the provider was not consulted.
    EXPECT_EQ(LUA_ERRFILE, context.execScript("RES://x.lua"));
    EXPECT_TRUE(env.provider.asked.empty());
    EXPECT_TRUE(context.getGlobal("ran").isNil());
}

TEST(ScriptContext, requireRunsTheScriptEveryTimeAndLogsIt)
{
    ScriptTestEnvironment env;
    // Counts its own runs: the first require makes it 1, the second 2. Lua's standard require
    // would load the script once and stop at 1.
    env.provider.resources["count.lua"] = "runs = (runs or 0) + 1";
    ScriptContext context("Default");
    EXPECT_EQ(0, context.doString("a = require('res://count.lua') b = require('res://count.lua')"));
    EXPECT_EQ(2, context.getGlobal("runs").getNumber());
    // The value that require gives the script is 0, not the module value of standard Lua.
    EXPECT_EQ(0, context.getGlobal("a").getNumber());
    EXPECT_EQ(2, env.log.count("ScriptContext::require: Require script res://count.lua"));
}

TEST(ScriptContext, aFailingRequiredScriptFailsTheScriptThatRequiredItWithOneReport)
{
    ScriptTestEnvironment env;
    env.provider.resources["bad.lua"] = "error('inside')";
    env.provider.resources["outer.lua"] = "\nrequire('res://bad.lua')\nafter = true";
    ScriptContext context("Default");
    captureAlerts(context);
    EXPECT_EQ(LUA_ERRRUN, context.execScript("res://outer.lua"));
    EXPECT_TRUE(context.getGlobal("after").isNil());
    // Compared as a whole to prove a single report: the inner failure is passed up with its
    // position in front and is not alerted on its own.
    EXPECT_EQ("res://outer.lua:2: require: res://bad.lua:1: inside\n", globalText(context, "alerts"));
    EXPECT_EQ("res://outer.lua:2: require: res://bad.lua:1: inside", context.getLastError());
    // A script may still catch it.
    EXPECT_EQ(0, context.doString("ok = pcall(require, 'res://bad.lua')"));
    EXPECT_FALSE(context.getGlobal("ok").getBoolean());
}

TEST(ScriptContext, errorsOfAResourceScriptNameItsPathAndLine)
{
    struct Case { const char* name; const char* text; const char* expected; };
    const Case cases[] = {
        {"runtime.lua", "local a = 1\n\nerror('lost')", "res://runtime.lua:3: lost"},
        {"syntax.lua", "x = 1\nif then", "res://syntax.lua:2: unexpected symbol near 'then'"},
        {"nil_call.lua", "-- a first line that once named the chunk\nmissing()",
         "res://nil_call.lua:2: attempt to call global 'missing' (a nil value)"},
        {"deep.lua", "local function f() error('deep') end\nf()", "res://deep.lua:1: deep"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new environment and context for each case, so no alert or last error of the previous
        // one is left to compare with.
        ScriptTestEnvironment env;
        env.provider.resources[c.name] = c.text;
        ScriptContext context("Default");
        captureAlerts(context);
        // Just "not 0", since the table mixes a syntax error with runtime errors, which have
        // different statuses.
        EXPECT_NE(0, context.execScript(std::string("res://") + c.name));
        EXPECT_EQ(c.expected, context.getLastError());
        // The alert gets the same text as getLastError, plus a line break.
        EXPECT_EQ(std::string(c.expected) + "\n", globalText(context, "alerts"));
    }
}

TEST(ScriptContext, exceptionOfABoundFunctionIsRethrownOnceLuaHasReturned)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    context.registerFunction("fail", &throwWithText);
    // Passed through a global, so the 200 characters go from Lua into the std::string parameter of
    // the bound function.
    context.setGlobalString("long", LONG_TEXT);
    try
    {
        // The exception becomes a Lua error first, which ends the chunk before "after" is set and
        // is alerted. Then doString throws it again instead of returning a status.
        context.doString("fail(long) after = true");
        // Reached when doString returns normally, which would mean that the exception was
        // swallowed.
        FAIL() << "the exception did not reach the caller";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ("engine failure with 200 characters", std::string(error.what()));
    }
    EXPECT_TRUE(context.getGlobal("after").isNil());
    EXPECT_NE(std::string::npos, globalText(context, "alerts").find("fail: engine failure with 200 characters"));
    // Nothing stays pending: the next chunk runs normally.
    EXPECT_EQ(0, context.doString("next = 1"));
    EXPECT_EQ(1, context.getGlobal("next").getNumber());
}

TEST(ScriptContext, anEngineErrorShowsTheScriptNoSourcePathOfTheBuild)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    context.registerFunction("make", &throwUnitEngineError);
    OgreExt::ScopedSilentMode quiet;
    try
    {
        // One error with two audiences: the C++ caller catches the full exception, while the
        // script side gets a shortened text.
        context.doString("make('x')");
        FAIL() << "the engine exception did not reach the caller";
    }
    catch (const OgreExt::Exception& error)
    {
        // The caller keeps everything, the file and line included.
        EXPECT_EQ(4, error.getNumber());
        EXPECT_NE(std::string::npos, error.getFullDescription().find("ScriptContextTest.cpp"));
    }
    const std::string alerts = globalText(context, "alerts");
    // The script sees the description and the name of the source function, put together as "name:
    // description (in source)".
    EXPECT_NE(std::string::npos, alerts.find("make: no such unit (in TLUnitManager::create)")) << alerts;
    EXPECT_EQ(std::string::npos, alerts.find("ScriptContextTest.cpp")) << alerts;
    // Also rules out the line number, which would follow the word "line".
    EXPECT_EQ(std::string::npos, alerts.find("line ")) << alerts;
}

TEST(ScriptContext, exceptionIsRethrownEvenWhenTheScriptCaughtTheError)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    context.registerFunction("fail", &throwWithText);
    // pcall catches the Lua error and the chunk runs to its end, yet the exception stays pending
    // and leaves doString afterwards. A script thus cannot hide an engine failure from the C++
    // caller.
    EXPECT_THROW(context.doString("pcall(fail, 'x') after = true"), std::runtime_error);
    EXPECT_TRUE(context.getGlobal("after").getBoolean());
}

TEST(ScriptContext, scriptErrorStaysInsideLua)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    context.registerFunction("check", &throwScriptError);
    // Returns a status where a runtime_error would have been thrown: a ScriptError is an ordinary
    // Lua error for the caller.
    EXPECT_EQ(LUA_ERRRUN, context.doString("check('x')"));
    EXPECT_NE(std::string::npos, globalText(context, "alerts").find("check: wrong argument"));
    // Once a script has caught it, nothing is left over, so the chunk counts as successful with
    // status 0.
    EXPECT_EQ(0, context.doString("ok = pcall(check, 'x') after = true"));
    EXPECT_FALSE(context.getGlobal("ok").getBoolean());
    EXPECT_TRUE(context.getGlobal("after").getBoolean());
}

TEST(ScriptContext, errorMessageNamesTheScriptPosition)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    context.registerFunction("check", &throwScriptError);
    context.doString("\ncheck('x')");
    EXPECT_NE(std::string::npos, globalText(context, "alerts").find(":2: check: wrong argument"));
}

TEST(ScriptContext, globalsCanBeSetReadAndRemoved)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    context.setGlobalString("name", "Kestrel");
    EXPECT_EQ("Kestrel", globalText(context, "name"));
    context.setGlobal("n", context.newNumber(2.5));
    EXPECT_EQ(0, context.doString("twice = n * 2"));
    EXPECT_EQ(5, context.getGlobal("twice").getNumber());
    context.removeGlobal("name");
    // Reads like a global that was never set: removing leaves nil, not an empty string.
    EXPECT_TRUE(context.getGlobal("name").isNil());
    EXPECT_TRUE(context.getGlobal("never_set").isNil());
}

TEST(ScriptContext, newValuesHaveTheirLuaTypes)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    EXPECT_TRUE(context.newNil().isNil());
    EXPECT_TRUE(context.newBoolean(true).getBoolean());
    EXPECT_EQ(3.5, context.newNumber(3.5).getNumber());
    // A null text becomes nil, which stays distinct from an empty string. newWString treats null
    // the same way.
    EXPECT_TRUE(context.newString(nullptr).isNil());
    EXPECT_EQ("abc", context.newString("abc").getString());
    EXPECT_TRUE(context.newTable().isTable());
    EXPECT_TRUE(context.newWString(nullptr).isNil());
    // Lua holds UTF-8; the wide text comes back unchanged.
    const LuaObject wide = context.newWString(u"Z\u00fcrich \u6771\u4eac");
    EXPECT_EQ("Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac", wide.getString());
    EXPECT_EQ(u"Z\u00fcrich \u6771\u4eac", wide.getWString());
}

TEST(ScriptContext, callFunctionPassesConvertedArguments)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    context.doString("function join(a, b, c) joined = a .. '|' .. b .. '|' .. tostring(c) end");
    // String, number and boolean are converted by their C++ types. The third goes through tostring
    // in Lua because the .. operator does not accept a boolean.
    EXPECT_EQ(0, context.callFunction(context.getGlobal("join"), std::string("x"), 2, true));
    EXPECT_EQ("x|2|true", globalText(context, "joined"));
    context.doString("function broken() error('handler failed') end");
    // An error in the called function comes back as a status and an alert, as it does for a chunk.
    EXPECT_EQ(LUA_ERRRUN, context.callFunction(context.getGlobal("broken")));
    EXPECT_NE(std::string::npos, globalText(context, "alerts").find("handler failed"));
}

TEST(ScriptContext, callHookHandsTheArgumentsOverAsValuesNeverAsCode)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    // got collects one entry per call, so the three hooks can be checked in order afterwards.
    context.doString("got = {} function on_death(a, b) got[#got + 1] = a .. '|' .. b end "
                     "hooks = {death = on_death}");
    // If arguments were pasted into source text, the quote and bracket would close the call, x=1
    // would run and -- would cut off the rest. As x stays nil, the text was passed as a value.
    const std::string hostile = "a\") x=1 --";
    // The hook text may be the name of a global, a dotted path into a table or a whole function
    // expression; these three calls use one form each.
    EXPECT_EQ(0, context.callHook("on_death", hostile, std::string("Tmpl]]'")));
    EXPECT_EQ(0, context.callHook("hooks.death", std::string("b"), std::string("")));
    EXPECT_EQ(0, context.callHook("function(a) got[#got + 1] = 'inline ' .. a end", std::string("c")));
    context.doString("first, second, third = got[1], got[2], got[3]");
    EXPECT_EQ(hostile + "|Tmpl]]'", globalText(context, "first"));
    EXPECT_EQ("b|", globalText(context, "second"));
    EXPECT_EQ("inline c", globalText(context, "third"));
    EXPECT_TRUE(context.getGlobal("x").isNil());
    // No alert at all, so none of the odd characters led to a syntax error.
    EXPECT_EQ("", globalText(context, "alerts"));
}

TEST(ScriptContext, callHookReportsATextThatYieldsNoFunctionAndAFailingHook)
{
    const struct
    {
        const char* hook;
        const char* alert;
    } cases[] = {
        {"no_such_function", "no_such_function: the hook is no function (got nil)"},
        {"n = 1", "'<eof>' expected"},
        {"42", "42: the hook is no function (got number)"},
        {"function() error('hook failed') end", "hook failed"},
        {"", "the hook is no function (got nil)"},
    };
    for (const auto& c : cases)
    {
        ScriptTestEnvironment env;
        ScriptContext context("Default");
        captureAlerts(context);
        EXPECT_NE(0, context.callHook(c.hook, std::string("a"))) << c.hook;
        EXPECT_NE(std::string::npos, globalText(context, "alerts").find(c.alert))
            << c.hook << ": " << globalText(context, "alerts");
        // Whichever way the hook fails, the Lua stack must be empty again, or repeated failures
        // would fill it.
        EXPECT_EQ(0, lua_gettop(context.getState())) << c.hook;
    }
}

TEST(ScriptContext, callFunctionForResultKeepsTheFirstResultOrNil)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    context.doString("function pair(a) return a * 2, 'second' end function none() end "
                     "function broken() error('check failed') end");
    // A stale value shows that the call really overwrites the result, both for a function that
    // returns nothing and, below, for one that fails.
    LuaObject result = context.newString("stale");
    // pair(21) returns 42 and 'second'; the first is kept and the second dropped.
    EXPECT_EQ(0, context.callFunctionForResult(result, context.getGlobal("pair"), 21));
    EXPECT_EQ(42.0, result.getNumber());
    EXPECT_EQ(0, context.callFunctionForResult(result, context.getGlobal("none")));
    EXPECT_TRUE(result.isNil());
    result = context.newString("stale");
    EXPECT_EQ(LUA_ERRRUN, context.callFunctionForResult(result, context.getGlobal("broken")));
    // A failed call must not leave the old value behind, or a caller that ignores the status would
    // act on it.
    EXPECT_TRUE(result.isNil());
    EXPECT_EQ(0, lua_gettop(context.getState()));
}

TEST(ScriptContext, lastErrorKeepsTheMessageOfTheLastFailure)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    captureAlerts(context);
    // Empty as long as nothing has failed.
    EXPECT_EQ("", context.getLastError());
    // Level 0 tells error to add no position, so the message can be compared in full.
    context.doString("function broken() error('filler failed', 0) end");
    EXPECT_EQ(LUA_ERRRUN, context.callFunction(context.getGlobal("broken")));
    EXPECT_EQ("filler failed", context.getLastError());
    // A table as error value has no text of its own, so a fixed message stands in and replaces the
    // one before.
    EXPECT_EQ(LUA_ERRRUN, context.doString("error({})"));
    EXPECT_EQ("(error object is not a string)", context.getLastError());
}

TEST(ScriptContext, valuesKeptPastTheContextBecomeNil)
{
    ScriptTestEnvironment env;
    // Declared outside the block so that it outlives the context, whose end closes the state that
    // holds the string.
    LuaObject kept;
    {
        ScriptContext context("Default");
        kept = context.newString("text");
        ASSERT_TRUE(kept.isString());
    }
    // The kept object answers as nil and gives an empty text instead of reaching into the closed
    // state.
    EXPECT_TRUE(kept.isNil());
    EXPECT_EQ("", kept.getString());
}

TEST(ScriptContext, execScriptRunsAResourceOfAQmaArchive)
{
    ScriptTestEnvironment env;
    QMArchiveWriter writer;
    // Stored under a folder but requested below as plain "Init.lua", so the lookup has to find it
    // by its file name.
    writer.addData("scripts/Init.lua", "ran = 'from the archive'");
    std::filesystem::create_directories(env.path("data"));
    // The rest depends on this archive, so the test stops here if it cannot be written.
    ASSERT_TRUE(writer.write(env.path("data/arch0000.qma")));

    // The engine without a window: enough for its resource locations.
    Ogre::LogManager logs;
    // The last argument keeps the engine's log from being written to a file.
    logs.createLog("script_test.log", true, false, true);
    QMArchiveFactory factory;   // outlives the root, which unloads the archives it made
    {
        Ogre::Root root("", "", "");
        // The factory has to be known before a location of type "QMA" is added, as the engine
        // picks the factory by that type name.
        Ogre::ArchiveManager::getSingleton().addArchiveFactory(&factory);
        ASSERT_TRUE(OgreExt::addCommonArchiveEx(env.path("data"), "QMA"));
        OgreResourceProvider provider;
        setResourceProvider(&provider);

        ScriptContext context("Default");
        bool found = false;
        EXPECT_EQ(0, context.execScript("res://Init.lua", &found));
        EXPECT_TRUE(found);
        EXPECT_EQ("from the archive", globalText(context, "ran"));
        // Unset while the provider still exists, since it is a local of this block and a pointer
        // to it would dangle afterwards.
        setResourceProvider(nullptr);
    }
}
