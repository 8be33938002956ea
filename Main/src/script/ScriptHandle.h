#pragma once

#include "LuaObject.h"

#include <memory>

struct lua_State;

// The "_ptr" of script objects and data-tree node tables: a user data value
// holding the object's address, the kind of object (so one class's table
// cannot reach another class's methods) and a weak reference that tells
// whether the object still exists.  One live handle per object and kind is
// reused, so two tables of one object hold equal "_ptr" values.
namespace ScriptHandle
{
// A distinct address per kind: &ScriptHandle::kindOf<T>.
template <class T>
inline const char kindOf = 0;

// Pushes the handle onto `L`.
void push(lua_State* L, void* address, const void* kind, const std::weak_ptr<const void>& life);

// The address held by the table's "_ptr": null when the value is no table or
// has no "_ptr"; a ScriptError when "_ptr" is not a handle of this kind or its
// object no longer exists.  `what` names the object in the error ("script object").
void* get(const LuaObject& table, const void* kind, const char* what);

// The same lookup for callers that answer a wrong object with a neutral
// result instead of a Lua error: null when the value is no table, has no
// "_ptr", holds another kind's handle or anything else, or its object is gone.
void* find(const LuaObject& table, const void* kind);
}
