#pragma once

#include "AINode.h"
#include "ScriptClass.h"

#include <string>

// Hands nodes of the players' AI trees to mission scripts.  Owned by the AI
// script functions' registrar, so its method globals live as long as the
// tactical module.  A method called on the object of a node that is gone
// (its last unit went and the tree was pruned, or the battle ended) ends the
// script with an error naming the AI node; the battle goes on.  Main thread
// only.
class AINodeScriptClass : public ScriptClass<AINode>
{
public:
    explicit AINodeScriptClass(const ScriptContextRef& context);

    // The live node behind a script object; a script error for a table that
    // is no AI node or whose node is gone, null for nil.
    static AINode* liveNode(const LuaObject& object, const char* function);

private:
    std::string getName(const LuaObject& self);
    // Nil for an index outside the children.
    LuaObject getChild(const LuaObject& self, double index);
    // Nil for a root.
    LuaObject getParent(const LuaObject& self);
    void assignPosition(const LuaObject& self, double x, double y, double z);

    // As liveNode, but a method's object must be there.
    static AINode* selfNode(const LuaObject& self, const char* method);
};
