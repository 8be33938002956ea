/*
 * Keeps Lua values for C++ by storing each non-nil one in the registry under an integer key and
 * pushing it back for the length of one operation. Handles are made by fromStack or popFrom, and
 * copies share one Ref. Reads and writes go through pushOwn or pushOwnTable, work on that
 * temporary stack slot and drop it, so the stack height ends as it began. pushOwn tests the link's
 * state first, because it turns null when the context closes.
 */
#include "LuaObject.h"

#include <lua.hpp>

// Owns one registry key. Two owners would release the same key twice, after which luaL_ref could
// hand it out for two different values.
struct LuaObject::Ref
{
    Ref(LuaStateLinkRef link, int ref) : link(std::move(link)), ref(ref) {}
    ~Ref()
    {
        // Once the state is cleared its registry must not be touched, so the key is just
        // forgotten. luaL_unref ignores negative keys, which covers LUA_REFNIL.
        if (link->state)
            luaL_unref(link->state, LUA_REGISTRYINDEX, ref);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    LuaStateLinkRef link;
    int ref;
};

namespace
{
bool belongsTo(const LuaStateLink& link, lua_State* L)
{
    // All threads of one Lua state share a single registry table, so its address matches from a
    // coroutine as well as from the main thread.
    return link.state && lua_topointer(L, LUA_REGISTRYINDEX) == link.registry;
}
}

LuaObject LuaObject::fromStack(const LuaStateLinkRef& link, lua_State* L, int index)
{
    // The top test is needed beside the nil test: a positive index above the top reads as none,
    // which lua_isnil does not count as nil.
    if (!link || !belongsTo(*link, L) || index > lua_gettop(L) || lua_isnil(L, index))
        return LuaObject();
    // luaL_ref pops what it stores, so a copy is stored and the caller's stack stays as it was.
    lua_pushvalue(L, index);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return LuaObject(std::make_shared<Ref>(link, ref));
}

LuaObject LuaObject::popFrom(const LuaStateLinkRef& link)
{
    lua_State* L = link->state;
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        // Unlike in fromStack, a nil here keeps its link, so getState and getLink still work on
        // the result of reading a missing field.
        return LuaObject(std::make_shared<Ref>(link, LUA_REFNIL));
    }
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return LuaObject(std::make_shared<Ref>(link, ref));
}

bool LuaObject::pushOwn() const
{
    if (!mRef || !mRef->link->state)
        return false;
    // LUA_REFNIL has no registry entry, so this pushes nil and the caller still has one value to
    // pop.
    lua_rawgeti(mRef->link->state, LUA_REGISTRYINDEX, mRef->ref);
    return true;
}

void LuaObject::push(lua_State* L) const
{
    if (mRef && belongsTo(*mRef->link, L))
        lua_rawgeti(L, LUA_REGISTRYINDEX, mRef->ref);
    else
        lua_pushnil(L);
}

