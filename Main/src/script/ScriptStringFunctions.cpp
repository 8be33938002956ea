#include "ScriptStringFunctions.h"

#include "ScriptPatternMatcher.h"

#include <lua.hpp>

#include <cctype>
#include <cstring>

#include <string.h>

// Every function here is called by Lua and may leave by longjmp (a Lua error,
// a refused allocation, the watch's stop): no frame holds an object with a
// destructor.
namespace
{
const char* const SPECIALS = "^$*+?.([%-";

// A position counted from the end when negative; never below 0.
std::ptrdiff_t absolutePosition(std::ptrdiff_t position, std::size_t length)
{
    if (position < 0)
        position += static_cast<std::ptrdiff_t>(length) + 1;
    return position >= 0 ? position : 0;
}

int pushFound(lua_State* L, const char* subject, const char* start, const char* end)
{
    lua_pushinteger(L, start - subject + 1);
    lua_pushinteger(L, end - subject);
    return 2;
}

int findOrMatch(lua_State* L, bool find)
{
    std::size_t length = 0;
    std::size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    std::ptrdiff_t start = absolutePosition(luaL_optinteger(L, 3, 1), length) - 1;
    if (start < 0)
        start = 0;
    else if (static_cast<std::size_t>(start) > length)
        start = static_cast<std::ptrdiff_t>(length);
    // As Lua 5.1 does, the test for specials stops at a zero byte.
    if (find && (lua_toboolean(L, 4) != 0 || std::strpbrk(pattern, SPECIALS) == nullptr))
    {
        // memmem takes linear time, where a naive search could take the
        // product of the lengths.
        const auto* found = static_cast<const char*>(
            ::memmem(subject + start, length - static_cast<std::size_t>(start), pattern, patternLength));
        if (found != nullptr)
            return pushFound(L, subject, found, found + patternLength);
        lua_pushnil(L);
        return 1;
    }
    ScriptPatternMatcher matcher(L, subject, length);
    const bool anchored = *pattern == '^';
    if (anchored)
        ++pattern;
    const char* const last = subject + length;
    for (const char* at = subject + start; at <= last; ++at)
    {
        if (const char* end = matcher.match(at, pattern))
        {
            if (!find)
                return matcher.pushCaptures(at, end);
            pushFound(L, subject, at, end);
            return matcher.pushCaptures(nullptr, nullptr) + 2;
        }
        if (anchored)
            break;
    }
    lua_pushnil(L);
    return 1;
}

int find(lua_State* L)
{
    return findOrMatch(L, true);
}

int match(lua_State* L)
{
    return findOrMatch(L, false);
}

// The iterator gmatch returns; its upvalues are the subject, the pattern and
// where the next search begins.  Patterns are not anchored here: '^' is itself.
int nextMatch(lua_State* L)
{
    std::size_t length = 0;
    const char* subject = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* pattern = lua_tostring(L, lua_upvalueindex(2));
    ScriptPatternMatcher matcher(L, subject, length);
    const char* const last = subject + length;
    for (const char* at = subject + lua_tointeger(L, lua_upvalueindex(3)); at <= last; ++at)
    {
        const char* end = matcher.match(at, pattern);
        if (end == nullptr)
            continue;
        // An empty match moves on by one, or the loop would stay there.
        lua_pushinteger(L, end - subject + (end == at ? 1 : 0));
        lua_replace(L, lua_upvalueindex(3));
        return matcher.pushCaptures(at, end);
    }
    return 0;
}

int gmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, nextMatch, 3);
    return 1;
}

// The replacement text: "%0" is the whole match, "%1".."%9" captures, '%'
// before anything else that character.  A '%' at the very end takes the
// string's terminating zero, as Lua 5.1 does.
void addTemplate(lua_State* L, ScriptPatternMatcher& matcher, luaL_Buffer* out, const char* start, const char* end)
{
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    for (std::size_t i = 0; i < length; ++i)
    {
        matcher.countSteps(1);
        if (text[i] != '%')
        {
            luaL_addchar(out, text[i]);
            continue;
        }
        const char escaped = text[++i];
        if (!std::isdigit(static_cast<unsigned char>(escaped)))
            luaL_addchar(out, escaped);
        else if (escaped == '0')
            luaL_addlstring(out, start, static_cast<std::size_t>(end - start));
        else
        {
            matcher.pushCapture(escaped - '1', start, end);
            luaL_addvalue(out);
        }
    }
}

void addReplacement(lua_State* L, ScriptPatternMatcher& matcher, luaL_Buffer* out, const char* start,
                    const char* end, int kind)
{
    if (kind == LUA_TNUMBER || kind == LUA_TSTRING)
    {
        addTemplate(L, matcher, out, start, end);
        return;
    }
    if (kind == LUA_TFUNCTION)
    {
        lua_pushvalue(L, 3);
        lua_call(L, matcher.pushCaptures(start, end), 1);
    }
    else
    {
        matcher.pushCapture(0, start, end);
        lua_gettable(L, 3);
    }
    // Nil or false keeps the match as it was.
    if (lua_toboolean(L, -1) == 0)
    {
        lua_pop(L, 1);
        lua_pushlstring(L, start, static_cast<std::size_t>(end - start));
    }
    else if (lua_isstring(L, -1) == 0)
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(out);
}

int gsub(lua_State* L)
{
    std::size_t length = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checkstring(L, 2);
    const int kind = lua_type(L, 3);
    const int most = luaL_optint(L, 4, static_cast<lua_Integer>(length + 1));
    const bool anchored = *pattern == '^';
    if (anchored)
        ++pattern;
    luaL_argcheck(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    ScriptPatternMatcher matcher(L, subject, length);
    const char* const last = subject + length;
    const char* at = subject;
    int count = 0;
    while (count < most)
    {
        const char* end = matcher.match(at, pattern);
        if (end != nullptr)
        {
            ++count;
            addReplacement(L, matcher, &out, at, end, kind);
        }
        if (end != nullptr && end > at)
            at = end;
        else if (at < last)
            luaL_addchar(&out, *at++);
        else
            break;
        if (anchored)
            break;
    }
    luaL_addlstring(&out, at, static_cast<std::size_t>(last - at));
    luaL_pushresult(&out);
    lua_pushinteger(L, count);
    return 2;
}

int rep(lua_State* L)
{
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    int times = luaL_checkint(L, 2);
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    // Repeating nothing gives nothing, however often: no need to count it.
    if (length > 0)
    {
        ScriptStepCounter steps(L);
        while (times-- > 0)
        {
            steps.count(1 + length / 64);
            luaL_addlstring(&out, text, length);
        }
    }
    luaL_pushresult(&out);
    return 1;
}
}

namespace ScriptStringFunctions
{
void install(lua_State* state)
{
    const luaL_Reg functions[] = {{"find", find}, {"match", match}, {"gmatch", gmatch}, {"gsub", gsub},
                                  {"rep", rep}};
    lua_getglobal(state, "string");
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        return;
    }
    for (const luaL_Reg& function : functions)
    {
        lua_pushcfunction(state, function.func);
        lua_setfield(state, -2, function.name);
    }
    // Lua 5.1 keeps gmatch's old name when built with its compatibility.
    lua_getfield(state, -1, "gfind");
    const bool hasOldName = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (hasOldName)
    {
        lua_pushcfunction(state, gmatch);
        lua_setfield(state, -2, "gfind");
    }
    lua_pop(state, 1);
}
}
