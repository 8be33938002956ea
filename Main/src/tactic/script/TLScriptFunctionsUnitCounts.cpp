// Script functions that count and list units for mission scripts.

#include "TLScriptFunctions.h"

#include "LuaObject.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitScriptClass.h"

#include <functional>
#include <string>

namespace
{
// Both loss queries end here and differ only in the flag. The manager returns its result through a
// reference, so the count starts at 0 and stays 0 when the manager writes nothing.
int countLosses(const char* type, bool enemy)
{
    if (type == nullptr || theTLUnitManager == nullptr)
        return 0;
    std::int32_t count = 0;
    if (enemy)
        theTLUnitManager->getEnemyLosses(type, count);
    else
        theTLUnitManager->getPlayerLosses(type, count);
    return count;
}

// What the global type of tl_get_all_units_by_type asks of a unit; any
// other word asks nothing.
bool fitsGlobalType(const TLUnit& unit, const std::string& type)
{
    // The words are compared exactly and with case: "Air" is not "air", matches no branch and
    // therefore filters nothing, just like a misspelt word.
    if (type == "air")
        return (unit.Flags & TLUnit::UF_IS_PLANE) != 0;
    // A unit can answer true to both isShip and isGround. The second test leaves such a unit to
    // "ground", so "ship" and "ground" never accept the same unit.
    if (type == "ship")
        return unit.isShip() && !unit.isGround();
    if (type == "ground")
        return unit.isGround();
    if (type == "bomb")
        return (unit.Flags & TLUnit::UF_DROPPED_ROUND) != 0;
    if (type == "torpedo")
        return (unit.Flags & TLUnit::UF_TORPEDO) != 0;
    if (type == "deep")
        return (unit.Flags & TLUnit::UF_DEPTH_CHARGE) != 0;
    // 0x4000 marks missiles.
    if (type == "missile")
        return (unit.Flags & TLUnit::UF_NO_SURFACE_EXPLOSION) != 0;
    return true;
}
}

// False means that the name is not handled here. bindUnitFunction hands over the names it does not
// know and returns this answer as its own, so a new count function needs a branch here to be
// reached.
bool TLScriptFunctions::bindUnitCountFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_get_my_units_by_type")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getMyUnitsByType);
    else if (name == "tl_get_enemy_units_by_type")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getEnemyUnitsByType);
    else if (name == "tl_get_my_death_units_by_type")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getMyDeathUnitsByType);
    else if (name == "tl_get_enemy_death_units_by_type")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getEnemyDeathUnitsByType);
    else if (name == "tl_get_my_ill_units_by_type")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getMyIllUnitsByType);
    else if (name == "tl_get_enemy_ill_units_by_type")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getEnemyIllUnitsByType);
    else if (name == "tl_get_all_units_by_type")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getAllUnitsByType);
    else if (name == "tl_get_all_movable_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getAllMovableUnits);
    else if (name == "tl_is_unit_reach_target")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::isUnitReachTarget);
    else if (name == "tl_get_count_planes_wth_bombs")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::countPlanesWithoutAmmo);
    else if (name == "tl_get_number_of_planes_with_ammo")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::countPlanesWithAmmo);
    else if (name == "tl_have_visible_enemy_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::haveVisibleEnemyUnits);
    else
        return false;
    return true;
}

int TLScriptFunctions::getMyUnitsByType(const char* type)
{
    // The second argument is where other callers pass a vector to be filled. Null leaves that out,
    // as only the returned count is wanted.
    return type != nullptr && theTLUnitManager != nullptr ? theTLUnitManager->getAllMyUnitsWithType(type, nullptr)
                                                          : 0;
}

int TLScriptFunctions::getEnemyUnitsByType(const char* type)
{
    return type != nullptr && theTLUnitManager != nullptr
               ? theTLUnitManager->getAllEnemyUnitsWithType(type, nullptr)
               : 0;
}

int TLScriptFunctions::getMyDeathUnitsByType(const char* type) { return countLosses(type, false); }

int TLScriptFunctions::getEnemyDeathUnitsByType(const char* type) { return countLosses(type, true); }

int TLScriptFunctions::getMyIllUnitsByType(const char* type)
{
    // The last argument picks the side: false counts my damaged units, true in
    // getEnemyIllUnitsByType those of the enemy.
    return type != nullptr && theTLUnitManager != nullptr
               ? theTLUnitManager->getDamagedUnitsWithType(type, nullptr, false)
               : 0;
}

int TLScriptFunctions::getEnemyIllUnitsByType(const char* type)
{
    return type != nullptr && theTLUnitManager != nullptr
               ? theTLUnitManager->getDamagedUnitsWithType(type, nullptr, true)
               : 0;
}