int LuaObject::type() const
{
    if (!pushOwn())
        return LUA_TNIL;
    lua_State* L = mRef->link->state;
    const int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

bool LuaObject::isNil() const { return type() == LUA_TNIL; }
bool LuaObject::isBoolean() const { return type() == LUA_TBOOLEAN; }
bool LuaObject::isNumber() const { return type() == LUA_TNUMBER; }
bool LuaObject::isString() const { return type() == LUA_TSTRING; }
bool LuaObject::isTable() const { return type() == LUA_TTABLE; }
bool LuaObject::isFunction() const { return type() == LUA_TFUNCTION; }

bool LuaObject::isUserData() const
{
    const int t = type();
    return t == LUA_TUSERDATA || t == LUA_TLIGHTUSERDATA;
}

std::string LuaObject::typeName() const
{
    return lua_typename(getState(), type());
}

bool LuaObject::getBoolean() const
{
    if (!pushOwn())
        return false;
    lua_State* L = mRef->link->state;
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

double LuaObject::getNumber() const
{
    if (!pushOwn())
        return 0.0;
    lua_State* L = mRef->link->state;
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

std::string LuaObject::getString() const
{
    if (!pushOwn())
        return std::string();
    lua_State* L = mRef->link->state;
    std::string value;
    // lua_tolstring would turn a number on the stack into a string; the copy
    // on the stack is ours, so the referenced value stays a number.
    std::size_t length = 0;
    // The text belongs to Lua and may be collected after the pop, so it is copied first. The
    // explicit length keeps embedded zero bytes.
    if (const char* text = lua_tolstring(L, -1, &length))
        value.assign(text, length);
    lua_pop(L, 1);
    return value;
}

StringW LuaObject::getWString() const
{
    return utf8ToUtf16(getString());
}

const void* LuaObject::getLightUserData() const
{
    if (!pushOwn())
        return nullptr;
    lua_State* L = mRef->link->state;
    const void* value = lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return value;
}

bool LuaObject::pushOwnTable() const
{
    if (!pushOwn())
        return false;
    if (lua_istable(mRef->link->state, -1))
        return true;
    lua_pop(mRef->link->state, 1);
    return false;
}

LuaObject LuaObject::getField(const std::string& key) const
{
    if (!pushOwnTable())
        return LuaObject();
    lua_State* L = mRef->link->state;
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    // lua_rawget has replaced the key with the field's value; removing the table beneath leaves
    // just that value for popFrom to take.
    lua_remove(L, -2);
    return popFrom(mRef->link);
}

LuaObject LuaObject::getField(int index) const
{
    if (!pushOwnTable())
        return LuaObject();
    lua_State* L = mRef->link->state;
    lua_rawgeti(L, -1, index);
    lua_remove(L, -2);
    return popFrom(mRef->link);
}

void LuaObject::setField(const std::string& key, const LuaObject& value) const
{
    if (!pushOwn())
        return;
    lua_State* L = mRef->link->state;
    if (lua_istable(L, -1))
    {
        lua_pushlstring(L, key.data(), key.size());
        // A value of another state arrives as nil here, which erases the field.
        value.push(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void LuaObject::setField(int index, const LuaObject& value) const
{
    if (!pushOwn())
        return;
    lua_State* L = mRef->link->state;
    if (lua_istable(L, -1))
    {
        value.push(L);
        lua_rawseti(L, -2, index);
    }
    lua_pop(L, 1);
}

namespace
{
// Sets t[key] = the value on top of the stack, for the table just below it.
template <class PushValue>
void setKeyed(lua_State* L, const std::string& key, PushValue pushValue)
{
    // The caller has already pushed the target. lua_rawset consumes key and value, so the single
    // pop below removes the target whether or not it was a table.
    if (lua_istable(L, -1))
    {
        lua_pushlstring(L, key.data(), key.size());
        pushValue(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}
}

void LuaObject::setNumber(const std::string& key, double value) const
{
    if (pushOwn())
        setKeyed(mRef->link->state, key, [value](lua_State* L) { lua_pushnumber(L, value); });
}

void LuaObject::setString(const std::string& key, const std::string& value) const
{
    if (pushOwn())
        setKeyed(mRef->link->state, key, [&value](lua_State* L) { lua_pushlstring(L, value.data(), value.size()); });
}

void LuaObject::setBoolean(const std::string& key, bool value) const
{
    if (pushOwn())
        setKeyed(mRef->link->state, key, [value](lua_State* L) { lua_pushboolean(L, value); });
}

void LuaObject::setNil(const std::string& key) const
{
    if (pushOwn())
        setKeyed(mRef->link->state, key, [](lua_State* L) { lua_pushnil(L); });
}

int LuaObject::getCount() const
{
    if (!pushOwn())
        return 0;
    lua_State* L = mRef->link->state;
    const int count = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
    lua_pop(L, 1);
    return count;
}

lua_State* LuaObject::getState() const
{
    return mRef ? mRef->link->state : nullptr;
}

const LuaStateLinkRef& LuaObject::getLink() const
{
    static const LuaStateLinkRef none;
    return mRef ? mRef->link : none;
}

bool LuaObject::sameValue(const LuaObject& other) const
{
    lua_State* L = getState();
    if (!L)
        return other.isNil();
    // Both values go onto this handle's state, so one from another state is compared as nil.
    push(L);
    other.push(L);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}
