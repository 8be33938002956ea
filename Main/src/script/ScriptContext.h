#pragma once

#include "Attribute.h"
#include "LuaObject.h"
#include "ScriptBinding.h"

#include <memory>
#include <string>

struct lua_State;
class ScriptTreeAccess;
class ScriptWatch;

// One Lua state with the globals every script relies on: TYPEID, OBJECT (the
// scripts' own data tree), require and the data-tree functions.  Shared
// through SharedRef by the script manager and by everything that registers
// script functions; the state closes when the last holder lets go.  Script
// errors never leave the state: a failed chunk, handler or timeout is reported
// through the global _ALERT and by its status (Lua 5.1's codes, 2 = run-time
// error).  A C++ exception thrown by a bound function is rethrown by the
// operation that ran the script once Lua has returned.  Main thread only.
class ScriptContext
{
public:
    explicit ScriptContext(const std::string& name);
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    const std::string& getName() const { return mName; }
    lua_State* getState() const { return mLink->state; }
    const LuaStateLinkRef& getLink() const { return mLink; }

    LuaObject getGlobals() const;
    LuaObject getGlobal(const std::string& name) const;   // nil when there is none
    void setGlobal(const std::string& name, const LuaObject& value);
    void setGlobalString(const std::string& name, const std::string& value);
    void removeGlobal(const std::string& name);

    LuaObject newNil() const { return LuaObject(); }
    LuaObject newBoolean(bool value) const;
    LuaObject newNumber(double value) const;
    LuaObject newString(const char* text) const;   // nil for null
    LuaObject makeString(const std::string& text) const;
    // Lua holds text as UTF-8: the wide text is converted.  Nil for null.
    LuaObject newWString(const char16_t* text) const;
    LuaObject newTable() const;
    // The script table of a data-tree node; nil (and a warning) for null.
    LuaObject newTreeNode(const AttributeRef& node) const;
    LuaObject convertPtr(const AttributeRef& node) const;
    const AttributeRef& getRoot() const;

    // Runs the text as a chunk; Lua's status, 0 on success.
    int doString(const std::string& code);
    // Runs a script file, or with "res://" a resource of the archives, its
    // path naming the chunk in error messages.  0 on success and also when
    // the resource does not exist, as scripts expect; `found` (optional)
    // tells whether a script was there to run.
    int execScript(const std::string& path, bool* found = nullptr);
    // Calls a Lua function with the arguments converted as bound results are.
    template <class... A>
    int callFunction(const LuaObject& function, const A&... args);
    // The same, keeping the function's first result in `result` (nil when
    // it returned none or failed).
    template <class... A>
    int callFunctionForResult(LuaObject& result, const LuaObject& function, const A&... args);
    // Runs a hook that takes arguments: the text is read as an expression
    // ("return " + text) and the function it yields is called with the
    // arguments, so no argument is ever read as code.  A text that fails or
    // yields no function is reported as a failed chunk is.  Lua's status.
    template <class... A>
    int callHook(const std::string& text, const A&... args);
    // The message of the last chunk or call that failed (what _ALERT was
    // given), for callers that report the failure in their own words.
    const std::string& getLastError() const { return mLastError; }
    // What stops this state's scripts (a time limit, a close request).
    ScriptWatch* getWatch() const { return mWatch.get(); }

    // Makes the global `name` a function calling `member` on `callee` (or a
    // free function), replacing any global of that name.  When the callee is a
    // ScriptTarget a call after its end is a Lua error; a call that does not
    // fit a non-empty `args` is one too.
    template <class Callee, class Member>
    void registerFunction(const std::string& name, Callee* callee, Member member,
                          const ScriptArgs& args = ScriptArgs());
    template <class R, class... A>
    void registerFunction(const std::string& name, R (*function)(A...));

private:
    void setGlobalFromTop(const std::string& name);
    // execScript; `report` false keeps a failure's message in getLastError only.
    int runScript(const std::string& path, bool* found, bool report);
    // Runs what luaL_load… left on the stack (or reports its failure).
    int runLoaded(int loadStatus, bool report = true);
    int finishCall(int argumentCount, LuaObject* result = nullptr);
    // The function a hook's text yields, or the reported failure's status.
    int loadHook(const std::string& text, LuaObject& function);
    // Hands the error object on top of the stack to _ALERT and pops it.
    void alert();
    // Keeps the error object on top of the stack as the last error and pops it.
    void takeError();
    void rethrowPending();
    int requireImpl(const char* name);
    void createTypeTable();

    std::string mName;
    LuaStateLinkRef mLink;
    ScriptCallState mCalls;
    std::unique_ptr<ScriptTreeAccess> mTree;
    std::unique_ptr<ScriptWatch> mWatch;
    std::string mLastError;
};

template <class... A>
int ScriptContext::callFunction(const LuaObject& function, const A&... args)
{
    lua_State* L = getState();
    function.push(L);
    (ScriptBinding::pushValue(L, args), ...);
    return finishCall(static_cast<int>(sizeof...(A)));
}

template <class... A>
int ScriptContext::callFunctionForResult(LuaObject& result, const LuaObject& function, const A&... args)
{
    lua_State* L = getState();
    function.push(L);
    (ScriptBinding::pushValue(L, args), ...);
    return finishCall(static_cast<int>(sizeof...(A)), &result);
}

template <class... A>
int ScriptContext::callHook(const std::string& text, const A&... args)
{
    LuaObject function;
    const int status = loadHook(text, function);
    return status != 0 ? status : callFunction(function, args...);
}

template <class Callee, class Member>
void ScriptContext::registerFunction(const std::string& name, Callee* callee, Member member, const ScriptArgs& args)
{
    ScriptBinding::pushMember(getState(), &mCalls, name, callee, member, args);
    setGlobalFromTop(name);
}

template <class R, class... A>
void ScriptContext::registerFunction(const std::string& name, R (*function)(A...))
{
    ScriptBinding::pushFree(getState(), &mCalls, name, function);
    setGlobalFromTop(name);
}

using ScriptContextRef = SharedRef<ScriptContext>;