namespace
{
// Shared loop of the two list functions: it walks all the manager's units and wraps those that
// pass the test. Without the script class there is no context to make a table in, so the script
// gets nil; without a manager it gets an empty table it can still loop over.
LuaObject listUnits(TLUnitScriptClass* unitClass, const std::function<bool(const TLUnit&)>& test)
{
    if (unitClass == nullptr)
        return LuaObject();
    const LuaObject list = unitClass->getContext()->newTable();
    if (theTLUnitManager == nullptr)
        return list;
    // The key moves on only for a unit that passes, so refused units take up no number: of three
    // units with the second refused, the first gets key 1 and the third key 2. Lua's ipairs would
    // stop at a gap.
    int key = 1;
    for (const auto& [name, unit] : theTLUnitManager->getUnits())
        if (test(*unit))
            list.setField(key++, unitClass->makeScriptObject(unit));
    return list;
}
}

LuaObject TLScriptFunctions::getAllUnitsByType(int player, const char* globalType, const char* localType)
{
    const std::string global = globalType != nullptr ? globalType : "";
    std::string local = localType != nullptr ? localType : "";
    // "WithSleep" is a switch in the place of a template name: it lets units with UF_INACTIVE in.
    // It has to be cleared afterwards, or the TemplateName comparison would look for a template of
    // that name. One call therefore cannot ask for inactive units of a single template.
    const bool withSleep = local == "WithSleep";
    if (withSleep)
        local.clear();
    // The tests all have to hold, and dead units or those with RemoveByReachTarget stay out even
    // with "WithSleep". For example (-1, "air", "WithSleep") lists the planes of every player,
    // active or not, while (1, "air", null) lists only the active planes of player 1. Capturing by
    // reference works because listUnits runs the test only before it returns.
    return listUnits(mUnitClass.get(), [&](const TLUnit& unit) {
        return !unit.isDead() && (withSleep || (unit.Flags & TLUnit::UF_INACTIVE) == 0) && !unit.RemoveByReachTarget
               && (player == -1 || unit.getPlayerId() == player) && fitsGlobalType(unit, global)
               && (local.empty() || unit.TemplateName == local);
    });
}

LuaObject TLScriptFunctions::getAllMovableUnits(int player)
{
    // Movable is judged by the kind of unit, not by its present state: a ship or plane held still
    // through FoolCannotMove is listed as well. The isGround test takes out units that count as
    // ship and ground at once. Dead units are not sorted out here, unlike in getAllUnitsByType.
    return listUnits(mUnitClass.get(), [player](const TLUnit& unit) {
        const bool shipOrPlane = unit.isShip() || (unit.Flags & TLUnit::UF_IS_PLANE) != 0;
        return shipOrPlane && !unit.isGround() && (unit.Flags & TLUnit::UF_INACTIVE) == 0
               && (player == -1 || unit.getPlayerId() == player);
    });
}

int TLScriptFunctions::isUnitReachTarget(const char* name)
{
    // There are three answers: 1 when the unit is dead or cannot be found, -1 when it has reached
    // its target, 0 while it has not. Lua takes every number for true, 0 included, so a script has
    // to compare the result with a number.
    if (name == nullptr || theTLUnitManager == nullptr)
        return 1;
    const TLUnitRef unit = theTLUnitManager->getUnit(name);
    if (!unit || unit->isDead())
        return 1;
    return unit->IsReachTarget ? -1 : 0;
}

int TLScriptFunctions::countPlanesWithoutAmmo(int player)
{
    // The player number goes to the manager unchanged; -1 gets no special treatment here.
    return theTLUnitManager != nullptr ? theTLUnitManager->getPlanesWithoutAmmo(player, nullptr) : 0;
}

int TLScriptFunctions::countPlanesWithAmmo(int player)
{
    return theTLUnitManager != nullptr ? theTLUnitManager->countPlanesWithAmmo(player) : 0;
}

bool TLScriptFunctions::haveVisibleEnemyUnits(int player)
{
    if (theTLUnitManager == nullptr)
        return false;
    const TLUnitHost* host = TLUnitHost::get();
    // Without a host my side counts as player 0. Any number other than my side reads the enemy's
    // flag, -1 included: with my side 0, both 1 and 2 give EnemyHaveVisibleMyUnits.
    const int side = host != nullptr ? host->getMySidePlayerNum() : 0;
    return player == side ? theTLUnitManager->HaveVisibleEnemyUnits : theTLUnitManager->EnemyHaveVisibleMyUnits;
}
