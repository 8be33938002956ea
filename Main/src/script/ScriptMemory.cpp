#include "ScriptMemory.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>

ScriptMemory::ScriptMemory()
{
    setBudgetMegabytes(DEFAULT_BUDGET_MB);
}

void* ScriptMemory::allocate(void* memory, void* block, std::size_t oldSize, std::size_t newSize) noexcept
{
    auto* self = static_cast<ScriptMemory*>(memory);
    // Lua 5.1 gives 0 as the old size of a new block.
    if (newSize == 0)
    {
        std::free(block);
        self->mUsed -= oldSize;
        return nullptr;
    }
    // Shrinking is never refused: Lua cannot handle its failure.
    // Granted work may have taken the count past the budget already.
    const bool over = self->mUsed >= self->mBudget || newSize - oldSize > self->mBudget - self->mUsed;
    if (newSize > oldSize && self->mRefusable && over)
    {
        self->mRefused = true;
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr)
        self->mUsed = self->mUsed - oldSize + newSize;
    return grown;
}

ScriptMemory* ScriptMemory::of(lua_State* state)
{
    void* memory = nullptr;
    return lua_getallocf(state, &memory) == &ScriptMemory::allocate ? static_cast<ScriptMemory*>(memory) : nullptr;
}

void ScriptMemory::setBudgetMegabytes(double megabytes)
{
    // Beyond a terabyte is no budget, and the byte count stays in range.
    const bool none = !(megabytes > 0.0) || megabytes > 1024.0 * 1024.0;
    mBudgetMegabytes = none ? 0.0 : megabytes;
    mBudget = none ? SIZE_MAX : static_cast<std::size_t>(std::ceil(megabytes * 1024.0 * 1024.0));
}

bool ScriptMemory::setRefusable(bool refusable)
{
    const bool was = mRefusable;
    mRefusable = refusable;
    return was;
}

ScriptMemory::HostWork::HostWork(ScriptMemory* memory) : mMemory(memory)
{
    if (mMemory != nullptr)
        mWasRefusable = mMemory->setRefusable(false);
}

ScriptMemory::HostWork::~HostWork()
{
    if (mMemory != nullptr)
        mMemory->setRefusable(mWasRefusable);
}
