/*
 * Runs the battle's timed and standing checks that make units and formations leave: fuel every
 * tenth minute, fatigue once an hour, and formations whose units have all stopped attacking. Each
 * check walks a copy of the battle's lists, since a departure edits the originals, and tests each
 * entry against the live list before acting on it. An aircraft low on fuel first tries to refuel;
 * failing that, it is withdrawn alone or its whole root formation retreats. Successful retreats
 * are noted in leavingFormations with their cause.
 */
#include "SLBattle.h"

#include "SLBase.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

namespace
{
// Fuel is burnt in steps of this many minutes, on minutes divisible by it.
constexpr std::int32_t FUEL_STEP = 10;
// The lowest profile difficulty at which battles burn fuel.
constexpr std::int32_t FUEL_DIFFICULTY = 2;
// A refuelling that adds less than this leaves the aircraft critical.
constexpr float MIN_FUEL_GAIN = 0.001f;

// Read without adding an entry: the tables are saved with the battle.
std::int32_t valueOrZero(const std::map<std::int32_t, std::int32_t>& table, std::int32_t key)
{
    const auto found = table.find(key);
    return found == table.end() ? 0 : found->second;
}

bool burnsFuelNow(std::int32_t minute)
{
    const SLLevelHost* host = SLLevelHost::get();
    // Minutes 0, 10 and 20 pass and 15 does not. The profile is asked for its difficulty only
    // after hasProfile has confirmed there is one.
    return host && !host->isMissionMode() && minute % FUEL_STEP == 0 && host->hasProfile()
           && host->getProfileDifficulty() >= FUEL_DIFFICULTY;
}

// Every unit of the formation's tree stopped attacking; a unit that is gone
// may still be fighting elsewhere, so it keeps the formation in.
bool allStoppedAttacking(const SLFormation& formation)
{
    // A formation without units falls through the loop and counts as stopped, so checkGoingOut
    // tries to retreat it.
    for (std::int32_t unitId : formation.getAllUnits())
    {
        const SharedRef<SLUnit> unit = SLBattle::lookUpUnit(unitId);
        if (!unit || unit->isInFighting())
            return false;
    }
    return true;
}
}

void SLBattle::checkFuel()
{
    if (!burnsFuelNow(currentBattleMinute()))
        return;
    // Departures change the list under the walk.
    const std::map<std::int32_t, UnitRef> units = AllUnits;
    for (const auto& entry : units)
    {
        const UnitRef& unit = entry.second;
        // A withdrawn unit stays in AllUnits but no longer fights, so it burns nothing here. The
        // count catches units that an earlier entry's retreat took out during this same walk.
        if (!unit || unit->getPlayerId() == NO_PLAYER || !unit->isInFighting() || AllUnits.count(entry.first) == 0)
            continue;
        unit->expendFuel(double(FUEL_STEP), unit->getMaxSpeed());
        if (unit->getKind() != SLUnit::KIND_AIRPLANE)
            continue;
        // The empty tank is tested first, because a level of zero would also meet a critical level
        // of zero or more and get the milder treatment.
        if (unit->getFuel() <= 0.0f)
            onFuelEnd(unit);
        else if (unit->getFuel() <= unit->getCriticalFuel())
            onCriticalFuel(unit);
    }
}

bool SLBattle::atOwnHost(const SLUnit& unit) const
{
    return base && base->getPlayerId() == unit.getPlayerId() && base->canHostAircraft(unit);
}

void SLBattle::onFuelEnd(UnitRef unit)
{
    if (!unit)
        return;
    // Away from a host of its own side the aircraft is lost; at one it becomes an unformed unit of
    // the base and only stops attacking.
    if (!atOwnHost(*unit))
    {
        killUnit(unit->getPlayerId(), unit, "FuelEnd");
        return;
    }
    if (SLFormation* formation = lookUpFormation(unit->getFormationId()))
    {
        formation->removeUnit(unit->getId(), true);
        base->addUnformedUnit(unit->getId());
    }
    leavingUnits.emplace("FuelEnd", unit->getId());
    withdrawUnit(unit);
}

void SLBattle::onCriticalFuel(UnitRef unit)
{
    if (!unit || tryRefuelAircraft(*unit))
        return;
    const SLFormation* formation = lookUpFormation(unit->getFormationId());
    SLFormation* root = formation ? lookUpFormation(formation->getRootFormationId()) : nullptr;
    if (!root)
        return;
    // Only the aircraft leaves a carrier group; in other formations its shortage pulls out the
    // whole tree from the root.
    if (root->getKind() == FK_CARRIER_GROUP)
    {
        leavingUnits.emplace("CriticalFuelForCarrierAirplane", unit->getId());
        withdrawUnit(unit);
        return;
    }
    const std::int32_t rootId = root->getId();
    if (retreatFormation(*root))
        leavingFormations.emplace("CriticalFuel", rootId);
}

bool SLBattle::tryRefuelAircraft(SLUnit& unit)
{
    if (unit.getKind() != SLUnit::KIND_AIRPLANE)
        return false;
    if (atOwnHost(unit))
        return base->supplyUnit(unit).fuelTaken;
    if (getStringAttribute(unit.getTypeNode(), "Basing", std::string()) == "Land")
        return false;
    SLFormation* formation = lookUpFormation(unit.getFormationId());
    if (!formation)
        return false;
    const float before = unit.getFuel();
    formation->supplyFromBase();
    // A fill from 0.5 to 0.5004 gains 0.0004, below the limit, and counts as no refuelling.
    return unit.getFuel() - before >= MIN_FUEL_GAIN;
}

void SLBattle::checkFatigue()
{
    const std::int32_t minute = currentBattleMinute();
    // Passes at minutes 1, 61, 121 and so on.
    if (minute % 60 != 1)
        return;
    for (std::uint8_t player = 0; player < playersCount; ++player)
    {
        if (!othersOutOfTime(player))
            continue;
        // Retreats take ids out of the set under the walk.
        const std::set<std::int32_t> ids = Formations.at(player);
        for (std::int32_t formationId : ids)
        {
            SLFormation* formation = lookUpFormation(formationId);
            if (!formation || Formations.at(player).count(formationId) == 0)
                continue;
            // A formation that joined at minute 100 with a limit of 240 stays at the check of
            // minute 301 (201 minutes) and is due to retreat at minute 361 (261 minutes).
            if (minute - valueOrZero(ZeroTime, formationId) >= valueOrZero(MaxTime, formationId)
                && retreatFormation(*formation))
                leavingFormations.emplace("Fatigue", formationId);
        }
    }
}

void SLBattle::checkGoingOut()
{
    for (std::size_t player = 0; player < Formations.size(); ++player)
    {
        const std::set<std::int32_t> ids = Formations[player];
        for (std::int32_t formationId : ids)
        {
            SLFormation* formation = lookUpFormation(formationId);
            if (!formation || Formations[player].count(formationId) == 0)
                continue;
            if (allStoppedAttacking(*formation) && retreatFormation(*formation))
                leavingFormations.emplace("GoingOut", formationId);
        }
    }
}
