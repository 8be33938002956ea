#include "ScriptContext.h"

#include "Log.h"
#include "ResourceProvider.h"
#include "ScriptError.h"
#include "ScriptMemory.h"
#include "ScriptStringFunctions.h"
#include "ScriptTreeAccess.h"
#include "ScriptWatch.h"

#include <lua.hpp>

#include <cstdio>
#include <new>

namespace
{
// The type codes of the data tree by type name, for scripts.
const std::pair<const char*, int> TYPE_IDS[] = {
    {"binary", ATTR_BINARY}, {"boolean", ATTR_BOOLEAN}, {"widestring", ATTR_WIDESTRING}, {"integer", ATTR_INTEGER},
    {"float", ATTR_FLOAT},   {"string", ATTR_STRING},   {"object", ATTR_OBJECT}};

// Lua 5.0 called _ALERT with the message of every failed chunk; this is the
// one every new state gets.  Its arguments, as text, separated by tabs, go to
// standard error (where a debugger would show them) and to the log.  It runs
// no metamethods (Lua 5.1's tostring would), so it cannot raise a Lua error
// over the C++ text it builds.
int defaultAlert(lua_State* L)
{
    // Scripts may call it too: the text it builds must never meet a refusal.
    const ScriptMemory::HostWork hostWork(ScriptMemory::of(L));
    std::string line;
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i)
    {
        if (i > 1)
            line += '\t';
        std::size_t length = 0;
        if (lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER)
        {
            lua_pushvalue(L, i);   // converting the copy leaves the argument a number
            const char* text = lua_tolstring(L, -1, &length);
            line.append(text, length);
            lua_pop(L, 1);
        }
        else if (lua_type(L, i) == LUA_TBOOLEAN)
            line += lua_toboolean(L, i) ? "true" : "false";
        else
            line += lua_typename(L, lua_type(L, i));
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    logWarning("ScriptContext::alert", line);
    return 0;
}

// lua_pcall of the function under the arguments on top of the stack, as one
// run of the watch (ScriptRun).  Lua reports a refused allocation without a
// place: the message names the file of what ran and the budget.
int runProtected(lua_State* L, ScriptWatch& watch, int argumentCount, int resultCount)
{
    lua_Debug what;
    std::snprintf(what.short_src, sizeof what.short_src, "?");
    lua_pushvalue(L, -(argumentCount + 1));
    if (lua_isfunction(L, -1))
        lua_getinfo(L, ">S", &what);
    else
        lua_pop(L, 1);
    int status = 0;
    {
        const ScriptRun run(watch);
        status = lua_pcall(L, argumentCount, resultCount, 0);
    }
    if (status == LUA_ERRMEM)
    {
        lua_pop(L, 1);
        lua_pushfstring(L, "%s: stopped: the script went over its memory budget of %f MB", what.short_src,
                        watch.getMemory().getBudgetMegabytes());
    }
    return status;
}

// Lua calls it for an error outside any protected call, then ends the program.
int onPanic(lua_State* L)
{
    std::fprintf(stderr, "Lua error outside a protected call: %s\n",
                 lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)");
    return 0;
}

// Library parts through which a script could escape its watch: the debug
// library can remove the hook or replace the bound functions' metatables, and
// newproxy makes user data whose finaliser runs with hooks off.  The game's
// scripts use neither.
void removeEscapes(lua_State* L)
{
    for (const char* name : {"debug", "newproxy"})
    {
        lua_pushnil(L);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
}
}

ScriptContext::ScriptContext(const std::string& name) : mName(name), mLink(std::make_shared<LuaStateLink>())
{
    // The watch owns the allocator: it is made first and goes last.
    mWatch = std::make_unique<ScriptWatch>();
    lua_State* L = lua_newstate(&ScriptMemory::allocate, &mWatch->getMemory());
    if (L == nullptr)
        throw std::bad_alloc();
    lua_atpanic(L, onPanic);
    luaL_openlibs(L);
    ScriptStringFunctions::install(L);
    removeEscapes(L);
    mLink->state = L;
    mLink->registry = lua_topointer(L, LUA_REGISTRYINDEX);
    mCalls.link = mLink;
    mWatch->attach(L);

    lua_pushcfunction(L, defaultAlert);
    setGlobalFromTop("_ALERT");
    createTypeTable();
    registerFunction("require", this, &ScriptContext::requireImpl);
    mTree = std::make_unique<ScriptTreeAccess>(*this);
    setGlobal("OBJECT", newTreeNode(mTree->getRoot()));
}

ScriptContext::~ScriptContext()
{
    mTree.reset();
    mWatch->detach();
    lua_State* L = mLink->state;
    // Handles that outlive the context see no state from here on.
    mLink->state = nullptr;
    lua_close(L);
    // Its allocator frees the state's last blocks in lua_close.
    mWatch.reset();
}

void ScriptContext::createTypeTable()
{
    const LuaObject table = newTable();
    for (const auto& [typeName, code] : TYPE_IDS)
        table.setNumber(typeName, code);
    setGlobal("TYPEID", table);
}

LuaObject ScriptContext::getGlobals() const
{
    lua_pushvalue(getState(), LUA_GLOBALSINDEX);
    return LuaObject::popFrom(mLink);
}

LuaObject ScriptContext::getGlobal(const std::string& name) const
{
    lua_State* L = getState();
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    return LuaObject::popFrom(mLink);
}

void ScriptContext::setGlobalFromTop(const std::string& name)
{
    lua_State* L = getState();
    lua_pushlstring(L, name.data(), name.size());
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

void ScriptContext::setGlobal(const std::string& name, const LuaObject& value)
{
    value.push(getState());
    setGlobalFromTop(name);
}

void ScriptContext::setGlobalString(const std::string& name, const std::string& value)
{
    setGlobal(name, makeString(value));
}

void ScriptContext::removeGlobal(const std::string& name)
{
    lua_pushnil(getState());
    setGlobalFromTop(name);
}

LuaObject ScriptContext::newBoolean(bool value) const
{
    lua_pushboolean(getState(), value);
    return LuaObject::popFrom(mLink);
}

LuaObject ScriptContext::newNumber(double value) const
{
    lua_pushnumber(getState(), value);
    return LuaObject::popFrom(mLink);
}

LuaObject ScriptContext::newString(const char* text) const
{
    return text ? makeString(text) : newNil();
}

LuaObject ScriptContext::makeString(const std::string& text) const
{
    lua_pushlstring(getState(), text.data(), text.size());
    return LuaObject::popFrom(mLink);
}

LuaObject ScriptContext::newWString(const char16_t* text) const
{
    return text ? makeString(utf16ToUtf8(text)) : newNil();
}

LuaObject ScriptContext::newTable() const
{
    lua_newtable(getState());
    return LuaObject::popFrom(mLink);
}

LuaObject ScriptContext::newTreeNode(const AttributeRef& node) const
{
    return convertPtr(node);
}

LuaObject ScriptContext::convertPtr(const AttributeRef& node) const
{
    return mTree->convertPtr(node);
}

const AttributeRef& ScriptContext::getRoot() const
{
    return mTree->getRoot();
}

int ScriptContext::doString(const std::string& code)
{
    // As Lua 5.0 did, the code itself names the chunk in error messages.
    return runLoaded(luaL_loadbuffer(getState(), code.data(), code.size(), code.c_str()));
}

int ScriptContext::execScript(const std::string& path, bool* found)
{
    return runScript(path, found, true);
}

int ScriptContext::runScript(const std::string& path, bool* found, bool report)
{
    std::string resource;
    if (!stripResourcePrefix(path, resource))
    {
        const int status = luaL_loadfile(getState(), path.c_str());
        if (found)
            *found = status != LUA_ERRFILE;
        return runLoaded(status, report);
    }
    if (found)
        *found = false;
    std::string bytes;
    try
    {
        ResourceProvider* provider = getResourceProvider();
        if (!provider || !provider->readResource(resource, bytes))
        {
            logWarning("ScriptContext::execScript", "Resource " + resource + " is not found!");
            return 0;
        }
    }
    catch (const std::exception&)
    {
        logWarning("ScriptContext::execScript", "An error has occured while loading resource " + resource + "!");
        return 0;
    }
    if (found)
        *found = true;
    // Its path names the chunk ("@" asks Lua to show it as it is), so an
    // error says "res://sample_isle.lua:5:" rather than quoting the first line.
    const std::string chunkName = "@" + path;
    return runLoaded(luaL_loadbuffer(getState(), bytes.data(), bytes.size(), chunkName.c_str()), report);
}

int ScriptContext::runLoaded(int loadStatus, bool report)
{
    int status = loadStatus;
    if (status == 0)
        status = runProtected(getState(), *mWatch, 0, 0);
    if (status != 0)
    {
        if (report)
            alert();
        else
            takeError();
    }
    rethrowPending();
    return status;
}

int ScriptContext::finishCall(int argumentCount, LuaObject* result)
{
    const int status = runProtected(getState(), *mWatch, argumentCount, result != nullptr ? 1 : 0);
    if (status != 0)
    {
        alert();
        if (result != nullptr)
            *result = LuaObject();
    }
    else if (result != nullptr)
        *result = LuaObject::popFrom(mLink);
    rethrowPending();
    return status;
}

int ScriptContext::loadHook(const std::string& text, LuaObject& function)
{
    lua_State* L = getState();
    const std::string code = "return " + text;
    int status = luaL_loadbuffer(L, code.data(), code.size(), text.c_str());
    if (status == 0)
        status = runProtected(L, *mWatch, 0, 1);
    if (status == 0 && !lua_isfunction(L, -1))
    {
        const std::string message = text + ": the hook is no function (got " + luaL_typename(L, -1) + ")";
        lua_pop(L, 1);
        lua_pushlstring(L, message.data(), message.size());
        status = LUA_ERRRUN;
    }
    if (status != 0)
        alert();
    else
        function = LuaObject::popFrom(mLink);
    rethrowPending();
    return status;
}

void ScriptContext::takeError()
{
    lua_State* L = getState();
    mLastError = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    lua_pop(L, 1);
}

void ScriptContext::alert()
{
    lua_State* L = getState();
    mLastError = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    lua_pushliteral(L, "_ALERT");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1))
    {
        lua_pushvalue(L, -2);
        // A script's own _ALERT runs under the same limits as any script.
        if (runProtected(L, *mWatch, 1, 0) != 0)
        {
            // A failing _ALERT must not hide the first error.
            std::fprintf(stderr, "_ALERT failed: %s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
            lua_pop(L, 1);
            std::fprintf(stderr, "%s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)");
        }
    }
    else
    {
        lua_pop(L, 1);
        std::fprintf(stderr, "%s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)");
    }
    lua_pop(L, 1);
}

void ScriptContext::rethrowPending()
{
    if (!mCalls.pending)
        return;
    std::exception_ptr pending = mCalls.pending;
    mCalls.pending = nullptr;
    std::rethrow_exception(pending);
}

int ScriptContext::requireImpl(const char* name)
{
    if (!name)
        throw ScriptError("the script name must be a string");
    logInfo("ScriptContext::require", std::string("Require script ") + name);
    // The requiring script fails with the required one, so the error reaches
    // whoever ran the outer script (the map loader counts the map as failed)
    // and is reported once, by the outermost run.
    if (runScript(name, nullptr, false) != 0)
        throw ScriptError(mLastError);
    return 0;
}
