/*
 * Looks up and makes nodes in a player's AI tree for mission scripts, and hands each one back as a
 * script object of the node class. The two creating functions differ only in the position they
 * pass on; both end in createNode, which makes either a bare named node or, through
 * createUnitNode, a unit with its node. Without a host, a player record or a unit manager the
 * answer is nil, while a parent object whose node is gone is a script error.
 */
#include "AIScriptFunctions.h"

#include "GuiElementUtil.h"
#include "Log.h"
#include "LuaTableReaders.h"
#include "QuillmarApplication.h"
#include "TLAISupervisor.h"
#include "TLPlayerAIData.h"
#include "TLScriptHost.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include <exception>

namespace
{
// Start of the generated names for the roots that createNode puts above units made without a
// parent.
constexpr const char* STUB_PREFIX = "ai_node_stub_";
}

registerAIScriptFunctions::registerAIScriptFunctions(const ScriptContextRef& context, TLScriptHost* host)
    : mNodeClass(new AINodeScriptClass(context)), mHost(host)
{
    // Registered directly, without help texts: they belong to the AI, not to
    // the facade's list of documented functions.
    using C = registerAIScriptFunctions;
    context->registerFunction("tl_get_ai_for_unit", this, &C::getAIForUnit, ScriptArgs{"tl_get_ai_for_unit", "n s"});
    // The optional table is the parent: nil passes the check and createNode takes it as a wish for
    // a new root.
    context->registerFunction("tl_create_ai_node", this, &C::createAINode,
                              ScriptArgs{"tl_create_ai_node", "n ?t s s"});
    context->registerFunction("tl_create_ai_node_with_pos", this, &C::createAINodeWithPos,
                              ScriptArgs{"tl_create_ai_node_with_pos", "n ?t s s t"});
}

LuaObject registerAIScriptFunctions::getAIForUnit(std::int32_t player, const std::string& unitName)
{
    TLPlayerAIData* record = mHost != nullptr ? mHost->getPlayerAIData(player) : nullptr;
    if (theTLUnitManager == nullptr || record == nullptr)
        return LuaObject();
    const TLUnitRef unit = theTLUnitManager->getUnit(unitName);
    if (!unit)
        return LuaObject();
    // The name lookup does not involve the player, but the node is searched for only under this
    // player's roots.
    return mNodeClass->makeScriptObject(findAINodeOfUnit(record->aiRoots, unit.get()));
}

LuaObject registerAIScriptFunctions::createAINode(std::int32_t player, const LuaObject& parent,
                                                  const std::string& templateName, const std::string& name)
{
    return createNode(player, parent, templateName, name, Ogre::Vector3::ZERO, "tl_create_ai_node");
}

LuaObject registerAIScriptFunctions::createAINodeWithPos(std::int32_t player, const LuaObject& parent,
                                                         const std::string& templateName, const std::string& name,
                                                         const LuaObject& position)
{
    return createNode(player, parent, templateName, name, readVector3FromTable(position, Ogre::Vector3::ZERO),
                      "tl_create_ai_node_with_pos");
}

LuaObject registerAIScriptFunctions::createNode(std::int32_t player, const LuaObject& parent,
                                                const std::string& templateName, const std::string& name,
                                                const Ogre::Vector3& position, const char* function)
{
    // Missions make many units at once; the music would stall meanwhile.
    if (mHost != nullptr && !(theQMApp && theQMApp->isEditorMode()))
        mHost->updateMusic();
    // A gone parent is a script error before anything is made.
    AINode* parentNode = AINodeScriptClass::liveNode(parent, function);
    // Asked for anew on every call and never stored, because the globals can be called while no
    // battle is on.
    TLPlayerAIData* record = mHost != nullptr ? mHost->getPlayerAIData(player) : nullptr;
    if (theTLUnitManager == nullptr || record == nullptr)
        return LuaObject();
    AINode* node = nullptr;
    // An empty template name asks for a node to gather units under. The position plays no part in
    // this branch.
    if (templateName.empty())
    {
        node = parentNode != nullptr ? parentNode->addChild(nullptr) : appendNewAINode(record->aiRoots);
        node->setName(name);
    }
    else
    {
        // A unit's node needs a parent, so a nil parent first gets a root of its own with a
        // generated name. The script still receives the unit's node, not that root.
        if (parentNode == nullptr)
        {
            parentNode = appendNewAINode(record->aiRoots);
            parentNode->setName(makeAutoName(STUB_PREFIX));
        }
        node = createUnitNode(player, parentNode, templateName, name, position, function);
    }
    return mNodeClass->makeScriptObject(node);
}

AINode* registerAIScriptFunctions::createUnitNode(std::int32_t player, AINode* parent,
                                                  const std::string& templateName, const std::string& name,
                                                  const Ogre::Vector3& position, const char* function)
{
    TLUnit* unit = nullptr;
    // Only the creation is guarded: an exception from the change of owner below would reach the
    // caller.
    try
    {
        unit = TLAISupervisor::createDefaultUnitModification(name, templateName, player, parent, position, false,
                                                             std::string(), std::string());
    }
    catch (const std::exception& error)
    {
        // The script gets nil and goes on, as for a template that is missing.
        logError(function, error.what());
        return nullptr;
    }
    // Creation can also fail without throwing; both failures give the script the same nil.
    if (unit == nullptr)
        return nullptr;
    // Creation registers the unit under its template's owner; the script's
    // player is the one that counts.
    if (const TLUnitRef made = theTLUnitManager->getUnit(unit->getName()))
        made->setPlayerId(player, true);
    return unit->getAINode();
}
