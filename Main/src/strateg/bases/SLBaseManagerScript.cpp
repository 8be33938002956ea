/*
 * Opens the base registry to Lua scripts. makeScriptClasses builds the script classes and
 * registers the free functions above it, which look up the current manager on each call, ask it
 * for a base and have getScriptBase wrap the result. A search that finds nothing ends in an empty
 * LuaObject rather than an error. The two searches at the end also serve the scripts: one picks a
 * main base by its owner, the other starts from the player's own main base and measures distances.
 */
#include "SLBaseManager.h"

#include "SLBase.h"
#include "SLBaseBuilderScriptClass.h"
#include "SLBaseScriptClass.h"
#include "SLMainAI.h"
#include "ScriptManager.h"

#include <cmath>

namespace
{
// The functions answer for whichever manager lives when they are called:
// between two campaigns there is none, and they find nothing.
LuaObject getBaseByNameForScript(std::string name)
{
    return theSLBaseManager ? theSLBaseManager->getScriptBase(theSLBaseManager->getBaseByName(name)) : LuaObject();
}

LuaObject getBaseByIdForScript(std::int32_t id)
{
    return theSLBaseManager ? theSLBaseManager->getScriptBase(theSLBaseManager->getBase(id)) : LuaObject();
}

LuaObject getMainBaseForScript(bool mine)
{
    return theSLBaseManager ? theSLBaseManager->getScriptBase(theSLBaseManager->findMainBase(mine)) : LuaObject();
}

LuaObject getNearEnemyBaseForScript()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (theSLBaseManager == nullptr || scripts == nullptr)
        return LuaObject();
    const std::string name = theSLBaseManager->findNearEnemyBaseName();
    return name.empty() ? LuaObject() : scripts->getCurrentContext()->newString(name.c_str());
}

void setFoundationEnabledForScript(bool enabled)
{
    // Without a manager the request is dropped and not remembered for the next one.
    if (theSLBaseManager)
        theSLBaseManager->setFoundationEnabled(enabled);
}

// Starting value of the search for the nearest base; a base at this distance or farther is not
// reported.
const float NO_ENEMY_BASE_DISTANCE = 100000.0f;
}

void SLBaseManager::makeScriptClasses()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    // Without a script context nothing is registered and mScriptClass is not set here;
    // getScriptBase gives empty objects as long as it is null.
    if (scripts == nullptr || !scripts->getCurrentContext())
        return;
    const ScriptContextRef context = scripts->getCurrentContext();
    mScriptClass = std::make_unique<SLBaseScriptClass>(context);
    mBuilderScriptClass = std::make_unique<SLBaseBuilderScriptClass>(context);
    // Scripts call the functions by these names, so renaming one here breaks the scripts that use
    // it.
    context->registerFunction("get_base", &getBaseByNameForScript);
    context->registerFunction("sl_get_base", &getBaseByIdForScript);
    context->registerFunction("get_main_base", &getMainBaseForScript);
    context->registerFunction("get_near_enemy_base_for_my_player", &getNearEnemyBaseForScript);
    context->registerFunction("sl_set_base_foundation_enable", &setFoundationEnabledForScript);
}

LuaObject SLBaseManager::getScriptBase(SLBase* base) const
{
    return base != nullptr && mScriptClass ? mScriptClass->makeScriptObject(base) : LuaObject();
}

SLBase* SLBaseManager::findMainBase(bool mine) const
{
    if (theSLMainAI == nullptr)
        return nullptr;
    const std::uint8_t user = theSLMainAI->getMyPlayerId();
    // The first match in id order wins. If the user is player 1, true accepts main bases of player
    // 1 and false accepts main bases with any other player id.
    for (const auto& entry : mBases)
        if (entry.second->isMainBase() && (entry.second->getPlayerId() == user) == mine)
            return entry.second.get();
    return nullptr;
}

// Finds the closest base with another owner, measured from the user's main base; the result is
// empty when the user has no main base or nothing qualifies.
std::string SLBaseManager::findNearEnemyBaseName() const
{
    const SLBase* home = findMainBase(true);
    if (home == nullptr)
        return std::string();
    const std::uint8_t user = home->getPlayerId();
    float best = NO_ENEMY_BASE_DISTANCE;
    std::string result;
    for (const auto& entry : mBases)
    {
        const SLBase& base = *entry.second;
        // Bases without an owner are not enemies, and a base without a config node has no name to
        // return.
        if (base.getPlayerId() == SLBase::NO_PLAYER || base.getPlayerId() == user || !base.getConfigNode())
            continue;
        const float dx = base.getPosition().x - home->getPosition().x;
        const float dy = base.getPosition().y - home->getPosition().y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // With home at (0, 0), a base at (300, 400) is 500 away and beats one at (600, 0). At
        // equal distances the base with the lower id stays, because the comparison is strict.
        if (distance < best)
        {
            best = distance;
            result = base.getConfigNode()->getName();
        }
    }
    return result;
}
