/*
 * Brings formations and their units into a battle. addFormation checks the formation, sets up its
 * side if needed, and passes each unit to addUnit, which files it as attacker and target, counts
 * it, and records its guns, mass weapons and diving state. The fuel distance is worked out once
 * per formation and given to each unit that was accepted, and the time limit drawn at the end is
 * what checkFatigue later compares with. A set of live battle ids, shared by all battles, tells
 * whether a formation's old battle is still going on.
 */
#include "SLBattle.h"

#include "GoToBaseAction.h"
#include "Log.h"
#include "SLAmmoLoadout.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLRandom.h"
#include "SLScoutManager.h"
#include "SLStrategMap.h"
#include "SLStrikeOrder.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <OgreExt/Math.h>

namespace
{
const char* const ADD_FORMATION = "SLBattle::addFormation";

std::string formationText(const SLBattle& battle, std::int32_t formationId)
{
    return "battle id: " + std::to_string(battle.id) + ", formation id: " + std::to_string(formationId);
}

ObjectAttributeRef objectIn(const ObjectAttributeRef& parent, const std::string& name)
{
    // A null parent gives a null result, so lookups can be chained and tested once at the end.
    return parent ? ObjectAttributeRef(parent->getChild(name)) : ObjectAttributeRef();
}

// The gun a slot mounts and how many of it; an empty name for none.
std::pair<std::string, std::int32_t> slotGun(const ObjectAttributeRef& slot)
{
    const std::string table = getStringAttribute(slot, "Table", "");
    const std::string device = getStringAttribute(slot, "Device", "");
    if (table == "Rifles")
        return {device, 1};
    if (table != "Turrets")
        return {std::string(), 0};
    const ObjectAttributeRef turret =
        objectIn(objectIn(SLLevelHost::get()->getGameParams(), "Turrets"), device);
    const std::string content = getStringAttribute(turret, "Content", "");
    // A turret names its gun through its content: "Rifles.X" with an amount of 2 gives X and 2.
    // Content of another table, or without a dot, gives no gun.
    const std::size_t dot = content.find('.');
    if (dot == std::string::npos || content.compare(0, dot, "Rifles") != 0)
        return {std::string(), 0};
    return {content.substr(dot + 1), getIntAttribute(turret, "Amount", 0)};
}

std::set<std::int32_t>& liveBattles()
{
    static std::set<std::int32_t> ids;
    return ids;
}
}

void SLBattle::addFormation(std::int32_t formationId, bool keepOffRecord)
{
    SLFormation* formation = theSLFormationManager ? theSLFormationManager->getFormation(formationId) : nullptr;
    if (!formation)
    {
        logError(ADD_FORMATION, "No formation, " + formationText(*this, formationId));
        return;
    }
    // A formation of this battle goes on to the check for one listed twice.
    if (formation->getBattleId() != SLFormation::invalid_battle_id && formation->getBattleId() != id)
    {
        logWarning(ADD_FORMATION, "form->getBattleId()!=invalid_battle_id");
        // A formation still fighting elsewhere keeps its battle, or its units
        // would fight there for a formation that has moved on.
        if (!isRunning(formation->getBattleId()))
            formation->setBattle(SLFormation::invalid_battle_id);
        // Returns either way: clearing a stale battle id only makes the formation free for a later
        // call.
        return;
    }
    formation->getScoutManager().clearScouts();
    const std::uint8_t player = formation->getPlayerId();
    if (player >= playersCount || player >= Formations.size())
    {
        logError(ADD_FORMATION, "Formation " + std::to_string(formationId) + " of player " + std::to_string(player)
                                    + " is no side of battle " + std::to_string(id));
        return;
    }
    if (Formations[player].count(formationId) != 0)
    {
        logError(ADD_FORMATION, "Failed to add formation, " + formationText(*this, formationId));
        return;
    }
    logInfo(ADD_FORMATION, formationText(*this, formationId));
    // Off the record, its units still join, but the walks over Formations, such as those for
    // fatigue and release, do not reach it.
    if (!keepOffRecord)
    {
        Formations[player].insert(formationId);
        AllFormationsW[player].emplace(formationId, formation->getDisplayName(true));
    }
    // Runs when the side has no attackers' entry yet; zeroing for each further formation would
    // lose the units already counted. The bare index below creates that entry.
    if (AggressiveUnits.count(player) == 0)
    {
        AggressiveUnits[player];
        UnitsCount[player] = 0;
        playerAirplanesCount[player] = 0;
    }
    const float distance = fuelDistance(*formation);
    for (std::int32_t unitId : formation->getUnitsId())
    {
        const UnitRef unit = theSLUnitManager ? theSLUnitManager->getUnit(unitId) : UnitRef();
        if (unit && unit->getPlayerId() != NO_PLAYER && addUnit(player, unit))
            unit->setFuelUse(distance, formation->getSpeed());
    }
    formation->setBattle(id);
    ZeroTime.emplace(formationId, currentBattleMinute());
    setMaxTime(*formation);
}

