#include "KeyBinder.h"
#include "KeyBinderInput.h"

#include <benchmark/benchmark.h>

#include <set>
#include <string>

namespace
{
class HeldKeys : public KeyBinderInput
{
public:
    bool isKeyDown(int keyCode) const override { return down.count(keyCode) != 0; }
    int getMouseRelativeX() const override { return 0; }
    int getMouseRelativeY() const override { return 0; }
    int getMouseRelativeZ() const override { return 0; }
    bool getMouseButton(int) const override { return false; }
    std::set<int> down;
};

// Five groups of forty two-key bindings, as a busy tactical screen has.
void fillBindings(ScriptContext& context)
{
    std::string code;
    for (int group = 0; group < 5; ++group)
    {
        code += "begin_group('G" + std::to_string(group) + "') ";
        for (int key = 2; key < 42; ++key)
            code += "bind_key({KC_LSHIFT, " + std::to_string(key + group) + "}, 'hit = (hit or 0) + 1') ";
    }
    context.doString(code + "end_group()");
}

// Every frame of free play: no key held, so only the keyboard is polled.
void BM_KeyBinderTickIdle(benchmark::State& state)
{
    ScriptContextRef context(new ScriptContext("Default"));
    KeyBinder binder(context, [] { return 0u; }, [] { return false; });
    fillBindings(*context);
    HeldKeys input;
    for (auto _ : state)
        binder.update(input);
}
BENCHMARK(BM_KeyBinderTickIdle);

// Keys held that no binding wants: the whole walk over every group.
void BM_KeyBinderTickWalkAll(benchmark::State& state)
{
    ScriptContextRef context(new ScriptContext("Default"));
    KeyBinder binder(context, [] { return 0u; }, [] { return false; });
    fillBindings(*context);
    HeldKeys input;
    input.down = {29, 57, 59};   // LCtrl, Space, F1
    for (auto _ : state)
        binder.update(input);
}
BENCHMARK(BM_KeyBinderTickWalkAll);

// A binding fires every frame (timeout 0): the Lua chunk dominates.
void BM_KeyBinderTickFiring(benchmark::State& state)
{
    ScriptContextRef context(new ScriptContext("Default"));
    KeyBinder binder(context, [] { return 0u; }, [] { return false; });
    fillBindings(*context);
    HeldKeys input;
    input.down = {42, 45};   // LShift + the last key of the last group
    for (auto _ : state)
        binder.update(input);
}
BENCHMARK(BM_KeyBinderTickFiring);
}
