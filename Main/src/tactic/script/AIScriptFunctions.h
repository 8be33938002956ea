#pragma once

#include "AINodeScriptClass.h"
#include "ScriptContext.h"
#include "ScriptTarget.h"
#include "SharedRef.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

class TLScriptHost;

// Lets mission scripts reach the players' AI trees: which node holds a unit,
// a named node to gather units under, a unit of a template made under a node
// in one call.  The tactical module makes it once and keeps it; its three
// globals stay with the module's context and answer nil while no battle is
// on, while the node objects' methods go with it.  Main thread only.
class registerAIScriptFunctions : public ScriptTarget
{
public:
    registerAIScriptFunctions(const ScriptContextRef& context, TLScriptHost* host);
    registerAIScriptFunctions(const registerAIScriptFunctions&) = delete;
    registerAIScriptFunctions& operator=(const registerAIScriptFunctions&) = delete;

    AINodeScriptClass& getNodeClass() const { return *mNodeClass; }

private:
    LuaObject getAIForUnit(std::int32_t player, const std::string& unitName);
    LuaObject createAINode(std::int32_t player, const LuaObject& parent, const std::string& templateName,
                           const std::string& name);
    LuaObject createAINodeWithPos(std::int32_t player, const LuaObject& parent, const std::string& templateName,
                                  const std::string& name, const LuaObject& position);

    LuaObject createNode(std::int32_t player, const LuaObject& parent, const std::string& templateName,
                         const std::string& name, const Ogre::Vector3& position, const char* function);
    // The unit's own node, or null when the template made no unit.
    AINode* createUnitNode(std::int32_t player, AINode* parent, const std::string& templateName,
                           const std::string& name, const Ogre::Vector3& position, const char* function);

    SharedRef<AINodeScriptClass> mNodeClass;
    TLScriptHost* mHost;
};