// Distance from the battle to where the formation was marching, in map cells, or a negative value
// when it has no such goal.
float SLBattle::fuelDistance(const SLFormation& formation) const
{
    float distance = -1.0f;
    if (formation.getTask() != FT_MARCH)
        return distance;
    // A march to a base or a target puts its own march in front of itself.
    const GoToBaseAction* toBase = nullptr;
    const SLStrikeOrder* strike = nullptr;
    for (SLFormationAction* action : formation.getActions())
    {
        if (!toBase)
            toBase = dynamic_cast<const GoToBaseAction*>(action);
        if (!strike)
            strike = dynamic_cast<const SLStrikeOrder*>(action);
    }
    Ogre::Vector2 goal;
    bool hasGoal = false;
    const std::int32_t goalBase = toBase ? toBase->getBaseId() : -1;
    // A base goal is tried before a strike, and the battle's own base is no goal since the
    // formation is already there. Likewise below, a target whose root is already in this battle is
    // passed over.
    if (goalBase != 0 && goalBase != -1 && goalBase != BaseId && theSLBaseManager)
    {
        if (const SLBase* target = theSLBaseManager->getBase(goalBase))
        {
            goal = target->getPosition();
            hasGoal = true;
        }
    }
    else if (strike && strike->getTargetFormationId() != -1 && theSLFormationManager)
    {
        const SLFormation* target = theSLFormationManager->getFormation(strike->getTargetFormationId());
        const SLFormation* root = target ? target->getRootFormation() : nullptr;
        if (root && root->getBattleId() != id)
        {
            root->getPosition(goal.x, goal.y);
            hasGoal = true;
        }
    }
    if (hasGoal)
        distance = SLStrategMap::distance2D(goal, Ogre::Vector2(PosX, PosY));
    // A goal 300 away with cells of 50 gives 6.
    if (theSLStrategMap)
        distance /= theSLStrategMap->getCellSize();
    return distance;
}

void SLBattle::setMaxTime(const SLFormation& formation)
{
    FormationCrewSummary crews;
    formation.getCrewSummary(crews);
    const std::int32_t draw = theSLRandom ? theSLRandom->next() % 90 : 0;
    // In minutes: each point of experience is worth one hour and each of mood three, on a base of
    // an hour and a half. Experience 2, mood 1 and a draw of 45 give 45 + 6.5 * 60 = 435.
    const double minutes = draw + (double(crews.experience) + 3.0 - 1.5 + 3.0 * double(crews.mood)) * 60.0;
    MaxTime.emplace(formation.getId(), std::int32_t(minutes));
}

bool SLBattle::addUnit(std::uint8_t player, const UnitRef& unit)
{
    if (!unit || unit->isRemote() || unit->getBattleId() != -1)
        return false;
    const std::int32_t type = unit->getUnitTypeNumber();
    // Checked before any table changes, so a refused unit leaves no trace, and an accepted one has
    // the slot that killUnit will count in.
    const auto dead = DeadUnits.find(player);
    if (dead == DeadUnits.end() || type < 0 || std::size_t(type) >= dead->second.size())
    {
        logError("SLBattle::addUnit", "Unit " + std::to_string(unit->getId()) + " of type "
                                          + std::to_string(type) + " has no place in the statistics of battle "
                                          + std::to_string(id));
        return false;
    }
    addTypedUnit(unit, AggressiveUnits[player]);
    unit->setInFighting(true);
    addTypedUnit(unit, TargetUnits[player]);
    AllUnits.emplace(unit->getId(), unit);
    UnitsCount[player] += 1;
    if (unit->getKind() == SLUnit::KIND_AIRPLANE)
        playerAirplanesCount[player] += 1;
    unit->setBattleId(id);
    unit->setLastTorpedoShootingTime(0);
    unit->setBattleZeroTime(currentBattleMinute());
    unit->setBattleGoingOutFlag(false);
    TotalMen[player]->add(unit->getMen());
    recordGuns(*unit);
    // Everything that is not a ship counts as an airplane, and stopAttacking uses the same split;
    // the two must agree or the totals drift.
    if (unit->getKind() == SLUnit::KIND_SHIP)
        ++ShipsCount;
    else
        ++AirplanesCount;
    placeUnderWater(player, *unit);
    registerMassWeapon(*unit);
    if (unit->getModification() && getBoolAttribute(unit->getModification(), "IsJammer", false))
        Jammers[unit->getPlayerId()] += 1;
    return true;
}

