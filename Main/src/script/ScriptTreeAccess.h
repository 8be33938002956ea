#pragma once

#include "Attribute.h"
#include "LuaObject.h"

#include <string>

class ObjectAttribute;
class ScriptContext;

// The data-tree side of a script context: the script tables of tree nodes,
// the context's own tree OBJECT and the script functions obj_*, save_object
// and restore_object.  A node table refers to its attribute without keeping
// it alive; using it after the attribute is gone is a Lua error.  Owned by
// its context; main thread only.
class ScriptTreeAccess
{
public:
    // Registers the functions in the context, then makes the node metatable and OBJECT.
    explicit ScriptTreeAccess(ScriptContext& context);
    // Releases the node metatable, then the root.
    ~ScriptTreeAccess();
    ScriptTreeAccess(const ScriptTreeAccess&) = delete;
    ScriptTreeAccess& operator=(const ScriptTreeAccess&) = delete;

    // A new node table at every call; nil and a warning for null.
    LuaObject convertPtr(const AttributeRef& node) const;
    const AttributeRef& getRoot() const { return mRoot; }

private:
    std::string getNameImpl(const LuaObject& node);
    std::string getValueImpl(const LuaObject& node);
    void setValueImpl(const LuaObject& node, const char* text);
    LuaObject getAttributeImpl(const LuaObject& node, const char* path);
    LuaObject getAttributesImpl(const LuaObject& node);
    LuaObject createAttributeImpl(const LuaObject& node, const LuaObject& type, const char* name);
    void removeAttributeImpl(const LuaObject& node, const char* name);
    bool saveObjectImpl(const char* fileName, const LuaObject& node);
    LuaObject restoreObjectImpl(const char* fileName);

    // The attribute behind a node table; a ScriptError when there is none.
    Attribute* nodeOf(const LuaObject& node) const;
    ObjectAttribute* objectOf(const LuaObject& node) const;

    ScriptContext& mContext;
    LuaObject mNodeMetatable;
    AttributeRef mRoot;
};
