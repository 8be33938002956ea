// A call from Lua into a bound member function (two numbers in, one out)
// against a plain lua_CFunction doing the same work.  The target: the bound
// call costs at most three times the plain one.  Each benchmark runs a Lua
// loop of CALLS calls; BM_EmptyLoop measures the loop alone, so the ratio of
// the calls themselves is (bound - empty) / (plain - empty).
#include "ScriptContext.h"
#include "ScriptTarget.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace
{
const int CALLS = 1000;

struct Adder
{
    double add(double a, double b) { return a + b; }
};

struct CheckedAdder : ScriptTarget
{
    double add(double a, double b) { return a + b; }
};

int plainAdd(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

void runLoop(benchmark::State& state, const char* call)
{
    ScriptContext context("Bench");
    Adder adder;
    CheckedAdder checked;
    context.registerFunction("bound_add", &adder, &Adder::add);
    context.registerFunction("checked_add", &checked, &CheckedAdder::add);
    lua_register(context.getState(), "plain_add", plainAdd);
    context.doString(std::string("function run(n) local r = 0 for i = 1, n do r = ") + call + " end return r end");
    lua_State* L = context.getState();
    for (auto _ : state)
    {
        lua_getglobal(L, "run");
        lua_pushnumber(L, CALLS);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * CALLS);
}

void BM_EmptyLoop(benchmark::State& state) { runLoop(state, "i + 2"); }
void BM_PlainCFunction(benchmark::State& state) { runLoop(state, "plain_add(i, 2)"); }
void BM_BoundMember(benchmark::State& state) { runLoop(state, "bound_add(i, 2)"); }
void BM_BoundMemberOfScriptTarget(benchmark::State& state) { runLoop(state, "checked_add(i, 2)"); }
}

BENCHMARK(BM_EmptyLoop);
BENCHMARK(BM_PlainCFunction);
BENCHMARK(BM_BoundMember);
BENCHMARK(BM_BoundMemberOfScriptTarget);
