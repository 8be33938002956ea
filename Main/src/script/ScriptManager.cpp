#include "ScriptManager.h"

#include <algorithm>
#include <cmath>

namespace
{
ScriptManager* gScriptManager = nullptr;

// The heap's order: an entry is above another when it is due earlier.
bool dueLater(const TimeoutEntry& a, const TimeoutEntry& b)
{
    return a.due > b.due;
}
}

ScriptManager* ScriptManager::getSingletonPtr()
{
    return gScriptManager;
}

ScriptManager::ScriptManager()
{
    gScriptManager = this;
    mCurrent = makeShared<ScriptContext>("Default");
    mContexts.emplace(mCurrent->getName(), mCurrent);
    mCurrent->registerFunction("set_timeout", this, &ScriptManager::setTimeoutImpl);
}

ScriptManager::~ScriptManager()
{
    mTimeouts.clear();
    mCurrent.setNull();
    mContexts.clear();
    gScriptManager = nullptr;
}

void ScriptManager::setTimeout(const std::string& code, float seconds)
{
    mTimeouts.push_back(TimeoutEntry{code, seconds, seconds + mClock});
    std::push_heap(mTimeouts.begin(), mTimeouts.end(), dueLater);
}

void ScriptManager::setTimeoutImpl(const char* code, float seconds)
{
    if (!code)
        throw ScriptError("the code must be a string");
    // A NaN due time would never come and would break the heap's order.
    if (std::isnan(seconds))
        throw ScriptError("the delay must be a number");
    setTimeout(code, seconds);
}

void ScriptManager::updateTimeouts(float elapsed)
{
    mClock = elapsed + mClock;
    while (!mTimeouts.empty() && mTimeouts.front().due < mClock)
    {
        // Removed before it runs: the code may queue itself again.
        std::pop_heap(mTimeouts.begin(), mTimeouts.end(), dueLater);
        const std::string code = std::move(mTimeouts.back().code);
        mTimeouts.pop_back();
        mCurrent->doString(code);
    }
}
