/*
 * Holds one Lua thread pointer for the whole program. getPosition searches that thread's call
 * stack for a script line, and runNamed compiles code under a given name, then calls it through
 * the context.
 */
#include "ScriptCaller.h"

#include "ScriptContext.h"

#include <lua.hpp>

namespace
{
lua_State* gRunning = nullptr;
}

namespace ScriptCaller
{
lua_State* getRunning()
{
    return gRunning;
}

void setRunning(lua_State* state)
{
    gRunning = state;
}

std::string getPosition()
{
    if (gRunning == nullptr)
        return std::string();
    // Level 0 is the bound function itself.
    lua_Debug where;
    // Goes outward from the caller; C functions report line -1 and are passed over.
    for (int level = 1; lua_getstack(gRunning, level, &where) != 0; ++level)
        if (lua_getinfo(gRunning, "Sl", &where) != 0 && where.currentline > 0)
            return std::string(where.short_src) + ":" + std::to_string(where.currentline);
    return std::string();
}

int runNamed(ScriptContext& context, const std::string& code, const std::string& name)
{
    lua_State* L = context.getState();
    // "=" asks Lua to show the name as it is.
    const std::string chunkName = "=" + name;
    if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0)
    {
        // Drops this message because doString compiles the text again and reports the failure
        // itself.
        lua_pop(L, 1);
        return context.doString(code);
    }
    return context.callFunction(LuaObject::popFrom(context.getLink()));
}
}
