#pragma once

// Lua run in the staged battle's current script context between frames, for
// tests that drive the battle as a mission script would.  Every chunk may use
//   expect_error (f, ...)  the error text of the call f (...), nil when it ran;
//   check (cond, text)     records `text` as a failure when `cond` is false.
// A chunk that fails by itself is a failure too.  A test asserts passed()
// (failures() says what went wrong).

#include "ScriptContext.h"
#include "ScriptManager.h"

#include <string>
#include <vector>

class StagedScript
{
public:
    StagedScript() : mContext(ScriptManager::getSingleton().getCurrentContext())
    {
        // The battle's own scripts may define these names too: the test's
        // versions are set again before each chunk.
        mHelpers = "staged_failures = staged_failures or {} "
                   "function expect_error (f, ...) "
                   "  local ok, err = pcall (f, ...) "
                   "  if ok then return nil end "
                   "  return tostring (err) "
                   "end "
                   "function check (cond, text) "
                   "  if not cond then staged_failures[#staged_failures + 1] = tostring (text) end "
                   "end";
    }

    void run(const std::string& code)
    {
        install();
        if (mContext->doString(code) != 0)
            mFailures.push_back("the chunk failed: " + mContext->getLastError());
        collect();
    }

    // A file, or with "res://" a resource of the staged archives.
    void runFile(const std::string& path)
    {
        install();
        bool found = false;
        if (mContext->execScript(path, &found) != 0)
            mFailures.push_back(path + " failed: " + mContext->getLastError());
        else if (!found)
            mFailures.push_back(path + " was not found");
        collect();
    }

    // A global's value after the chunks ran.
    LuaObject global(const std::string& name) const { return mContext->getGlobal(name); }
    ScriptContext& context() const { return *mContext; }

    bool passed() const { return mFailures.empty(); }
    std::string failures() const
    {
        std::string all;
        for (const std::string& failure : mFailures)
            all += failure + "\n";
        return all;
    }

private:
    void install()
    {
        if (mContext->doString(mHelpers) != 0)
            mFailures.push_back("the helpers failed: " + mContext->getLastError());
    }
    void collect()
    {
        const LuaObject failures = mContext->getGlobal("staged_failures");
        for (int i = 1; i <= failures.getCount(); ++i)
            mFailures.push_back(failures.getField(i).getString());
        mContext->setGlobal("staged_failures", mContext->newTable());
    }

    ScriptContextRef mContext;
    std::string mHelpers;
    std::vector<std::string> mFailures;
};
