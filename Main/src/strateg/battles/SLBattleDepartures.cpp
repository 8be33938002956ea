/*
 * Takes units and formations out of a battle and keeps the side counts right as they go. A
 * withdrawn unit stops attacking but stays in AllUnits, TargetUnits and UnitsCount; a removed one
 * leaves those tables and loses its battle id. Kills, single retreats and formation retreats all
 * go through removeUnit, and a formation's retreat that brings its side's UnitsCount to zero turns
 * into a defeat. releaseParticipants frees whoever is left and hands the zone to the winner.
 */
#include "SLBattle.h"

#include "Log.h"
#include "SLBase.h"
#include "SLFishManager.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLMen.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneCaptureTask.h"
#include "SLZoneManager.h"

#include <algorithm>

namespace
{
const char* const KILL_UNIT = "SLBattle::killUnit";
const char* const DESTROY_FORMATION = "SLDestroyFormation";

// The first entry of the unit; an emptied type list stays in the map, as the
// step reads a type's list without asking whether it is there.
void eraseTyped(SLBattle::TypedUnits& units, const SLUnit& unit)
{
    const auto typed = units.find(unit.getUnitTypeNumber());
    if (typed == units.end())
        return;
    std::vector<SLBattle::UnitRef>& list = typed->second;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&unit](const SLBattle::UnitRef& entry) { return entry.get() == &unit; });
    if (found != list.end())
        list.erase(found);
}

void eraseTyped(std::map<std::uint8_t, SLBattle::TypedUnits>& sides, std::uint8_t player, const SLUnit& unit)
{
    const auto side = sides.find(player);
    if (side != sides.end())
        eraseTyped(side->second, unit);
}

void destroyFormationNow(std::int32_t formationId)
{
    if (theSLFormationManager)
        theSLFormationManager->destroyFormation(formationId, false);
}

std::string battleText(std::int32_t battleId)
{
    return std::to_string(battleId);
}
}

// A repeated call changes nothing: the first one sets the battle id to -1, and the guard then
// returns before any count drops again. The reference is passed by value, so the unit outlives its
// erased table entries.
void SLBattle::removeUnit(UnitRef unit)
{
    if (!unit || unit->getBattleId() == -1)
        return;
    const std::uint8_t player = unit->getPlayerId();
    // A withdrawn unit left the ship and airplane counts when it stopped
    // attacking; those counts are the attackers the step shares its rounds
    // among.
    if (unit->isInFighting())
        stopAttacking(*unit);
    UnitsCount[player] -= 1;
    eraseTyped(TargetUnits, player, *unit);
    AllUnits.erase(unit->getId());
    unit->setBattleId(-1);
    unit->getMen().gainBattleExperience();
}

// The unit keeps its battle id and its place among the targets, so it can still be killed here;
// killUnit then takes it off the retreated again.
void SLBattle::withdrawUnit(UnitRef unit)
{
    // Counted once: a unit that no longer attacks here has nothing to leave.
    if (!unit || unit->getBattleId() != id || !unit->isInFighting())
        return;
    stopAttacking(*unit);
    countRetreated(unit->getPlayerId(), *unit);
}

// Undoes the attacking half of addUnit. The counters drop without a check, so callers must first
// see that the unit is in fighting; a second call would count it out twice.
void SLBattle::stopAttacking(SLUnit& unit)
{
    eraseTyped(AggressiveUnits, unit.getPlayerId(), unit);
    unit.setInFighting(false);
    if (unit.getKind() == SLUnit::KIND_SHIP)
        --ShipsCount;
    else
        --AirplanesCount;
}

// Units of the base's owner do not retreat from a battle at that base. The false result lets
// onAmmoEnd skip its record.
bool SLBattle::retreatUnit(UnitRef unit)
{
    if (!unit || (base && base->getPlayerId() == unit->getPlayerId()))
        return false;
    removeUnit(unit);
    countRetreated(unit->getPlayerId(), *unit);
    writeUnitLog(*unit, 7, true);
    return true;
}

