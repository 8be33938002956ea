#pragma once

#include "ScriptContext.h"
#include "ScriptHandle.h"
#include "ScriptTarget.h"
#include "SharedRef.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The instance number of the next script class; never reused during a run.
extern std::uint32_t nextScriptClassId;

// The base of every script class: its instance number makes its method
// globals unique ("method" + id + "_" + name).
class ScriptClassBase : public ScriptTarget
{
public:
    ScriptClassBase();
    virtual ~ScriptClassBase() = default;
    ScriptClassBase(const ScriptClassBase&) = delete;
    ScriptClassBase& operator=(const ScriptClassBase&) = delete;

    std::uint32_t getId() const { return mId; }

    // The native object behind a script object made by a ScriptClass<T>: null
    // when the value has no "_ptr"; a ScriptError (a Lua error inside a bound
    // function) when "_ptr" belongs to another class or its object is gone.
    template <class T>
    static T* getObjectPointer(const LuaObject& scriptObject)
    {
        return static_cast<T*>(ScriptHandle::get(scriptObject, &ScriptHandle::kindOf<T>, "script object"));
    }

    // The same without the error: null also for another class's handle, a
    // forged "_ptr" and an object that is gone.
    template <class T>
    static T* findObjectPointer(const LuaObject& scriptObject)
    {
        return static_cast<T*>(ScriptHandle::find(scriptObject, &ScriptHandle::kindOf<T>));
    }

private:
    std::uint32_t mId;
};

// How a script class learns whether a native object of type T still exists:
// objects deriving from ScriptTarget answer for themselves, others have no
// answer and every script object of them counts as gone.  A script class
// whose object type is only declared so far (its subsystem comes later)
// specialises this, since the default needs the complete type.
template <class T>
struct ScriptObjectLife
{
    static std::weak_ptr<const void> of(T* object)
    {
        if constexpr (std::is_base_of<ScriptTarget, T>::value)
            return object->scriptLifeToken();
        else
            return std::weak_ptr<const void>();
    }
};

// Other subsystems know the base under this name.
using ScriptBinder = ScriptClassBase;

// Hands objects of class T to scripts as script objects: tables holding the
// object in "_ptr" and one field per method.  A concrete class registers its
// methods in its constructor; each is a member function whose first parameter
// is the script object (a LuaObject), from which getPtr finds the native
// object.  The method globals go when the script class goes; a script object
// used after that, or after its native object ended, gives a Lua error.  For
// that the class needs the object's life token: classes over T deriving from
// ScriptTarget have it; others override getLifeToken.
template <class T>
class ScriptClass : public ScriptClassBase
{
public:
    explicit ScriptClass(const ScriptContextRef& context) : mContext(context) {}
    ~ScriptClass() override
    {
        for (const std::string& name : mMethodNames)
            mContext->removeGlobal(uniqueName(name));
        mMethodNames.clear();
        mContext.setNull();
    }

    std::string uniqueName(const std::string& methodName) const
    {
        return "method" + std::to_string(getId()) + "_" + methodName;
    }

    // Nil for null; a new table at every call.
    LuaObject makeScriptObject(T* object) const
    {
        if (!object)
            return mContext->newNil();
        lua_State* L = mContext->getState();
        lua_newtable(L);
        lua_pushliteral(L, "_ptr");
        ScriptHandle::push(L, object, &ScriptHandle::kindOf<T>, getLifeToken(object));
        lua_rawset(L, -3);
        for (const std::string& name : mMethodNames)
        {
            lua_pushlstring(L, name.data(), name.size());
            const std::string global = uniqueName(name);
            lua_pushlstring(L, global.data(), global.size());
            lua_rawget(L, LUA_GLOBALSINDEX);
            lua_rawset(L, -3);
        }
        return LuaObject::popFrom(mContext->getLink());
    }
    LuaObject makeScriptObject(const SharedRef<T>& object) const { return makeScriptObject(object.get()); }
    LuaObject getLuaObject(T* object) const { return makeScriptObject(object); }

    static T* getPtr(const LuaObject& scriptObject) { return getObjectPointer<T>(scriptObject); }
    // For methods that answer a missing or dead object with a neutral result.
    static T* findPtr(const LuaObject& scriptObject) { return findObjectPointer<T>(scriptObject); }

    const ScriptContextRef& getContext() const { return mContext; }
    const std::vector<std::string>& getMethodNames() const { return mMethodNames; }
    // The methods registered with a shape, name and shape, in order.
    const std::vector<std::pair<std::string, std::string>>& getMethodShapes() const { return mMethodShapes; }

protected:
    // Registers `member` of the concrete class D as the method `name`.
    template <class Member>
    void registerMethod(const std::string& name, Member member)
    {
        registerMethod(name, std::string(), member);
    }
    // The same with the arguments after the object checked against `shape`
    // (ScriptArgs); the object itself is the method's to judge.
    template <class Member>
    void registerMethod(const std::string& name, const std::string& shape, Member member)
    {
        using D = typename MemberClass<Member>::type;
        static_assert(std::is_base_of<ScriptClass, D>::value, "methods belong to the concrete script class");
        if (!isValidScriptShape(shape))
            throw std::invalid_argument(name + ": the argument shape '" + shape + "' is malformed");
        mMethodNames.push_back(name);
        if (!shape.empty())
            mMethodShapes.emplace_back(name, shape);
        mContext->registerFunction(uniqueName(name), static_cast<D*>(this), member, ScriptArgs{name, shape, 2});
    }

    // Without an override: ScriptObjectLife<T> (every call fails for a type
    // that is no ScriptTarget until the class overrides this).
    virtual std::weak_ptr<const void> getLifeToken(T* object) const { return ScriptObjectLife<T>::of(object); }

private:
    template <class M>
    struct MemberClass;
    template <class C, class R, class... A>
    struct MemberClass<R (C::*)(A...)>
    {
        using type = C;
    };
    template <class C, class R, class... A>
    struct MemberClass<R (C::*)(A...) const>
    {
        using type = C;
    };

    ScriptContextRef mContext;
    std::vector<std::string> mMethodNames;
    std::vector<std::pair<std::string, std::string>> mMethodShapes;
};
