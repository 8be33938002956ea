/*
 * Checks that a memory budget stops scripts that grow past it while the C++ side still gets its
 * memory. The tests set a budget through the context's watch, run scripts that ask for too much in
 * different ways, and read the last error. They also check that the state can be used afterwards,
 * and which budget values are kept.
 */
#include "ScriptMemory.h"

#include "ScriptContext.h"
#include "ScriptTestSupport.h"
#include "ScriptWatch.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace
{
const double SMALL_BUDGET_MB = 16.0;
// Spells out the 16 of SMALL_BUDGET_MB, so the two have to change together.
const char* const OVER_BUDGET = "stopped: the script went over its memory budget of 16 MB";

// A string of about a megabyte, built in one call.
const char* const MEGABYTE = "local mb = string.rep('x', 1024 * 1024)\n";

// Bound to Lua as bound_text, so that a large string is made for C++ while a script is running.
struct Bound
{
    // Builds a C++ text of `bytes` bytes and hands it to Lua.
    std::string text(int bytes) { return std::string(static_cast<std::size_t>(bytes), 'y'); }
};
}

TEST(ScriptMemory, aScriptOverItsBudgetIsStoppedWithItsFileAndTheStateGoesOn)
{
    struct Case { const char* name; std::string text; const char* where; };
    // Each script passes the budget by another route: doubling a string from one byte reaches 16
    // MB after 24 steps, rep asks for 200 MB at once, and concat.lua stores one shared megabyte 40
    // times at little cost before joining it into 40 MB.
    const Case cases[] = {
        {"double.lua", "local s = 'x'\nwhile true do s = s .. s end", "res://double.lua"},
        {"table.lua", std::string(MEGABYTE) + "t = {}\nfor i = 1, 1000 do t[i] = mb .. i end", "res://table.lua"},
        {"rep.lua", "\nbig = string.rep('ab', 100 * 1024 * 1024)", "res://rep.lua"},
        {"gsub.lua", std::string(MEGABYTE) + "big = mb:gsub('x', 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx')", "res://gsub.lua"},
        {"concat.lua", std::string(MEGABYTE) + "t = {}\nfor i = 1, 40 do t[i] = mb end\nbig = table.concat(t)",
         "res://concat.lua"},
        // Catching the memory error does not let the script go on.
        {"caught.lua", "local s = 'x'\nwhile true do\npcall(function() while true do s = s .. s end end)\nend",
         "res://caught.lua:"},
        {"required.lua", "require('res://double.lua')", "res://double.lua"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptTestEnvironment env;
        env.provider.resources[c.name] = c.text;
        // Needed by required.lua, whose error must name the inner file that ran out of memory.
        env.provider.resources["double.lua"] = cases[0].text;
        ScriptContext context("Default");
        context.getWatch()->getMemory().setBudgetMegabytes(SMALL_BUDGET_MB);
        captureAlerts(context);
        {
            // Stopped by the budget long before this limit.
            const ScriptTimeLimit limit(context.getWatch(), 60.0);
            EXPECT_NE(0, context.execScript(std::string("res://") + c.name));
        }
        EXPECT_NE(std::string::npos, context.getLastError().find(c.where)) << context.getLastError();
        EXPECT_NE(std::string::npos, context.getLastError().find(OVER_BUDGET)) << context.getLastError();
        // What the script kept is let go; the next script runs.
        context.removeGlobal("t");
        context.removeGlobal("big");
        // Removed globals free their memory only when collected, so the collection comes before
        // the new strings, which need a few megabytes of the same budget.
        EXPECT_EQ(0, context.doString("collectgarbage()\n" + std::string(MEGABYTE) + "after = #(mb .. mb)"))
            << context.getLastError();
        EXPECT_EQ(2.0 * 1024 * 1024, context.getGlobal("after").getNumber());
    }
}

TEST(ScriptMemory, theGameItselfIsNeverRefusedWhenAScriptSpentTheBudget)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    context.getWatch()->getMemory().setBudgetMegabytes(SMALL_BUDGET_MB);
    Bound bound;
    context.registerFunction("bound_text", &bound, &Bound::text);
    captureAlerts(context);
    ASSERT_EQ(0, context.doString("kept = string.rep('k', 2 * 1024 * 1024)"));
    // Outside a script, and inside a bound function, allocations past the
    // budget are granted.
    const LuaObject text = context.makeString(std::string(20 * 1024 * 1024, 'z'));
    EXPECT_EQ(20u * 1024 * 1024, text.getString().size());
    // Here the 20 MB are made while a script runs, but by the bound function it called.
    EXPECT_EQ(0, context.doString("got = #bound_text(20 * 1024 * 1024)")) << context.getLastError();
    EXPECT_EQ(20.0 * 1024 * 1024, context.getGlobal("got").getNumber());
    // The script's own growth is refused.
    EXPECT_NE(0, context.doString("more = kept:rep(10)"));
    // Ten copies of the 2 MB string need 20 MB, this time asked for by the script through Lua's
    // own library.
    EXPECT_NE(std::string::npos, context.getLastError().find(OVER_BUDGET)) << context.getLastError();
}

TEST(ScriptMemory, budgetsOfNothingSetNoneAndTheDefaultIsLarge)
{
    struct Case { double megabytes; double kept; };
    // Zero, a negative, NaN and an enormous value all read back as 0, meaning no budget; 64 is
    // kept as given.
    const Case cases[] = {{0.0, 0.0}, {-5.0, 0.0}, {std::nan(""), 0.0}, {1e12, 0.0}, {64.0, 64.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.megabytes);
        ScriptMemory memory;
        EXPECT_EQ(ScriptMemory::DEFAULT_BUDGET_MB, memory.getBudgetMegabytes());
        memory.setBudgetMegabytes(c.megabytes);
        EXPECT_EQ(c.kept, memory.getBudgetMegabytes());
    }
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    context.getWatch()->getMemory().setBudgetMegabytes(0.0);
    // Two bytes repeated 20 * 1024 * 1024 times make 40 MB, which passes with the budget set to
    // none.
    EXPECT_EQ(0, context.doString("big = #string.rep('ab', 20 * 1024 * 1024)"));
    EXPECT_EQ(40.0 * 1024 * 1024, context.getGlobal("big").getNumber());
}
