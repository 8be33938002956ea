/*
 * Makes the player callable from Lua. The constructor binds each script name to a member function,
 * and scriptPlayerOf turns the script object that comes as the first argument into the SLPlayer
 * behind it. The methods here set or read simple player state, or add to and upgrade the buildings
 * of a base found by name. An unusable building request is answered with false, while a missing
 * player object raises a script error.
 */
#include "SLPlayerScriptClass.h"

#include "AttributePath.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseBuilder.h"
#include "SLBaseManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "ScriptError.h"

#include <algorithm>

SLPlayerScriptClass* theSLPlayerScriptClass = nullptr;

namespace
{
SLBase* scriptBaseNamed(const std::string& name)
{
    return theSLBaseManager != nullptr ? theSLBaseManager->getBaseByName(name) : nullptr;
}

bool isBuildingKind(const std::string& kind)
{
    // The kind is looked up as a path in the game parameters, \"Airfield\" as
    // \"Buildings.Airfield\". An empty kind is refused first, as its path would name no building.
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    return params && !kind.empty() && params->findByPath(AttributePath("Buildings." + kind));
}
}

SLPlayerScriptClass::SLPlayerScriptClass(const ScriptContextRef& context) : ScriptClass<SLPlayer>(context)
{
    theSLPlayerScriptClass = this;
    using C = SLPlayerScriptClass;
    // The second argument describes the script's arguments after the player object: s for a
    // string, n for a number, - for none. It has to match the bound function, as \"s s n s\"
    // matches kind, device, count and base name in addBuildingImpl.
    registerMethod("appoint_general_commander", "s", &C::appointGeneralCommanderImpl);
    registerMethod("get_zones_count", "-", &C::getZonesCountImpl);
    registerMethod("get_metropoly_zones_count", "-", &C::getMetropolyZonesCountImpl);
    registerMethod("get_formations_count", "-", &C::getFormationsCountImpl);
    registerMethod("set_defeat_condition", "s", &C::setDefeatConditionImpl);
    registerMethod("destroy_all_formations", "-", &C::destroyAllFormationsImpl);
    registerMethod("set_player_for_metropoly_zones", "s", &C::setPlayerForMetropolyZonesImpl);
    registerMethod("set_game_script", "s", &C::setGameScriptImpl);
    registerMethod("add_to_production", "s n n", &C::addToProductionImpl);
    registerMethod("create_formation_on_base", "s s", &C::createFormationOnBaseImpl);
    registerMethod("create_formation_on_main_base", "s", &C::createFormationOnMainBaseImpl);
    registerMethod("get_id", "-", &C::getIdImpl);
    registerMethod("add_building", "s s n s", &C::addBuildingImpl);
    registerMethod("set_building_upgrade", "s n s", &C::setBuildingUpgradeImpl);
    registerMethod("is_war", "-", &C::isWarImpl);
    registerMethod("begin_war", "-", &C::beginWarImpl);
    registerMethod("ai_disable", "-", &C::aiDisableImpl);
    registerMethod("ai_enable", "-", &C::aiEnableImpl);
    registerMethod("destroy_formation", "n", &C::destroyFormationImpl);
    registerMethod("attack_zone", "s", &C::attackZoneImpl);
    registerMethod("add_oil_on_main_base", "n", &C::addOilOnMainBaseImpl);
    registerMethod("get_resources", "s", &C::getResourcesImpl);
}

SLPlayer& SLPlayerScriptClass::scriptPlayerOf(const LuaObject& self)
{
    SLPlayer* player = getPtr(self);
    if (player == nullptr)
        throw ScriptError("a player method needs its player object (call it with ':')");
    // A reference is returned, so the methods can use the player without a null check of their
    // own.
    return *player;
}

SLPlayerScriptClass::~SLPlayerScriptClass()
{
    // The pointer is cleared only while it still names this object. If a newer instance has been
    // built before this one goes, the newer one stays reachable.
    if (theSLPlayerScriptClass == this)
        theSLPlayerScriptClass = nullptr;
}

void SLPlayerScriptClass::setDefeatConditionImpl(LuaObject self, std::string function)
{
    // Only the function's name is stored; it is neither looked up nor run here, so a misspelt name
    // goes unnoticed at this point.
    scriptPlayerOf(self).setDefeatCondition(function);
}

void SLPlayerScriptClass::setGameScriptImpl(LuaObject self, std::string function)
{
    scriptPlayerOf(self).setGameScript(function);
}

std::int32_t SLPlayerScriptClass::getIdImpl(LuaObject self)
{
    return scriptPlayerOf(self).getId();
}

// The base's configuration caps what one call may add of a kind; a kind it
// does not name may not be added at all.
bool SLPlayerScriptClass::addBuildingImpl(LuaObject self, std::string kind, std::string device, std::int32_t count,
                                          std::string baseName)
{
    // The returned player isn't needed; the call is made for its check, so that a call without the
    // player object is an error here too.
    scriptPlayerOf(self);
    SLBase* base = scriptBaseNamed(baseName);
    if (count <= 0 || !isBuildingKind(kind) || base == nullptr)
        return false;
    // The default of -1 marks a kind the base's configuration doesn't name, which keeps it apart
    // from a configured 0.
    const std::int32_t allowed = getIntAttribute(base->getConfigNode(), kind, -1);
    if (allowed < 0)
    {
        logWarning("add_building", "base '" + baseName + "' names no number of '" + kind + "' buildings; none added");
        return false;
    }
    // With 5 asked for and 3 allowed, three buildings are added and the script still gets true, so
    // true doesn't promise the full count.
    for (std::int32_t i = 0; i < std::min(count, allowed); ++i)
        base->getBuilder().addBuilding(kind, device);
    return true;
}

bool SLPlayerScriptClass::setBuildingUpgradeImpl(LuaObject self, std::string kind, std::int32_t level,
                                                 std::string baseName)
{
    scriptPlayerOf(self);
    SLBase* base = scriptBaseNamed(baseName);
    return base != nullptr && base->getBuilder().setUpgradeLevel(kind, level);
}

std::int32_t SLPlayerScriptClass::getZonesCountImpl(LuaObject self)
{
    return static_cast<std::int32_t>(scriptPlayerOf(self).getZones().size());
}

bool SLPlayerScriptClass::isWarImpl(LuaObject self)
{
    return scriptPlayerOf(self).isWar();
}

void SLPlayerScriptClass::beginWarImpl(LuaObject self)
{
    // A script can raise the war flag but not lower it: none of the registered methods clears it.
    scriptPlayerOf(self).beginWar();
}

void SLPlayerScriptClass::aiDisableImpl(LuaObject self)
{
    // This is a plain switch, not a counter: one ai_enable undoes however many ai_disable calls
    // came before it.
    scriptPlayerOf(self).setAIEnabled(false);
}

void SLPlayerScriptClass::aiEnableImpl(LuaObject self)
{
    scriptPlayerOf(self).setAIEnabled(true);
}
