#pragma once

#include "TextConvert.h"

#include <memory>
#include <string>

struct lua_State;

// The Lua state a ScriptContext owns, shared with every value handle made in
// it.  The context clears `state` before closing it, so handles that outlive
// their context become nil instead of touching a closed state.
struct LuaStateLink
{
    lua_State* state = nullptr;
    const void* registry = nullptr;   // identifies the state from any of its threads
};
using LuaStateLinkRef = std::shared_ptr<LuaStateLink>;

// A reference to one Lua value (kept in the state's registry).  Copies refer to
// the same value.  Every table access is raw: no metamethod runs, so no Lua
// error can jump over the caller's C++ frames.  Main thread only.
class LuaObject
{
public:
    // Nil, belonging to no state.
    LuaObject() = default;
    // The value at `index` of `L`'s stack; `L` is the linked state or one of its threads.
    static LuaObject fromStack(const LuaStateLinkRef& link, lua_State* L, int index);
    // Takes the value on top of the linked state's stack, popping it.
    static LuaObject popFrom(const LuaStateLinkRef& link);

    bool isNil() const;
    bool isBoolean() const;
    bool isNumber() const;
    bool isString() const;   // a string proper; numbers do not count
    bool isTable() const;
    bool isFunction() const;
    bool isUserData() const;  // full or light
    int type() const;         // LUA_TNIL, LUA_TNUMBER, …
    std::string typeName() const;

    bool getBoolean() const;              // Lua's truth value
    double getNumber() const;             // 0 unless a number or numeric string
    std::string getString() const;        // strings and numbers as text, else empty
    StringW getWString() const;           // the UTF-8 string as UTF-16
    const void* getLightUserData() const; // null unless light user data

    // Raw table access; reading a non-table gives nil, writing to one does nothing.
    LuaObject getField(const std::string& key) const;
    LuaObject getField(int index) const;
    void setField(const std::string& key, const LuaObject& value) const;
    void setField(int index, const LuaObject& value) const;
    void setNumber(const std::string& key, double value) const;
    void setString(const std::string& key, const std::string& value) const;
    void setBoolean(const std::string& key, bool value) const;
    void setNil(const std::string& key) const;
    // The length operator's result (border of the array part); 0 for non-tables.
    int getCount() const;

    // Pushes the value onto `L`, which must be the linked state or one of its
    // threads; nil for a value of another state or of a closed one.
    void push(lua_State* L) const;
    lua_State* getState() const;
    const LuaStateLinkRef& getLink() const;
    bool sameValue(const LuaObject& other) const;   // raw equality

private:
    struct Ref;
    explicit LuaObject(std::shared_ptr<Ref> ref) : mRef(std::move(ref)) {}
    // Pushes onto the linked state; false (nothing pushed) when there is none.
    bool pushOwn() const;
    // Pushes the value when it is a table; false (nothing pushed) otherwise.
    bool pushOwnTable() const;

    std::shared_ptr<Ref> mRef;
};
