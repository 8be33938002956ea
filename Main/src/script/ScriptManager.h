#pragma once

#include "ScriptContext.h"
#include "ScriptTarget.h"
#include "SharedRef.h"

#include <map>
#include <string>
#include <vector>

// One Lua text queued by set_timeout.
struct TimeoutEntry
{
    std::string code;
    float delay = 0.0f;   // as given; kept for inspection only
    float due = 0.0f;     // script clock at the call plus the delay
};

// Owns the script contexts and knows the current one, which receives every
// registration and every script the program runs.  It makes one context,
// "Default", current for the whole run.  It also runs the scripts queued
// with set_timeout against its script clock, which only the tactical level's
// frames advance.  Made by the application during set-up, before anything
// registers script functions; one instance; main thread only.
class ScriptManager : public ScriptTarget
{
public:
    ScriptManager();    // sets the global pointer first
    ~ScriptManager();   // queued timeouts are dropped unrun; clears the pointer last
    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;

    // Null outside the manager's life.
    static ScriptManager* getSingletonPtr();
    static ScriptManager& getSingleton() { return *getSingletonPtr(); }

    ScriptContextRef getCurrentContext() const { return mCurrent; }

    LuaObject newNil() const { return mCurrent->newNil(); }
    LuaObject newBoolean(bool value) const { return mCurrent->newBoolean(value); }
    LuaObject newNumber(double value) const { return mCurrent->newNumber(value); }
    LuaObject newString(const char* text) const { return mCurrent->newString(text); }
    LuaObject newWString(const char16_t* text) const { return mCurrent->newWString(text); }
    LuaObject newTable() const { return mCurrent->newTable(); }
    LuaObject getGlobal(const std::string& name) const { return mCurrent->getGlobal(name); }
    void setGlobal(const std::string& name, const LuaObject& value) { mCurrent->setGlobal(name, value); }
    int execScript(const std::string& path, bool* found = nullptr) { return mCurrent->execScript(path, found); }

    // Queues `code` to run once the clock has passed now + `seconds`.
    void setTimeout(const std::string& code, float seconds);
    // Advances the clock by `elapsed` seconds and runs every entry that is due
    // by then, earliest first.  An exception of a bound function called by a
    // timeout leaves the rest queued and is rethrown.
    void updateTimeouts(float elapsed);
    float getClock() const { return mClock; }

private:
    void setTimeoutImpl(const char* code, float seconds);

    std::map<std::string, ScriptContextRef> mContexts;
    ScriptContextRef mCurrent;
    std::vector<TimeoutEntry> mTimeouts;   // a heap: the smallest due time on top
    float mClock = 0.0f;
};