void SLBattle::onAmmoEnd(UnitRef unit)
{
    if (!unit)
        return;
    // A supply that changed the unit's hold keeps it in the battle. If it got nothing, the owner's
    // unit still stays, because retreatUnit refuses it.
    if (base && base->getPlayerId() == unit->getPlayerId() && base->canHostAircraft(*unit)
        && base->supplyUnit(*unit).holdChanged)
        return;
    if (retreatUnit(unit))
        leavingUnits.emplace("AmmoEnd", unit->getId());
}

// Order matters: the retreat test needs the battle id and fighting flag that removeUnit clears, so
// it runs before the removal. The unit then goes down by one of two paths: with its formation or,
// when it has none or the tree cannot be found, as an unformed unit.
void SLBattle::killUnit(std::uint8_t player, UnitRef unit, const std::string& cause)
{
    if (!unit)
        return;
    if (std::int32_t* dead = statistic(DeadUnits, player, *unit, KILL_UNIT))
        *dead += 1;
    killedUnits.emplace(cause, unit->getId());
    // Only a unit withdrawn from this battle was counted as retreated.
    if (unit->getBattleId() == id && !unit->isInFighting())
        uncountRetreated(player, *unit);
    removeUnit(unit);
    unit->applyCrewLosses();
    if (unit->getFormationId() == -1)
    {
        destroyUnformed(*unit, cause);
        return;
    }
    SLFormation* formation = lookUpFormation(unit->getFormationId());
    SLFormation* root = formation ? lookUpFormation(formation->getRootFormationId()) : nullptr;
    if (!root)
    {
        logWarning(KILL_UNIT, "Unit " + std::to_string(unit->getId()) + " of battle " + battleText(id)
                                  + " has lost its formation " + std::to_string(unit->getFormationId())
                                  + " or that formation's root, and goes down as an unformed unit");
        destroyUnformed(*unit, cause);
        return;
    }
    destroyFormed(player, *unit, *formation, *root, cause);
}

void SLBattle::destroyUnformed(const SLUnit& unit, const std::string& cause)
{
    const std::int32_t unitId = unit.getId();
    if (theSLUnitManager)
        theSLUnitManager->destroyUnit(unitId, "from SLBattle::killUnit: (unfomed), battle id: " + battleText(id)
                                                  + ", cause = " + cause + ", ");
    if (base)
        base->removeUnformedUnit(unitId);
}

// The unit leaves its formation first, so the counts below describe what remains. The root goes
// only if the whole tree is left without units.
void SLBattle::destroyFormed(std::uint8_t player, const SLUnit& unit, SLFormation& formation, SLFormation& root,
                             const std::string& cause)
{
    const std::int32_t unitId = unit.getId();
    formation.removeUnit(unitId, false);
    const ObjectAttributeRef& type = unit.getTypeNode();
    // With three units and three child groups a loss leaves 2 < 3, so one group has to go; with
    // four units it leaves 3 < 3, which is false, and nothing is detached.
    if (type && type->getChild("Airgroup") && formation.getUnitsCount() < formation.getChildsCount())
        detachFirstChild(player, formation, root, cause);
    if (theSLUnitManager)
        theSLUnitManager->destroyUnit(unitId, "from SLBattle::killUnit: battle id: " + battleText(id)
                                                  + ", cause = " + cause + ", ");
    root.updateParams();
    if (!root.getAllUnits().empty())
        return;
    const std::int32_t rootId = root.getId();
    logInfo(KILL_UNIT, "battle id " + battleText(id) + ", destroying empty root " + std::to_string(rootId)
                           + ", cause = " + cause + ", ");
    if (player < Formations.size())
        Formations[player].erase(rootId);
    destroyFormationNow(rootId);
    logInfo(DESTROY_FORMATION, "SLBattle::killUnit in rootForm->getAllUnits().empty()");
}

