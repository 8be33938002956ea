/*
 * Lets Lua scripts read, change, save and restore the data tree through plain tables that stand
 * for its nodes. The constructor registers the script functions; those given a node table turn it
 * back into the attribute with nodeOf, or with objectOf where children are needed, and nodes go
 * out to the script through convertPtr. Wrong arguments raise a ScriptError, while a lookup,
 * creation or restore that yields nothing logs a warning and returns nil. Since a table does not
 * own its attribute, a new or restored node must be held by a tree before its table is handed out.
 */
#include "ScriptTreeAccess.h"

#include "Log.h"
#include "ObjectAttribute.h"
#include "QMCC.h"
#include "ScriptContext.h"
#include "ScriptHandle.h"

#include <lua.hpp>

#include <iterator>

namespace
{
// Pairs of a field name and the global function stored under it; copyGlobals takes two entries at
// a time, so the count must stay even.
const char* const NODE_FIELDS[] = {"get_name", "obj_get_name", "get_value", "obj_get_value", "set_value",
                                   "obj_set_value"};
// Given only to nodes of type ATTR_OBJECT, because these functions go through objectOf and would
// raise an error on any other node.
const char* const OBJECT_FIELDS[] = {"get", "obj_get_attribute", "get_attributes", "obj_get_attributes",
                                     "create", "obj_create_attribute", "remove", "obj_remove_attribute"};

// table[field] = the global `global`, for the table on top of the stack.
void copyGlobals(lua_State* L, const char* const* pairs, std::size_t count)
{
    for (std::size_t i = 0; i < count; i += 2)
    {
        lua_pushstring(L, pairs[i]);
        lua_pushstring(L, pairs[i + 1]);
        // Replaces the global's name on the stack by its value, which leaves table, field name,
        // value; so -3 below is the table. The global is read at each conversion: one that a
        // script has reassigned shows up in tables made afterwards, and one that is nil leaves the
        // field absent.
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_rawset(L, -3);
    }
}

std::string text(const char* value)
{
    // A std::string must not be built from a null pointer, so a missing text becomes the empty
    // one.
    return value ? std::string(value) : std::string();
}

const char* required(const char* value, const char* what)
{
    if (!value)
        throw ScriptError(std::string(what) + " must be a string");
    return value;
}
}

ScriptTreeAccess::ScriptTreeAccess(ScriptContext& context) : mContext(context)
{
    context.registerFunction("obj_get_name", this, &ScriptTreeAccess::getNameImpl);
    context.registerFunction("obj_get_value", this, &ScriptTreeAccess::getValueImpl);
    context.registerFunction("obj_set_value", this, &ScriptTreeAccess::setValueImpl);
    context.registerFunction("obj_get_attribute", this, &ScriptTreeAccess::getAttributeImpl);
    context.registerFunction("obj_get_attributes", this, &ScriptTreeAccess::getAttributesImpl);
    context.registerFunction("obj_create_attribute", this, &ScriptTreeAccess::createAttributeImpl);
    context.registerFunction("obj_remove_attribute", this, &ScriptTreeAccess::removeAttributeImpl);
    context.registerFunction("restore_object", this, &ScriptTreeAccess::restoreObjectImpl);
    context.registerFunction("save_object", this, &ScriptTreeAccess::saveObjectImpl);
    // The same method as obj_get_attribute: Lua calls an __index function with the table and the
    // missing key, which fit the node and path parameters.
    context.registerFunction("obj_index", this, &ScriptTreeAccess::getAttributeImpl);

    mNodeMetatable = context.newTable();
    // Reads the global registered just above, so the registrations have to come first. With it,
    // node.hull looks up the child "hull" when the table has no field of that name; a child called
    // "type" or "get" is hidden by the table's own field and needs obj_get_attribute.
    mNodeMetatable.setField("__index", context.getGlobal("obj_index"));
    mRoot = createAttribute(ATTR_OBJECT, "OBJECT");
}

ScriptTreeAccess::~ScriptTreeAccess()
{
    // Left to the implicit destruction, the members would go in reverse order of declaration, the
    // root before the metatable.
    mNodeMetatable = LuaObject();
    mRoot.setNull();
}

LuaObject ScriptTreeAccess::convertPtr(const AttributeRef& node) const
{
    if (!node)
    {
        // Also reached when a path finds no attribute, so a script that merely tests node.name for
        // an absent child causes this warning.
        logWarning("ScriptContext::convertPtr", "Null pointer conversion.");
        return LuaObject();
    }
    lua_State* L = mContext.getState();
    lua_newtable(L);
    lua_pushliteral(L, "_ptr");
    ScriptHandle::push(L, node.get(), &ScriptHandle::kindOf<Attribute>, node->lifeToken());
    lua_rawset(L, -3);
    lua_pushliteral(L, "type");
    lua_pushnumber(L, node->typeCode());
    lua_rawset(L, -3);
    copyGlobals(L, NODE_FIELDS, std::size(NODE_FIELDS));
    if (node->typeCode() == ATTR_OBJECT)
    {
        copyGlobals(L, OBJECT_FIELDS, std::size(OBJECT_FIELDS));
        // One metatable serves all object nodes; other nodes get none, and an unknown field of
        // theirs is plain nil.
        mNodeMetatable.push(L);
        lua_setmetatable(L, -2);
    }
    return LuaObject::popFrom(mContext.getLink());
}

