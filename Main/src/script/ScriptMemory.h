#pragma once

#include <cstddef>

struct lua_State;

// The allocator of one Lua state: it counts the bytes the state holds and
// refuses what would take a running script past the state's budget, so that a
// script that builds without end gets a memory error instead of taking the
// machine's memory.  Only a script's own work is refused: outside a script
// run, and inside a bound C++ function (whose objects a refusal would jump
// over), every allocation is granted.  Garbage counts until it is collected.
// One per ScriptContext, held by its ScriptWatch and given to lua_newstate;
// main thread only.
class ScriptMemory
{
public:
    // Megabytes, when the configuration sets none.
    static constexpr double DEFAULT_BUDGET_MB = 256.0;

    ScriptMemory();
    ScriptMemory(const ScriptMemory&) = delete;
    ScriptMemory& operator=(const ScriptMemory&) = delete;

    // Lua's allocator (lua_Alloc); `memory` is this object.
    static void* allocate(void* memory, void* block, std::size_t oldSize, std::size_t newSize) noexcept;
    // The allocator of a state (or of any of its threads); null for a state
    // that allocates otherwise.
    static ScriptMemory* of(lua_State* state);

    // Megabytes; 0 or less, or not a number, sets no budget.
    void setBudgetMegabytes(double megabytes);
    double getBudgetMegabytes() const { return mBudgetMegabytes; }
    std::size_t getUsedBytes() const { return mUsed; }

    // True when an allocation was refused since the flag was last cleared.
    bool wasRefused() const { return mRefused; }
    void clearRefused() { mRefused = false; }

    // Whether growth past the budget is refused now; returns the former setting.
    bool setRefusable(bool refusable);

    // Grants every allocation while it exists (a bound C++ function at work).
    class HostWork
    {
    public:
        explicit HostWork(ScriptMemory* memory);
        ~HostWork();
        HostWork(const HostWork&) = delete;
        HostWork& operator=(const HostWork&) = delete;

    private:
        ScriptMemory* mMemory;
        bool mWasRefusable = false;
    };

private:
    std::size_t mUsed = 0;
    std::size_t mBudget = 0;
    double mBudgetMegabytes = 0.0;
    bool mRefusable = false;
    bool mRefused = false;
};