// A carrier gone leaves an air group without a deck: the group flies alone,
// and the tree's remaining carriers take what they have room for.
void SLBattle::detachFirstChild(std::uint8_t player, SLFormation& formation, SLFormation& root,
                                const std::string& cause)
{
    logInfo(KILL_UNIT, "battle id: " + battleText(id) + " destroying carrier, cause = " + cause + ", ");
    const std::vector<SLFormation*> children = formation.getChildren();
    SLFormation* child = children.empty() ? nullptr : children.front();
    if (!child)
        return;
    formation.detachChild(child, true);
    root.redistributeAirgroup(*child, nullptr);
    // The remaining carriers took every aircraft, so the emptied group is destroyed instead of
    // joining the battle.
    if (child->getAllUnits().empty())
    {
        destroyFormationNow(child->getId());
        logInfo(DESTROY_FORMATION, "from SLBattle::killUnit: !strAttr.isNull() && form->getUnitsCount() < "
                                   "form->getChildsCount(), cause = "
                                       + cause + ", ");
        return;
    }
    child->setBattle(id);
    if (player < Formations.size())
        Formations[player].insert(child->getId());
    AllFormationsW[player].emplace(child->getId(), child->getDisplayName(true));
}

void SLBattle::removeFormation(SLFormation& formation)
{
    const std::uint8_t player = formation.getPlayerId();
    if (player >= playersCount)
        return;
    const std::int32_t formationId = formation.getId();
    formation.setLastBattleTime(currentBattleMinute());
    if (player < Formations.size())
        Formations[player].erase(formationId);
    // addFormation and setMaxTime fill these with emplace, which keeps an existing entry. Left
    // here, old values would carry over if the formation joined again.
    ZeroTime.erase(formationId);
    MaxTime.erase(formationId);
    // A copy: the units' removal may refresh the formation's lists.
    const std::vector<std::int32_t> unitIds = formation.getAllUnits();
    for (std::int32_t unitId : unitIds)
        if (const UnitRef unit = lookUpUnit(unitId))
            removeUnit(unit);
    formation.setBattle(SLFormation::invalid_battle_id);
}

// Returns false, changing nothing, for a formation registered at the battle's own base. Otherwise
// it leaves, and if UnitsCount has no units left for the side, withdrawn ones included, the side
// is defeated.
bool SLBattle::retreatFormation(SLFormation& formation)
{
    if (base && formation.getRegBaseId() == BaseId)
        return false;
    const std::uint8_t player = formation.getPlayerId();
    // Counted before removeFormation, which clears the fighting flags. Units withdrawn earlier are
    // no longer fighting and were counted then.
    for (std::int32_t unitId : formation.getAllUnits())
    {
        const UnitRef unit = lookUpUnit(unitId);
        if (unit && unit->isInFighting())
            countRetreated(player, *unit);
    }
    removeFormation(formation);
    const auto left = UnitsCount.find(player);
    if (left != UnitsCount.end() && left->second != 0)
        return true;
    onDefeat(player);
    result = "Retreat";
    return true;
}

// Pulls out a side's attackers only; units withdrawn earlier are no longer in AggressiveUnits and
// are not touched. Formations of every side are told to stop afterwards.
void SLBattle::retreat(std::uint8_t player)
{
    result = "Retreat";
    const auto side = AggressiveUnits.find(player);
    if (side == AggressiveUnits.end())
        return;
    // A copy: every removal changes the lists walked.
    const TypedUnits attackers = side->second;
    for (const auto& typed : attackers)
        for (const UnitRef& unit : typed.second)
        {
            if (unit->isInFighting())
                countRetreated(player, *unit);
            removeUnit(unit);
        }
    AggressiveUnits.erase(player);
    stopAllFormations();
}

