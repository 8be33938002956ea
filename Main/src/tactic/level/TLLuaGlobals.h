#pragma once

// The mission script keeps its state in global Lua variables: a battle save
// holds them as an object of typed children, and a load makes the globals
// what the save says again, leaving functions, user data and the standard
// library alone.  Booleans, numbers, strings and tables are kept; number
// keys are written "[1]" or "[2.5]", and read back whole.

#include "LuaObject.h"
#include "ObjectAttribute.h"

#include <string>

class ScriptContext;

// Every global of the context that is neither excluded nor of a kind the save
// cannot hold, into `section`.
void saveLuaGlobals(const ScriptContext& context, const ObjectAttributeRef& section);
// Globals the save lacks are removed (at any depth), then the saved ones set
// in name order.  A null section changes nothing.
void loadLuaGlobals(const ScriptContext& context, const ObjectAttributeRef& section);

// One value under `name` in `parent`; tables recursively, each table once.
void writeLuaValue(const std::string& name, const LuaObject& value, const ObjectAttributeRef& parent);
// One saved child into `table`; an object becomes a table, merged into a
// table that is there already.
void readLuaValue(const LuaObject& table, const AttributeRef& child);
// Removes `key` from `table` unless `saved` holds `name`; a kept table has
// its own entries pruned against the saved object.
void pruneLuaValue(const LuaObject& table, const ObjectAttributeRef& saved, const LuaObject& key,
                   const std::string& name, const LuaObject& value);
// The child name of a key: the string itself, "[" + the number + "]" for a
// number; empty for any other kind, which the save skips.
std::string luaKeyName(const LuaObject& key);
// The global names a save never writes nor a load changes.
bool isExcludedLuaGlobal(const std::string& name);
