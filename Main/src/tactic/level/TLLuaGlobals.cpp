/*
 * Moves a script's global variables to and from a tree of typed attributes. Saving walks the
 * globals and writes booleans, numbers, strings and tables as named children, with tables as
 * nested objects. Loading first prunes what the save lacks, then reads the saved children into the
 * live tables. Both walks work on copied entry lists and carry the path of tables above the
 * current value, which ends cycles. Key names must survive the round trip, so `luaKeyName` and
 * `keyFromName` have to change together.
 */
#include "TLLuaGlobals.h"

#include "ScriptContext.h"
#include "TextConvert.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <lua.hpp>

#include <charconv>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace
{
// Integers below this are written without a fraction and read back exactly.
const double LARGEST_WHOLE_KEY = 9.0e15;

// Tables on the way from the globals down to the value at hand: a table met
// again on it is a cycle, which is neither written nor pruned.
using TablePath = std::set<const void*>;
using Entries = std::vector<std::pair<LuaObject, LuaObject>>;

// The address serves only for comparison and is never dereferenced. A table without a state gives
// null.
const void* tableIdentity(const LuaObject& table)
{
    lua_State* L = table.getState();
    if (L == nullptr)
        return nullptr;
    table.push(L);
    const void* identity = lua_topointer(L, -1);
    lua_pop(L, 1);
    return identity;
}

// Taken whole before anything changes, so that entries set or removed
// meanwhile cannot upset the traversal.
Entries tableEntries(const LuaObject& table)
{
    Entries entries;
    lua_State* L = table.getState();
    // Three slots hold the table, the key and the value during the traversal.
    if (L == nullptr || !table.isTable() || !lua_checkstack(L, 3))
        return entries;
    table.push(L);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0)
    {
        entries.emplace_back(LuaObject::fromStack(table.getLink(), L, -2), LuaObject::fromStack(table.getLink(), L, -1));
        // Only the value is popped: `lua_next` needs the key on top to find the next entry. At the
        // end it pushes nothing, which leaves just the table to remove.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return entries;
}

// Raw access keeps a script's `__newindex` from running or diverting the write. A nil value
// removes the entry, which is how pruning deletes. A nil key is turned away because Lua raises an
// error on it.
void setEntry(const LuaObject& table, const LuaObject& key, const LuaObject& value)
{
    lua_State* L = table.getState();
    if (L == nullptr || !table.isTable() || key.isNil())
        return;
    table.push(L);
    key.push(L);
    value.push(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Raw access again, so a value supplied by `__index` does not pass for an entry of the table
// itself.
LuaObject getEntry(const LuaObject& table, const LuaObject& key)
{
    lua_State* L = table.getState();
    if (L == nullptr || !table.isTable())
        return LuaObject();
    table.push(L);
    key.push(L);
    lua_rawget(L, -2);
    LuaObject value = LuaObject::fromStack(table.getLink(), L, -1);
    // `lua_rawget` has replaced the key with the value, so two items remain: the table and the
    // value.
    lua_pop(L, 2);
    return value;
}

// "[2.5]" is the number 2.5 only when the whole text between the brackets is
// a number; anything else stays the string it is.
LuaObject keyFromName(const LuaObject& table, const std::string& name)
{
    lua_State* L = table.getState();
    double number = 0.0;
    bool isNumber = false;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
    {
        const char* first = name.data() + 1;
        const char* last = name.data() + name.size() - 1;
        const std::from_chars_result read = std::from_chars(first, last, number);
        // "[1x]" stops before `last` and stays a string. NaN is refused because Lua does not
        // accept it as a key.
        isNumber = read.ec == std::errc() && read.ptr == last && !std::isnan(number);
    }
    if (isNumber)
        lua_pushnumber(L, number);
    else
        lua_pushlstring(L, name.data(), name.size());
    return LuaObject::popFrom(table.getLink());
}

LuaObject newValue(const LuaObject& table, const AttributeRef& child)
{
    lua_State* L = table.getState();
    switch (child->typeCode())
    {
    case ATTR_BOOLEAN:
        lua_pushboolean(L, static_cast<const BooleanAttribute&>(*child).readValue() ? 1 : 0);
        break;
    case ATTR_FLOAT:
        lua_pushnumber(L, static_cast<const FloatAttribute&>(*child).readValue());
        break;
    case ATTR_STRING:
    {
        const std::string text = static_cast<const StringAttribute&>(*child).readValue();
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case ATTR_WIDESTRING:
    {
        // Lua keeps all text as UTF-8.
        const std::string text = utf16ToUtf8(static_cast<const WideStringAttribute&>(*child).readValue());
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    default:
        // Nothing was pushed for these kinds, so `popFrom` must not run. The nil result makes
        // `readLuaValue` skip the child.
        return LuaObject();
    }
    return LuaObject::popFrom(table.getLink());
}

// Must name the same kinds that `writeValue` handles. Pruning relies on it: a function is missing
// from each save, and that absence must not delete it.
bool isSavedKind(const LuaObject& value)
{
    const int kind = value.type();
    return kind == LUA_TBOOLEAN || kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TTABLE;
}

void writeValue(const std::string& name, const LuaObject& value, const ObjectAttributeRef& parent, TablePath& path)
{
    switch (value.type())
    {
    case LUA_TBOOLEAN:
        writeChildValue<BooleanAttribute>(parent, name, value.getBoolean());
        break;
    case LUA_TNUMBER:
        writeChildValue<FloatAttribute>(parent, name, value.getNumber());
        break;
    case LUA_TSTRING:
        writeChildValue<StringAttribute>(parent, name, value.getString());
        break;
    case LUA_TTABLE:
    {
        const void* identity = tableIdentity(value);
        // A failed insert means this table is already being written further up, so the cycle ends
        // here without a child.
        if (!path.insert(identity).second)
            return;
        const ObjectAttributeRef object = writableChild<ObjectAttribute>(parent, name);
        for (const auto& [key, entry] : tableEntries(value))
        {
            const std::string entryName = luaKeyName(key);
            if (!entryName.empty())
                writeValue(entryName, entry, object, path);
        }
        // Only ancestors count as a cycle. Once off the path, a table that two siblings share is
        // written under both of them, and a load into empty globals builds two separate tables.
        path.erase(identity);
        break;
    }
    default:
        break;
    }
}

void pruneValue(const LuaObject& table, const ObjectAttributeRef& saved, const LuaObject& key, const std::string& name,
                const LuaObject& value, TablePath& path)
{
    // A table met again on the way down is a cycle the save left out.
    if (!isSavedKind(value) || (value.isTable() && path.count(tableIdentity(value)) != 0))
        return;
    const AttributeRef& child = saved->getChild(name);
    if (!child)
    {
        // Removing from the live table is possible here because the caller loops over a copied
        // entry list.
        setEntry(table, key, LuaObject());
        return;
    }
    // A plain value, or a table saved as some other kind, is kept at this point; in a load
    // `readLuaValue` deals with it next.
    if (!value.isTable() || child->typeCode() != ATTR_OBJECT)
        return;
    const void* identity = tableIdentity(value);
    path.insert(identity);
    const ObjectAttributeRef object(child);
    for (const auto& [entryKey, entry] : tableEntries(value))
    {
        const std::string entryName = luaKeyName(entryKey);
        if (!entryName.empty())
            pruneValue(value, object, entryKey, entryName, entry, path);
    }
    path.erase(identity);
}
}

bool isExcludedLuaGlobal(const std::string& name)
{
    // The standard library, and the tables through which a script reaches
    // every global again.
    static const std::set<std::string> excluded{"string", "wstring", "io",        "os",  "debug",
                                                "math",   "table",   "coroutine", "_G",  "package"};
    return excluded.count(name) != 0;
}

std::string luaKeyName(const LuaObject& key)
{
    // The type is tested before the text is fetched, so the string key "1" keeps the name "1"
    // while the number 1 becomes "[1]".
    if (key.type() == LUA_TSTRING)
        return key.getString();
    if (key.type() != LUA_TNUMBER)
        return std::string();
    const double number = key.getNumber();
    // The size test also keeps the cast within range: infinity equals its own floor but fails the
    // limit and goes to the exact formatter.
    if (number == std::floor(number) && std::fabs(number) < LARGEST_WHOLE_KEY)
        return "[" + std::to_string(static_cast<long long>(number)) + "]";
    return "[" + formatFloatExact(number) + "]";
}

void writeLuaValue(const std::string& name, const LuaObject& value, const ObjectAttributeRef& parent)
{
    TablePath path;
    writeValue(name, value, parent, path);
}

void readLuaValue(const LuaObject& table, const AttributeRef& child)
{
    if (!child || !table.isTable())
        return;
    const LuaObject key = keyFromName(table, child->getName());
    if (child->typeCode() != ATTR_OBJECT)
    {
        const LuaObject value = newValue(table, child);
        if (!value.isNil())
            setEntry(table, key, value);
        return;
    }
    // A table already there is filled in place, so script functions that hold a reference to it
    // see the loaded values.
    LuaObject target = getEntry(table, key);
    if (!target.isTable())
    {
        lua_newtable(table.getState());
        target = LuaObject::popFrom(table.getLink());
        // The new table is stored before its children are read; `target` refers to the same table,
        // so they appear in it.
        setEntry(table, key, target);
    }
    const ObjectAttribute& object = static_cast<const ObjectAttribute&>(*child);
    for (auto entry = object.childrenBegin(); entry != object.childrenEnd(); ++entry)
        readLuaValue(target, entry->second);
}

void pruneLuaValue(const LuaObject& table, const ObjectAttributeRef& saved, const LuaObject& key,
                   const std::string& name, const LuaObject& value)
{
    // The path starts with the holding table, so a value that leads back to it is recognised as a
    // cycle.
    TablePath path{tableIdentity(table)};
    pruneValue(table, saved, key, name, value, path);
}

// Each global the save keeps, with its child name; the globals table itself
// stands first on the path, so a global holding it is a cycle.
template <class Visit>
void forEachSavedGlobal(const LuaObject& globals, const Visit& visit)
{
    TablePath path{tableIdentity(globals)};
    for (const auto& [key, value] : tableEntries(globals))
    {
        const std::string name = luaKeyName(key);
        if (!name.empty() && !isExcludedLuaGlobal(name))
            visit(key, name, value, path);
    }
}

void saveLuaGlobals(const ScriptContext& context, const ObjectAttributeRef& section)
{
    if (!section)
        return;
    forEachSavedGlobal(context.getGlobals(),
                       [&](const LuaObject&, const std::string& name, const LuaObject& value, TablePath& path)
                       { writeValue(name, value, section, path); });
}

void loadLuaGlobals(const ScriptContext& context, const ObjectAttributeRef& section)
{
    if (!section)
        return;
    const LuaObject globals = context.getGlobals();
    // Removal comes first, so the reads below merge into tables already rid of entries the save
    // lacks. Functions in those tables survive both steps.
    forEachSavedGlobal(globals,
                       [&](const LuaObject& key, const std::string& name, const LuaObject& value, TablePath& path)
                       { pruneValue(globals, section, key, name, value, path); });
    for (auto child = section->childrenBegin(); child != section->childrenEnd(); ++child)
        if (!isExcludedLuaGlobal(child->first))
            readLuaValue(globals, child->second);
}