void SLBattle::stopAllFormations()
{
    for (const std::set<std::int32_t>& side : Formations)
        for (std::int32_t formationId : side)
            if (SLFormation* formation = lookUpFormation(formationId))
                formation->stop();
}

// Destroys only those of the side's formations that have no units left. Their ids stay in
// Formations, which is being walked here by reference.
void SLBattle::onDefeat(std::uint8_t player)
{
    AggressiveUnits.erase(player);
    if (player >= Formations.size())
        return;
    for (std::int32_t formationId : Formations[player])
    {
        SLFormation* formation = lookUpFormation(formationId);
        if (!formation)
        {
            logWarning("SLBattle::onDefeat", "Invalid formation!");
            continue;
        }
        if (!formation->getAllUnits().empty())
            continue;
        destroyFormationNow(formationId);
        logInfo(DESTROY_FORMATION, "SLBattle::onDefeat");
    }
}

void SLBattle::releaseParticipants()
{
    const std::int32_t now = currentBattleMinute();
    if (base)
        base->setBattleId(-1);
    for (std::uint8_t player = 0; player < playersCount && player < Formations.size(); ++player)
        for (std::int32_t formationId : Formations[player])
        {
            SLFormation* formation = lookUpFormation(formationId);
            if (!formation)
                continue;
            formation->setBattle(SLFormation::invalid_battle_id);
            formation->setLastBattleTime(now);
            if (base)
                formation->setProperties(formation->getProperties() | SLZoneCaptureTask::FOUGHT_AT_BASE);
        }
    // AllUnits is walked rather than the attackers, so withdrawn units get their battle id cleared
    // too.
    for (const auto& entry : AllUnits)
        entry.second->setBattleId(-1);
    if (theSLFishManager && FishId != -1)
        theSLFishManager->removeFish(FishId);
    // Resetting the id keeps a second call from removing the fish again.
    FishId = -1;
    if (!base)
        return;
    if (Winner != NO_PLAYER && theSLZoneManager)
        if (const std::shared_ptr<SLZone> zone = theSLZoneManager->getZone(base->getZoneId()))
            zone->setPlayer(Winner);
    base->updateMineIncome();
    base->setLastBattleTime(now);
}

// Gives a pointer to the counter so callers can add or subtract, or null when the type has no
// slot. For a list of 5 types, 0 to 4 are valid and 5 or -1 yield null; the negative test comes
// before the cast, which would turn -1 into a huge index.
std::int32_t* SLBattle::statistic(std::map<std::uint8_t, std::vector<std::int32_t>>& table, std::uint8_t player,
                                  const SLUnit& unit, const char* operation)
{
    const auto side = table.find(player);
    const std::int32_t type = unit.getUnitTypeNumber();
    if (side == table.end() || type < 0 || std::size_t(type) >= side->second.size())
    {
        logError(operation, "Unit " + std::to_string(unit.getId()) + " of type " + std::to_string(type)
                                + " has no place in the statistics of player " + std::to_string(player)
                                + " in battle " + battleText(id));
        return nullptr;
    }
    return &side->second[std::size_t(type)];
}

void SLBattle::countRetreated(std::uint8_t player, const SLUnit& unit)
{
    if (std::int32_t* retreated = statistic(RetreatUnits, player, unit, "SLBattle::countRetreated"))
        *retreated += 1;
    const auto men = RetreatMen.find(player);
    if (men != RetreatMen.end() && men->second)
        men->second->add(unit.getMen());
}

// The reverse of countRetreated, for a unit that was withdrawn and then killed; calling it for a
// unit never counted would push the figures too low.
void SLBattle::uncountRetreated(std::uint8_t player, const SLUnit& unit)
{
    if (std::int32_t* retreated = statistic(RetreatUnits, player, unit, KILL_UNIT))
        *retreated -= 1;
    const auto men = RetreatMen.find(player);
    if (men != RetreatMen.end() && men->second)
        men->second->remove(unit.getMen());
}
