/*
 * Wraps C++ addresses as Lua user data and turns them back into pointers. Pushing looks in a table
 * of handles per kind and makes a new one only when none fits; reading starts from a table's
 * "_ptr" and accepts a value by its metatable, then by its kind and whether its object lives. The
 * metatable and the tables sit in the Lua registry, made at first use, so each Lua state has its
 * own.
 */
#include "ScriptHandle.h"

#include "ScriptError.h"

#include <lua.hpp>

#include <new>
#include <string>

namespace
{
// Built inside memory that Lua owns; its weak reference is released by destroyHandle, which Lua
// calls through __gc.
struct Handle
{
    void* address;
    const void* kind;
    std::weak_ptr<const void> life;
};

// Their addresses are registry keys.
const char gMetatableKey = 0;
const char gCacheKey = 0;

int destroyHandle(lua_State* L)
{
    static_cast<Handle*>(lua_touserdata(L, 1))->~Handle();
    return 0;
}

void pushRegistryTable(lua_State* L, const char* key)
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void pushMetatable(lua_State* L)
{
    pushRegistryTable(L, &gMetatableKey);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, destroyHandle);
    lua_setfield(L, -2, "__gc");
    // An ordinary getmetatable in a script then yields this false instead of the table, which
    // keeps __gc out of its reach.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pushlightuserdata(L, const_cast<char*>(&gMetatableKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the weak-valued table of the handles of one kind, keyed by address.
void pushCache(lua_State* L, const void* kind)
{
    pushRegistryTable(L, &gCacheKey);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(&gCacheKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, const_cast<void*>(kind));
    lua_rawget(L, -2);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        // Weak values: being listed here does not keep a handle from being collected.
        lua_pushliteral(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, const_cast<void*>(kind));
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

// The handle at `index`, or null when the value is none of ours.
Handle* toHandle(lua_State* L, int index)
{
    void* data = lua_touserdata(L, index);
    // Other libraries' user data has an address too, so the metatable decides. A negative `index`
    // works because nothing is pushed before its last use.
    if (!data || lua_islightuserdata(L, index) || !lua_getmetatable(L, index))
        return nullptr;
    pushMetatable(L);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ours ? static_cast<Handle*>(data) : nullptr;
}

// The handle held by a "_ptr" value, or null.
const Handle* handleOf(const LuaObject& ptr)
{
    lua_State* L = ptr.getState();
    ptr.push(L);
    const Handle* handle = toHandle(L, -1);
    lua_pop(L, 1);
    return handle;
}
}

namespace ScriptHandle
{
void push(lua_State* L, void* address, const void* kind, const std::weak_ptr<const void>& life)
{
    pushCache(L, kind);
    lua_pushlightuserdata(L, address);
    lua_rawget(L, -2);
    // When owner_before is false both ways, the two references share one control block, so the
    // cached handle belongs to the same object.
    if (Handle* cached = toHandle(L, -1))
    {
        // A handle of an object that died is not reused for a newcomer at the same address.
        if (!cached->life.expired() && !cached->life.owner_before(life) && !life.owner_before(cached->life))
        {
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);
    void* memory = lua_newuserdata(L, sizeof(Handle));
    // Built before the metatable goes on, or __gc could run the destructor on raw memory.
    new (memory) Handle{address, kind, life};
    pushMetatable(L);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, address);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void* get(const LuaObject& table, const void* kind, const char* what)
{
    const LuaObject ptr = table.getField("_ptr");
    if (!ptr.getState() || ptr.isNil())
        return nullptr;
    const Handle* handle = handleOf(ptr);
    if (!handle || handle->kind != kind)
        throw ScriptError(std::string("'_ptr' of this table does not hold a ") + what);
    if (handle->life.expired())
        throw ScriptError(std::string("the ") + what + " no longer exists");
    // A plain pointer: nothing here keeps the object alive once the check is done.
    return handle->address;
}

void* find(const LuaObject& table, const void* kind)
{
    const LuaObject ptr = table.getField("_ptr");
    if (!ptr.getState() || ptr.isNil())
        return nullptr;
    const Handle* handle = handleOf(ptr);
    if (!handle || handle->kind != kind || handle->life.expired())
        return nullptr;
    return handle->address;
}
}
