// Scripts tune how the battle's units fight: who may fire or move, how well
// the computer side aims, how fast named units go, which planes dive as
// kamikaze or reload on their own, and how hits are scored.  Every call acts
// at once and sends nothing: each machine runs the same mission script.
#include "TLScriptFunctions.h"

#include "Log.h"
#include "StringUtils.h"
#include "TLAirUnit.h"
#include "TLMissileUnit.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "ValueText.h"

#include <cmath>

namespace
{
std::int32_t mySide()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getMySidePlayerNum() : 0;
}

// A number that is not finite would spread through every later step of the
// units it reaches; the script hears why and nothing changes.
bool refuseNonFinite(const char* function, const char* what, float value)
{
    if (std::isfinite(value))
        return false;
    logError(function, std::string(what) + " is no finite number; nothing changed");
    return true;
}
}

bool TLScriptFunctions::bindUnitBehaviourFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_set_armor_piercing_multiplier")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setArmorPiercingMultiplier);
    else if (name == "tl_set_fool_koef_for_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setFoolKoefForUnits);
    else if (name == "tl_set_visible_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setVisibleUnits);
    else if (name == "tl_set_units_can_fire")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setUnitsCanFire);
    else if (name == "tl_set_ground_units_fire")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setGroundUnitsFire);
    else if (name == "tl_set_fool_no_move_for_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setFoolNoMoveForUnits);
    else if (name == "tl_set_fool_no_move_for_unit")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setFoolNoMoveForUnit);
    else if (name == "tl_change_units_speed")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::changeSpeedForUnits);
    else if (name == "tl_set_autoreload_guns_for_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setAutoReloadGunsForUnits);
    else if (name == "tl_set_self_damaging")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setSelfDamaging);
    else if (name == "tl_set_player_damage_multiplier")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setPlayerDamageMultiplier);
    else
        return bindUnitLinkFunction(entry) || bindPlaneBehaviourFunction(entry) || bindHangarFunction(entry);
    return true;
}

void TLScriptFunctions::setArmorPiercingMultiplier(float coef)
{
    // NaN would make every later comparison false on some paths and true on
    // none; it switches the multiplier off like 0 does.
    TLMissileUnit::setArmourPiercingMultiplier(std::isnan(coef) ? 0.0f : coef);
}

void TLScriptFunctions::setFoolKoefForUnits(int player, float koef)
{
    if (theTLUnitManager == nullptr || refuseNonFinite("TLScriptFunctions::setFoolKoefForUnits", "the koef", koef))
        return;
    theTLUnitManager->setFoolKoef(player, koef);
}

void TLScriptFunctions::setVisibleUnits(int player, bool visible)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->setUnitsVisible(player, visible);
}

void TLScriptFunctions::setUnitsCanFire(int player, bool canFire)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->setUnitsCanFire(player, canFire);
}

void TLScriptFunctions::setGroundUnitsFire(int player, bool canFire)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->setGroundUnitsFire(player, canFire);
}

void TLScriptFunctions::setFoolNoMoveForUnits(int player, bool cannotMove, const std::string& type)
{
    TLUnitManager* manager = theTLUnitManager;
    if (manager == nullptr)
        return;
    if (type.empty())
    {
        manager->setFoolNoMove(player, cannotMove);
        return;
    }
    // The type lookups know only "my side" and "the enemy": a negative
    // player therefore reaches my side alone.
    TLUnitManager::UnitVector units;
    if (player < 0 || player == mySide())
        manager->getAllMyUnitsWithType(type, &units);
    else
        manager->getAllEnemyUnitsWithType(type, &units);
    for (TLUnit* unit : units)
        unit->FoolCannotMove = cannotMove;
}

void TLScriptFunctions::setFoolNoMoveForUnit(const std::string& name, bool cannotMove)
{
    if (TLUnit* unit = findScriptUnit("TLScriptFunctions::setFoolNoMoveForUnit", name))
        unit->FoolCannotMove = cannotMove;
}

void TLScriptFunctions::changeSpeedForUnits(const std::string& names, const std::string& mode, float speed)
{
    static const char* const FUNCTION = "TLScriptFunctions::changeSpeedForUnits";
    std::vector<TLUnit*> units;
    for (const std::string& name : splitList(names, '|'))
        if (TLUnit* unit = findScriptUnit(FUNCTION, name))
            units.push_back(unit);
    if (units.empty())
        return;
    const bool toMax = compareNoCase(mode, "max");
    const bool toMin = compareNoCase(mode, "min");
    if (!toMax && !toMin && !compareNoCase(mode, "set"))
    {
        logInfo(FUNCTION, "aMode == modeof_unknown");
        return;
    }
    if (!toMax && !toMin && refuseNonFinite(FUNCTION, "the speed", speed))
        return;
    for (TLUnit* unit : units)
        unit->setSpeed(toMax ? unit->getMaxSpeed() : toMin ? unit->getMinSpeed() : speed);
}

void TLScriptFunctions::setAutoReloadGunsForUnits(int player, const std::string& type, bool autoReload)
{
    TLUnitManager* manager = theTLUnitManager;
    if (manager == nullptr)
        return;
    TLUnitManager::UnitVector units;
    TLUnitManager::UnitVector enemies;
    const bool everyone = player == -1;
    if (everyone || player == mySide())
        manager->getAllMyUnitsWithType(type, &units);
    if (everyone || player != mySide())
        manager->getAllEnemyUnitsWithType(type, &enemies);
    units.insert(units.end(), enemies.begin(), enemies.end());
    for (TLUnit* unit : units)
        unit->AutoReloadGuns = autoReload;
}

void TLScriptFunctions::setSelfDamaging(bool enable)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->SelfDamaging = enable;
}

void TLScriptFunctions::setPlayerDamageMultiplier(float value)
{
    if (theTLUnitManager == nullptr
        || refuseNonFinite("TLScriptFunctions::setPlayerDamageMultiplier", "the multiplier", value))
        return;
    theTLUnitManager->PlayerDamageMultiplier = value;
}

TLUnit* TLScriptFunctions::findScriptUnit(const char* function, const std::string& name)
{
    if (theTLUnitManager == nullptr)
        return nullptr;
    TLUnit* unit = theTLUnitManager->getUnit(name).get();
    // The script goes on without the unit: a mission often names units that
    // died or were never placed, and the log is where its writer looks.
    if (unit == nullptr)
        logWarning(function, "no unit named '" + name + "'");
    return unit;
}

TLAirUnit* TLScriptFunctions::findScriptPlane(const char* function, const std::string& name)
{
    TLUnit* unit = findScriptUnit(function, name);
    if (unit == nullptr || (unit->Flags & TLUnit::UF_IS_PLANE) == 0)
        return nullptr;
    return dynamic_cast<TLAirUnit*>(unit);
}
