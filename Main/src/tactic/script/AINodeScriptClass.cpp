#include "AINodeScriptClass.h"

#include "ScriptError.h"
#include "ScriptHandle.h"

#include <cmath>

AINodeScriptClass::AINodeScriptClass(const ScriptContextRef& context) : ScriptClass(context)
{
    using C = AINodeScriptClass;
    registerMethod("get_name", "-", &C::getName);
    registerMethod("get_child", "n", &C::getChild);
    registerMethod("get_parent", "-", &C::getParent);
    registerMethod("assign_position", "nnn", &C::assignPosition);
}

AINode* AINodeScriptClass::liveNode(const LuaObject& object, const char* function)
{
    if (object.isNil())
        return nullptr;
    AINode* node = static_cast<AINode*>(ScriptHandle::get(object, &ScriptHandle::kindOf<AINode>, "AI node"));
    // A table without "_ptr" is no node either; reading it as none would
    // quietly make a root where the script meant a child.
    if (node == nullptr)
        throw ScriptError(std::string(function) + ": the object is no AI node");
    return node;
}

AINode* AINodeScriptClass::selfNode(const LuaObject& self, const char* method)
{
    AINode* node = liveNode(self, method);
    if (node == nullptr)
        throw ScriptError(std::string(method) + ": the object is no AI node");
    return node;
}

std::string AINodeScriptClass::getName(const LuaObject& self)
{
    return selfNode(self, "get_name")->getName();
}

LuaObject AINodeScriptClass::getChild(const LuaObject& self, double index)
{
    const AINodeList& children = selfNode(self, "get_child")->getChildren();
    // Compared as a real number, so that a huge index or NaN is out of range
    // rather than wrapped into it.
    if (!(index >= 0.0) || std::floor(index) >= static_cast<double>(children.size()))
        return LuaObject();
    return makeScriptObject(children[static_cast<std::size_t>(index)].get());
}

LuaObject AINodeScriptClass::getParent(const LuaObject& self)
{
    return makeScriptObject(selfNode(self, "get_parent")->getParent());
}

void AINodeScriptClass::assignPosition(const LuaObject& self, double x, double y, double z)
{
    AINode* node = selfNode(self, "assign_position");
    // Units put nowhere would poison every distance the battle measures.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        throw ScriptError("assign_position: x, y and z must be finite numbers");
    node->assignPosition(x, y, z);
}
