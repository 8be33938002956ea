#pragma once

#include "LuaObject.h"
#include "ScriptArgs.h"
#include "ScriptError.h"
#include "ScriptTarget.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

// What a script context keeps for the calls into its bound functions.  Lua 5.1
// unwinds with longjmp, so a C++ exception must never pass through Lua and a
// Lua error never through a C++ frame with live objects: a bound function
// catches every exception, keeps any that is not a ScriptError as `pending`,
// and raises the Lua error only once its C++ objects are gone; the C++ code
// that ran the script rethrows `pending` once Lua has returned.
struct ScriptCallState
{
    LuaStateLinkRef link;
    std::exception_ptr pending;   // the first exception of the running script
    std::string errorText;        // the text of the Lua error being raised
};

// Calling C++ functions from Lua with arguments converted by the parameter
// types.  The n-th Lua argument goes to the n-th parameter: text receives
// Lua's to-string conversion (nil and non-convertible values give a null
// pointer, or an empty std::string); numbers Lua's to-number conversion (0
// for anything else; integers saturate); bool Lua's truth value; LuaObject the
// value itself; StringW the UTF-8 text as UTF-16.
namespace ScriptBinding
{
inline bool present(lua_State* L, int index) { return index <= lua_gettop(L); }

template <class T>
T toInteger(double value)
{
    if (std::isnan(value))
        return 0;
    if constexpr (std::is_signed<T>::value)
    {
        if (value <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (value >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(value);
    }
    else
    {
        // Negative numbers wrap as a C cast through a wide integer would: -1 is the maximum.
        if (value <= -9.2e18 || value >= 1.8e19)
            return value < 0 ? T(0) : std::numeric_limits<T>::max();
        if (value < 0)
            return static_cast<T>(static_cast<std::int64_t>(value));
        if (value >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(value);
    }
}

template <class T, class = void>
struct Arg
{
    static_assert(sizeof(T) == 0, "this parameter type cannot be converted from Lua");
};

template <class T>
struct Arg<T, std::enable_if_t<std::is_arithmetic<T>::value && !std::is_same<T, bool>::value>>
{
    using Stored = T;
    static T get(lua_State* L, int index, const ScriptCallState&)
    {
        const double value = present(L, index) ? lua_tonumber(L, index) : 0.0;
        if constexpr (std::is_floating_point<T>::value)
            return static_cast<T>(value);
        else
            return toInteger<T>(value);
    }
};

template <>
struct Arg<bool>
{
    using Stored = bool;
    static bool get(lua_State* L, int index, const ScriptCallState&)
    {
        return present(L, index) && lua_toboolean(L, index) != 0;
    }
};

template <>
struct Arg<const char*>
{
    using Stored = const char*;
    // Valid while the argument is on the stack, that is for the whole call.
    static const char* get(lua_State* L, int index, const ScriptCallState&)
    {
        return present(L, index) ? lua_tostring(L, index) : nullptr;
    }
};

template <>
struct Arg<std::string>
{
    using Stored = std::string;
    static std::string get(lua_State* L, int index, const ScriptCallState&)
    {
        std::size_t length = 0;
        const char* text = present(L, index) ? lua_tolstring(L, index, &length) : nullptr;
        return text ? std::string(text, length) : std::string();
    }
};

template <>
struct Arg<StringW>
{
    using Stored = StringW;
    static StringW get(lua_State* L, int index, const ScriptCallState& calls)
    {
        return utf8ToUtf16(Arg<std::string>::get(L, index, calls));
    }
};

template <>
struct Arg<LuaObject>
{
    using Stored = LuaObject;
    static LuaObject get(lua_State* L, int index, const ScriptCallState& calls)
    {
        return LuaObject::fromStack(calls.link, L, index);
    }
};

template <class T, class = void>
struct Result
{
    static_assert(sizeof(T) == 0, "this result type cannot be converted to Lua");
};

template <class T>
struct Result<T, std::enable_if_t<std::is_arithmetic<T>::value && !std::is_same<T, bool>::value>>
{
    static void push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
};

template <>
struct Result<bool>
{
    static void push(lua_State* L, bool value) { lua_pushboolean(L, value); }
};

template <>
struct Result<const char*>
{
    static void push(lua_State* L, const char* value)
    {
        if (value)
            lua_pushstring(L, value);
        else
            lua_pushnil(L);
    }
};

template <>
struct Result<char*> : Result<const char*>
{
};

template <>
struct Result<std::string>
{
    static void push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
};

template <>
struct Result<StringW>
{
    static void push(lua_State* L, const StringW& value) { Result<std::string>::push(L, utf16ToUtf8(value)); }
};

template <>
struct Result<LuaObject>
{
    static void push(lua_State* L, const LuaObject& value) { value.push(L); }
};

template <class T>
void pushValue(lua_State* L, const T& value)
{
    Result<std::decay_t<T>>::push(L, value);
}

template <class R, class... A, class Call, std::size_t... I>
int invokeWith(lua_State* L, const ScriptCallState& calls, Call& call, std::index_sequence<I...>)
{
    // Braced initialisation converts the arguments in order, first to last.
    std::tuple<typename Arg<std::decay_t<A>>::Stored...> args{
        Arg<std::decay_t<A>>::get(L, static_cast<int>(I) + 1, calls)...};
    (void)args;
    if constexpr (std::is_void<R>::value)
    {
        call(static_cast<A&&>(std::get<I>(args))...);
        return 0;
    }
    else
    {
        pushValue(L, call(static_cast<A&&>(std::get<I>(args))...));
        return 1;
    }
}

template <class R, class... A, class Call>
int invoke(lua_State* L, const ScriptCallState& calls, Call call)
{
    return invokeWith<R, A...>(L, calls, call, std::index_sequence_for<A...>());
}

// The user data behind every bound function.
class BindingBase
{
public:
    BindingBase(ScriptCallState* calls, std::string name) : mCalls(calls), mName(std::move(name)) {}
    virtual ~BindingBase() = default;
    BindingBase(const BindingBase&) = delete;
    BindingBase& operator=(const BindingBase&) = delete;

    // Only for callees that can end before the function: a call after the end
    // is a script error.
    void watch(std::weak_ptr<const void> life)
    {
        mLife = std::move(life);
        mChecked = true;
    }

    // The number of results, or -1 with the error text set.  Never throws.
    int guardedCall(lua_State* L) noexcept;
    ScriptCallState& calls() const { return *mCalls; }
    const std::string& name() const { return mName; }

protected:
    virtual int call(lua_State* L) = 0;
    ScriptCallState* mCalls;

private:
    std::string mName;
    std::weak_ptr<const void> mLife;
    bool mChecked = false;
};

template <class F>
class FunctionBinding final : public BindingBase
{
public:
    FunctionBinding(ScriptCallState* calls, std::string name, F function)
        : BindingBase(calls, std::move(name)), mFunction(std::move(function))
    {
    }

protected:
    int call(lua_State* L) override { return mFunction(L, *mCalls); }

private:
    F mFunction;
};

// Gives the new binding on top of the stack its metatable and replaces it with
// the Lua function that calls it.
void finishFunction(lua_State* L);

// Pushes a Lua function that runs `function(L, calls)` for each call.
template <class F>
BindingBase* pushFunction(lua_State* L, ScriptCallState* calls, const std::string& name, F function)
{
    using Binding = FunctionBinding<F>;
    static_assert(alignof(Binding) <= alignof(double), "Lua aligns user data for a double");
    void* memory = lua_newuserdata(L, sizeof(Binding));
    auto* binding = new (memory) Binding(calls, name, std::move(function));
    finishFunction(L);
    return binding;
}

// `args` (when not empty) refuses a call before any argument is converted.
template <class Callee, class C, class R, class... A>
void pushMember(lua_State* L, ScriptCallState* calls, const std::string& name, Callee* callee, R (C::*member)(A...),
                const ScriptArgs& args = ScriptArgs())
{
    static_assert(std::is_base_of<C, Callee>::value, "the member function must belong to the callee's class");
    C* object = callee;
    BindingBase* binding = pushFunction(L, calls, name, [object, member, args](lua_State* L, const ScriptCallState& calls) {
        args.check(L);
        return invoke<R, A...>(L, calls, [object, member](auto&&... args) -> R {
            return (object->*member)(std::forward<decltype(args)>(args)...);
        });
    });
    if constexpr (std::is_base_of<ScriptTarget, Callee>::value)
        binding->watch(callee->scriptLifeToken());
}

template <class Callee, class C, class R, class... A>
void pushMember(lua_State* L, ScriptCallState* calls, const std::string& name, Callee* callee,
                R (C::*member)(A...) const, const ScriptArgs& args = ScriptArgs())
{
    static_assert(std::is_base_of<C, Callee>::value, "the member function must belong to the callee's class");
    const C* object = callee;
    BindingBase* binding = pushFunction(L, calls, name, [object, member, args](lua_State* L, const ScriptCallState& calls) {
        args.check(L);
        return invoke<R, A...>(L, calls, [object, member](auto&&... args) -> R {
            return (object->*member)(std::forward<decltype(args)>(args)...);
        });
    });
    if constexpr (std::is_base_of<ScriptTarget, Callee>::value)
        binding->watch(callee->scriptLifeToken());
}

template <class R, class... A>
void pushFree(lua_State* L, ScriptCallState* calls, const std::string& name, R (*function)(A...))
{
    pushFunction(L, calls, name, [function](lua_State* L, const ScriptCallState& calls) {
        return invoke<R, A...>(L, calls, function);
    });
}
}