void SLBattle::recordGuns(const SLUnit& unit)
{
    const std::string name = std::to_string(unit.getId());
    const ObjectAttributeRef unitGuns(UnitsGuns->getChildOrCreate(name, ATTR_OBJECT));
    const ObjectAttributeRef& modification = unit.getModification();
    if (!modification)
    {
        logWarning("SLBattle::addUnit", "Unit " + name + " has no modification and joins without guns");
        return;
    }
    const ObjectAttributeRef slots = objectIn(modification, "Slots");
    if (!slots || !unitGuns)
        return;
    for (auto it = slots->childrenBegin(); it != slots->childrenEnd(); ++it)
    {
        const std::pair<std::string, std::int32_t> gun = slotGun(ObjectAttributeRef(it->second));
        if (!gun.first.empty())
            recordGun(unit, unitGuns, gun.first, gun.second);
    }
}

void SLBattle::recordGun(const SLUnit& unit, const ObjectAttributeRef& unitGuns, const std::string& gun,
                         std::int32_t count)
{
    const ObjectAttributeRef rifle = objectIn(riflesParams, gun);
    if (!rifle)
        return;
    // Only ships report gun ranges to the two combat objects; the guns of other units are merely
    // counted.
    if (unit.getKind() == SLUnit::KIND_SHIP)
    {
        const float range = getFloatAttribute(rifle, "Range", 0.0f) * 1000.0f;
        shipCombat->noteGunRange(range);
        buildingUnitCombat->noteGunRange(range);
    }
    const AttributeRef& existing = unitGuns->getChild(gun);
    // Slots with the same gun add up: 2 from a turret and 1 from a single mount are stored as 3.
    const std::int32_t before = existing && existing->typeCode() == ATTR_INTEGER
                                    ? static_cast<const IntegerAttribute*>(existing.get())->readValue()
                                    : 0;
    writeChildValue<IntegerAttribute>(unitGuns, gun, before + count);
}

void SLBattle::placeUnderWater(std::uint8_t player, SLUnit& unit)
{
    if (!theSLUnitManager || theSLUnitManager->getTypeName(unit.getUnitTypeNumber()) != "Submarine")
        return;
    // A battle at a base keeps the boat on the surface, with no draw made.
    if (BaseId != -1)
    {
        unit.setUnderWater(false);
        return;
    }
    const SLPlayer* owner = theSLMainAI ? theSLMainAI->getPlayer(player) : nullptr;
    // A draw of 0.6 puts the boat under water at the chance of 0.75 but leaves it on the surface
    // at 0.5, so the technology makes surfacing more likely.
    const float chance = owner && owner->hasTechnology("Shnor") ? 0.5f : 0.75f;
    unit.setUnderWater(OgreExt::Math::UnitRandom() < chance);
}

void SLBattle::registerMassWeapon(const SLUnit& unit)
{
    const int kind = massWeaponKind(unit);
    if (kind == MASS_WEAPON_BIOLOGICAL)
        bioBombCarriers.emplace(unit.getId(), MASS_WEAPON_COUNTDOWN);
    else if (kind == MASS_WEAPON_NUCLEAR)
        nuclearBombCarriers.emplace(unit.getId(), MASS_WEAPON_COUNTDOWN);
}

// The first ammo in the loadout's order that is loaded and has one of the two warheads decides, so
// a unit carrying both kinds is registered for one only. Ships never qualify.
int SLBattle::massWeaponKind(const SLUnit& unit) const
{
    const SLAmmoLoadout* loadout = unit.getLoadout();
    if (unit.getKind() == SLUnit::KIND_SHIP || !loadout)
        return MASS_WEAPON_NONE;
    for (const auto& entry : loadout->getLoadedAmounts())
    {
        const ObjectAttributeRef ammo = objectIn(ammosParams, entry.first);
        if (entry.second <= 0.0f || !ammo)
            continue;
        const std::string warhead = getStringAttribute(ammo, "WarHeadTyp", "");
        if (warhead == "Biolog")
            return MASS_WEAPON_BIOLOGICAL;
        if (warhead == "Atom")
            return MASS_WEAPON_NUCLEAR;
    }
    return MASS_WEAPON_NONE;
}

void SLBattle::addTypedUnit(const UnitRef& unit, TypedUnits& units)
{
    if (!unit)
    {
        logWarning("SLBattle::addTypedUnit", "Invalid unit!");
        return;
    }
    // The index creates the list when the first unit of its type arrives.
    units[unit->getUnitTypeNumber()].push_back(unit);
}

bool SLBattle::isRunning(std::int32_t battleId)
{
    return liveBattles().count(battleId) != 0;
}

// A battle has to be reported here when it ends: while its id stays in the set, addFormation
// leaves formations tied to it and turns them away. Repeated calls with the same state change
// nothing.
void SLBattle::noteLive(std::int32_t battleId, bool live)
{
    if (live)
        liveBattles().insert(battleId);
    else
        liveBattles().erase(battleId);
}
