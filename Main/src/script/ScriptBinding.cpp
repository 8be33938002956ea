#include "ScriptBinding.h"

#include "ScriptCaller.h"
#include "ScriptMemory.h"

#include "OgreExt/Exception.h"

namespace ScriptBinding
{
namespace
{
// Its address is the registry key of the bound functions' metatable.
const char gBindingMetatableKey = 0;

int destroyBinding(lua_State* L)
{
    static_cast<BindingBase*>(lua_touserdata(L, 1))->~BindingBase();
    return 0;
}

// Nothing with a destructor lives in this frame: lua_error jumps out of it.
int raiseError(lua_State* L, BindingBase* binding)
{
    const ScriptCallState& calls = binding->calls();
    luaL_where(L, 1);
    lua_pushlstring(L, calls.errorText.data(), calls.errorText.size());
    lua_concat(L, 2);
    return lua_error(L);
}

int trampoline(lua_State* L)
{
    auto* binding = static_cast<BindingBase*>(lua_touserdata(L, lua_upvalueindex(1)));
    // Set and put back by hand: raiseError leaves by longjmp.
    lua_State* const outer = ScriptCaller::getRunning();
    ScriptCaller::setRunning(L);
    const int results = binding->guardedCall(L);
    ScriptCaller::setRunning(outer);
    return results < 0 ? raiseError(L, binding) : results;
}
}

int BindingBase::guardedCall(lua_State* L) noexcept
{
    // A refused allocation would jump over the C++ objects of the call.
    const ScriptMemory::HostWork hostWork(ScriptMemory::of(L));
    try
    {
        if (mChecked && mLife.expired())
            throw ScriptError("the object behind this function no longer exists");
        return call(L);
    }
    catch (const ScriptArgumentError& error)
    {
        // A method's error names the method, not the global behind it.
        mCalls->errorText = error.what();
        return -1;
    }
    catch (const ScriptError& error)
    {
        mCalls->errorText = error.what();
    }
    catch (const Ogre::Exception& error)
    {
        // The text reaches the console; the engine logged its full form.
        mCalls->errorText = OgreExt::playerDescription(error);
        if (!mCalls->pending)
            mCalls->pending = std::current_exception();
    }
    catch (const std::exception& error)
    {
        mCalls->errorText = error.what();
        if (!mCalls->pending)
            mCalls->pending = std::current_exception();
    }
    catch (...)
    {
        mCalls->errorText = "unknown exception";
        if (!mCalls->pending)
            mCalls->pending = std::current_exception();
    }
    mCalls->errorText = mName + ": " + mCalls->errorText;
    return -1;
}

void finishFunction(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&gBindingMetatableKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushcfunction(L, destroyBinding);
        lua_setfield(L, -2, "__gc");
        // Hidden from getmetatable, so no script can call __gc twice.
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
        lua_pushlightuserdata(L, const_cast<char*>(&gBindingMetatableKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, trampoline, 1);
}
}