Attribute* ScriptTreeAccess::nodeOf(const LuaObject& node) const
{
    void* address = ScriptHandle::get(node, &ScriptHandle::kindOf<Attribute>, "data-tree node");
    if (!address)
        throw ScriptError("the first argument is not a data-tree node table");
    return static_cast<Attribute*>(address);
}

ObjectAttribute* ScriptTreeAccess::objectOf(const LuaObject& node) const
{
    Attribute* attribute = nodeOf(node);
    // The static_cast below checks nothing, so the type code has to be tested before it.
    if (attribute->typeCode() != ATTR_OBJECT)
        throw ScriptError("'" + attribute->getName() + "' is a " + attribute->typeName() + ", not an object");
    return static_cast<ObjectAttribute*>(attribute);
}

std::string ScriptTreeAccess::getNameImpl(const LuaObject& node)
{
    return nodeOf(node)->getName();
}

std::string ScriptTreeAccess::getValueImpl(const LuaObject& node)
{
    return nodeOf(node)->toString();
}

void ScriptTreeAccess::setValueImpl(const LuaObject& node, const char* value)
{
    Attribute* attribute = nodeOf(node);
    attribute->fromString(required(value, "the value"));
}

LuaObject ScriptTreeAccess::getAttributeImpl(const LuaObject& node, const char* path)
{
    ObjectAttribute* object = objectOf(node);
    const std::string pathText = text(path);
    // A nil path arrives as null and is looked up as the empty path, with the second argument
    // false.
    return convertPtr(object->findByPath(AttributePath(pathText, !pathText.empty())));
}

LuaObject ScriptTreeAccess::getAttributesImpl(const LuaObject& node)
{
    const ObjectAttribute* object = objectOf(node);
    const LuaObject table = mContext.newTable();
    int index = 1;
    for (auto it = object->childrenBegin(); it != object->childrenEnd(); ++it, ++index)
    {
        // Each child's table is stored twice, by position from 1 and by name: children "a" and "b"
        // give t[1], t[2], t.a and t.b, with t[1] and t.a the same table. A script that walks the
        // result with pairs therefore meets each child twice, with ipairs once.
        const LuaObject child = convertPtr(it->second);
        table.setField(index, child);
        table.setField(it->first, child);
    }
    return table;
}

LuaObject ScriptTreeAccess::createAttributeImpl(const LuaObject& node, const LuaObject& type, const char* name)
{
    ObjectAttribute* object = objectOf(node);
    const std::string childName = required(name, "the attribute name");
    const std::string typeText = type.getString();
    // A number is taken as the type code, anything else by its text as a type name; null from
    // either means that no attribute could be made.
    const AttributeRef child = type.isNumber()
        ? createAttribute(ScriptBinding::toInteger<int>(type.getNumber()), childName)
        : createAttributeByTypeName(typeText, childName);
    if (!child)
    {
        logWarning("ScriptContext::createAttributeImpl", "unknown attribute type '" + typeText + "'");
        return LuaObject();
    }
    if (!object->addChild(child))
    {
        // Nothing would keep the new attribute: the script gets no table of it.
        logWarning("ScriptContext::createAttributeImpl",
                   "'" + object->getName() + "' already holds an attribute '" + childName + "'");
        return LuaObject();
    }
    // The object now holds a reference, so the attribute outlives the local one and the table
    // stays usable.
    return convertPtr(child);
}

void ScriptTreeAccess::removeAttributeImpl(const LuaObject& node, const char* name)
{
    // Tables a script still has of the removed child do not keep it alive; once its last owner is
    // gone, using them is an error.
    objectOf(node)->removeChild(required(name, "the attribute name"));
}

bool ScriptTreeAccess::saveObjectImpl(const char* fileName, const LuaObject& node)
{
    const std::string file = required(fileName, "the file name");
    const Attribute* attribute = nodeOf(node);
    // The writer takes a reference; a shared view of the node leaves its owners as they are.
    const AttributeRef view = attribute->share();
    // Gives the view the node's own save flag before the writer sees it.
    view->setSave(attribute->getSave());
    return QMCC::saveTree(file, view, true, false);
}

LuaObject ScriptTreeAccess::restoreObjectImpl(const char* fileName)
{
    const std::string file = required(fileName, "the file name");
    const AttributeRef tree = QMCC::restoreObject(file, std::string(), false);
    if (!tree)
    {
        logWarning("ScriptContext::restoreObjectImpl", "Failed to restore object from file " + file + "!!!");
        // Null becomes nil here, with convertPtr's own warning after this one.
        return convertPtr(tree);
    }
    // The cast holds because the constructor made the root with ATTR_OBJECT. The root becomes the
    // owner of the restored tree; if it already has a child of that name, the earlier one stays
    // and the script gets nil.
    if (!static_cast<ObjectAttribute*>(mRoot.get())->addChild(tree))
    {
        // Nothing would keep the restored tree: the script gets no table of it.
        logWarning("ScriptContext::restoreObjectImpl", "'OBJECT' already holds '" + tree->getName()
                   + "'; the tree restored from file " + file + " is not kept");
        return LuaObject();
    }
    return convertPtr(tree);
}
