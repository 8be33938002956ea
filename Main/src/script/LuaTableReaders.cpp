/*
 * Converts between Lua tables and Ogre vectors or colours, with one named number field per
 * component. Reading starts from a copy of the default and overwrites just the components the
 * table supplies, so a table with only x = 5 and the default (1, 2, 3) give (5, 2, 3). Writing
 * fills a new table through raw sets.
 */
#include "LuaTableReaders.h"

namespace
{
void readComponent(const LuaObject& table, const char* field, float& component)
{
    const LuaObject value = table.getField(field);
    // getNumber gives 0 for nil too, so this test is what lets a missing field keep the default.
    if (!value.isNil())
        component = static_cast<float>(value.getNumber());
}
}

Ogre::Vector3 readVector3FromTable(const LuaObject& table, const Ogre::Vector3& defaultValue)
{
    Ogre::Vector3 result = defaultValue;
    readComponent(table, "x", result.x);
    readComponent(table, "y", result.y);
    readComponent(table, "z", result.z);
    return result;
}

Ogre::ColourValue readColourFromTable(const LuaObject& table, const Ogre::ColourValue& defaultValue)
{
    Ogre::ColourValue result = defaultValue;
    readComponent(table, "r", result.r);
    readComponent(table, "g", result.g);
    readComponent(table, "b", result.b);
    readComponent(table, "a", result.a);
    return result;
}

LuaObject pushVector3(const Ogre::Vector3& vector, const ScriptContextRef& context)
{
    if (!context)
        return LuaObject();
    const LuaObject table = context->newTable();
    table.setNumber("x", vector.x);
    table.setNumber("y", vector.y);
    table.setNumber("z", vector.z);
    return table;
}

LuaObject pushColour(const Ogre::ColourValue& colour, const ScriptContextRef& context)
{
    if (!context)
        return LuaObject();
    const LuaObject table = context->newTable();
    table.setNumber("r", colour.r);
    table.setNumber("g", colour.g);
    table.setNumber("b", colour.b);
    table.setNumber("a", colour.a);
    return table;
}
