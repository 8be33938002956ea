// Reinforcement waves: a player whose forces on the map grew thin gets the
// units the placer still holds for him, picked by what the other side has,
// in a free area of his zones.  Every machine of a network battle runs a
// wave in the same step and draws the same numbers in the same order.

#include "BattlePlacer.h"

#include "ConfigValues.h"
#include "Log.h"
#include "NetDebugInfo.h"
#include "TLArea.h"
#include "TLPlacerHost.h"
#include "TLPlayerUnits.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char* const CREATE_REINFORCEMENTS = "BattlePlacer::createReinforcementUnits";
const char* const CALL_TEXT = "IDS_AI_CALL_REINFORCEMENT";
constexpr int CALL_LINE = 30;
// Held in mBattlePlacerMode while createReinforcementUnits runs; the same method puts 0 back at
// its end.
constexpr std::int32_t MODE_REINFORCING = 4;
// isAnyUnitsInArea's player for the units of every player.
constexpr std::uint8_t ALL_PLAYERS = 255;
// An area weighing this much is never taken, however full the rest are.
constexpr std::int32_t AREA_WEIGHT_BOUND = 1000000;
// Becomes the y of a wreck's base position; x and z stay as they were.
constexpr float WRECK_DEPTH = -100.0f;

// Returns -1 for no airgroup: directly when mInfo is null or no object, and as the fallback handed
// to getIntValue otherwise. reinforcementScore tests for exactly this value on carriers.
std::int32_t airgroupOf(const DelayedUnitInfo& record)
{
    const ObjectAttributeRef info =
        record.mInfo && record.mInfo->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(record.mInfo) : ObjectAttributeRef();
    return info ? getIntValue(info->getChild("AirgroupId"), -1) : -1;
}

// The aircraft that strike ships and ground.
bool isStrikeClass(const std::string& unitClass)
{
    static const char* const STRIKE_CLASSES[] = {"Scout", "TorpedoBomber", "Pikir", "Bomber"};
    return std::find(std::begin(STRIKE_CLASSES), std::end(STRIKE_CLASSES), unitClass) != std::end(STRIKE_CLASSES);
}

// A second draw decides between two scores above the first.
float gamble(float u, float threshold, float below, float otherwise)
{
    // Takes one more number from the shared random sequence whichever way it falls. With threshold
    // 0.6, below 150 and otherwise 50, a draw of 0.4 gives u + 150 and a draw of 0.7 gives u + 50.
    return u + (OgreExt::Math::UnitRandom() < threshold ? below : otherwise);
}

// Waiting ships on the other side put a battleship at u + 100, while a cruiser spends a second
// draw on 80 or 100. With planes alone waiting the score is a flat 2, so such warships tie and
// keep their key order in the ranking.
float warshipScore(float u, const BattlePlacer::OpposingForces& forces, bool cruiser)
{
    if (forces.shipsWaiting > 0)
        return cruiser ? gamble(u, 0.5f, 80.0f, 100.0f) : u + 100.0f;
    return forces.planesWaiting > 0 ? 2.0f : u;
}

struct Candidate
{
    // Shares the record with the player's list, so what createUnit gets later is that same record
    // and no copy.
    SharedRef<DelayedUnitInfo> record;
    float score = 0.0f;
};

// The records still to come, in key order, with how many of them are
// planes and ships by the kind each record already knows.
struct Wave
{
    std::vector<Candidate> candidates;
    std::int32_t planes = 0;
    std::int32_t ships = 0;
};

// The owner is checked before the skip, so a foreign record raises the error even if it was
// created long ago. Records already created or held in an airgroup are neither counted nor
// offered. A kind other than 1 (plane) or 2 (ship) is still a candidate but adds to neither count.
Wave collectCandidates(const std::multimap<std::string, SharedRef<DelayedUnitInfo>>& records, std::int32_t player)
{
    Wave wave;
    for (const auto& entry : records)
    {
        const SharedRef<DelayedUnitInfo>& record = entry.second;
        if (record->mPlayerID != player)
            QM_THROW(9, " Unit have wrong player ", CREATE_REINFORCEMENTS);
        if (record->mIsCreated || record->mIsInAirgroup)
            continue;
        wave.planes += record->mUnitType == 1 ? 1 : 0;
        wave.ships += record->mUnitType == 2 ? 1 : 0;
        // The score stays 0 until rankReinforcements fills it in.
        wave.candidates.push_back({record, 0.0f});
    }
    return wave;
}
}

// Clears the player's own areas of sunken ships before a wave comes in. A unit must be dead,
// flagged as a ship, without a root unit and inside one of the areas; others are left alone.
void BattlePlacer::hideWrecksInAreas(std::int32_t player)
{
    if (!isPlayerNumber(player) || theTLUnitManager == nullptr)
        return;
    std::vector<TLArea*> areas;
    getPlayerAreas(areas, static_cast<std::uint8_t>(player));
    if (areas.empty())
        return;
    for (const auto& entry : theTLUnitManager->getUnits())
    {
        TLUnit* unit = entry.second.get();
        if (!unit->isDead() || (unit->Flags & TLUnit::UF_SHIP) == 0 || unit->getRootUnit(true) != nullptr)
            continue;
        if (!isInZones(areas, unit->getPosition()))
            continue;
        if (auto* ship = dynamic_cast<TLShip*>(unit))
        {
            Ogre::Vector3 base = ship->getBasePosition();
            base.y = WRECK_DEPTH;
            ship->setBasePosition(base);
        }
        // Stands outside the cast, so a unit flagged as a ship that is no TLShip is hidden too,
        // just not lowered.
        unit->setVisible(false);
    }
}

// Player 0 is measured against player 1, any other number against player 0. Without a manager or a
// list the forces come back as OpposingForces starts them.
BattlePlacer::OpposingForces BattlePlacer::measureOpposingSide(std::int32_t player)
{
    OpposingForces forces;
    const TLPlayerUnits* list = theTLUnitManager != nullptr ? theTLUnitManager->getPlayerUnits(player == 0 ? 1 : 0)
                                                            : nullptr;
    if (list == nullptr)
        return forces;
    forces.planes = list->countUnits(true, false, false, false, false);
    // Differs from the count above in the fourth flag alone; the same holds for the two ship
    // counts.
    forces.planesWaiting = list->countUnits(true, false, false, true, false);
    forces.ships = list->countUnits(false, true, false, false, false);
    forces.shipsWaiting = list->countUnits(false, true, false, true, false);
    forces.ground = list->countUnits(false, false, true, false, false);
    forces.submarines = list->countUnits(false, false, false, false, true);
    return forces;
}

// Tries three ever looser rules: an area with neither planes nor ships, then one with planes but
// no ships, then any below the weight bound. Null comes back when there are no areas or all are
// too heavy.
TLArea* BattlePlacer::chooseReinforcementArea(const std::vector<TLArea*>& areas) const
{
    struct Occupation
    {
        bool planes;
        bool ships;
        std::int32_t weight;
    };
    // Runs parallel to areas: entry i describes areas[i], so the two must keep the same order and
    // length.
    std::vector<Occupation> occupied;
    for (const TLArea* area : areas)
    {
        std::int32_t weight = 0;
        const auto [planes, ships] = isAnyUnitsInArea(area->getName(), ALL_PLAYERS, &weight);
        occupied.push_back({planes, ships, weight});
    }
    const std::function<bool(const Occupation&)> passes[] = {
        [](const Occupation& o) { return !o.planes && !o.ships; },
        [](const Occupation& o) { return o.planes && !o.ships; },
        [](const Occupation& o) { return o.weight < AREA_WEIGHT_BOUND; },
    };
    // One rule is tried on all areas before the next, and each pass goes from the last area to the
    // first. If areas 0 and 2 of three are empty, area 2 is taken.
    for (const auto& qualifies : passes)
        for (std::size_t i = areas.size(); i-- > 0;)
            if (qualifies(occupied[i]))
                return areas[i];
    return nullptr;
}

// A higher score means an earlier try at creation. A score of -1 does not exclude a record; it
// merely sorts behind the others, since rankReinforcements keeps all candidates.
float BattlePlacer::reinforcementScore(const DelayedUnitInfo& record, const OpposingForces& forces)
{
    // Drawn before the class is looked at, so each record uses up a number even where the score
    // ignores it. Moving this into the branches would shift the sequence for all later records.
    const float u = OgreExt::Math::UnitRandom();
    const std::string& unitClass = record.mUnitClass;
    if (unitClass == CLASS_TRANSPORT)
        return forces.allWaiting() != 0 ? u : u + 50.0f;
    if (unitClass == "Submarine")
    {
        if (forces.shipsWaiting == 0)
            return -1.0f;
        return u + (forces.ground > 0 ? 80.0f : 30.0f);
    }
    if (unitClass == CLASS_BATTLESHIP || unitClass == CLASS_CRUISER)
        return warshipScore(u, forces, unitClass == CLASS_CRUISER);
    if (unitClass == CLASS_DESTROYER)
        return forces.submarines <= 0 ? u + 50.0f : gamble(u, 0.6f, 150.0f, 50.0f);
    if (unitClass == CLASS_CARRIER)
    {
        // Returns before gamble, so a carrier without an airgroup costs one draw and not two.
        if (airgroupOf(record) == -1)
            return -1.0f;
        if (forces.ships == 0 && forces.planesWaiting > 0)
            return u + 50.0f;
        return gamble(u, 0.3f, 130.0f, 30.0f);
    }
    if (isStrikeClass(unitClass))
        return u + (forces.ships > 0 || forces.ground > 0 ? 100.0f : 50.0f);
    if (unitClass == "Fighter")
    {
        if (forces.planes > 0)
            return u + 100.0f;
        return forces.planesWaiting <= 0 ? u : u + 30.0f;
    }
    return u;
}

// The pair holds ships first, planes second. The product is cut to a whole number before the
// addend: with the fallback values, 3 opposing ships give 3.6, cut to 3, plus 15 is 18, and 3
// planes give 3 + 5 = 8. The placer's own maxima cap both.
std::pair<std::int32_t, std::int32_t> BattlePlacer::reinforcementLimits(const OpposingForces& forces) const
{
    const TLUnitHost& units = mHost.getUnitHost();
    const double shipCoefficient = getFloatValue(units.getConfigValue("TLevel.ReinfShipCoef"), 1.2);
    const double airCoefficient = getFloatValue(units.getConfigValue("TLevel.ReinfAirCoef"), 1.2);
    const std::int32_t shipAddend = getIntValue(units.getConfigValue("TLevel.ReinfShipCoefAdd"), 15);
    const std::int32_t airAddend = getIntValue(units.getConfigValue("TLevel.ReinfAirCoefAdd"), 5);
    const auto ships = static_cast<std::int32_t>(forces.ships * shipCoefficient) + shipAddend;
    const auto planes = static_cast<std::int32_t>(forces.planes * airCoefficient) + airAddend;
    return {std::min(ships, mMaxShipsCount), std::min(planes, mMaxPlanesCount)};
}

void BattlePlacer::createReinforcementUnits(std::int32_t player)
{
    mHost.sendSynchroString("BattlePlacer::createReinforcementUnits 1", true);
    const NetDebugInfo scope(CREATE_REINFORCEMENTS);
    mBattlePlacerMode = MODE_REINFORCING;
    std::vector<TLArea*> areas;
    if (isPlayerNumber(player))
    {
        getPlayerAreas(areas, static_cast<std::uint8_t>(player));
        hideWrecksInAreas(player);
    }
    // For a number isPlayerNumber refuses, areas is still empty and no area is chosen, so the
    // index below is not reached with it. Without an area the wave is skipped, but the mode and
    // deployment are still reset.
    if (TLArea* area = chooseReinforcementArea(areas))
    {
        mActiveZoneNames[static_cast<std::size_t>(player)] = area->getName();
        createReinforcementWave(player);
        deployUnits(player);
    }
    mBattlePlacerMode = 0;
    clearDeployment();
}

std::vector<SharedRef<DelayedUnitInfo>> BattlePlacer::rankReinforcements(std::int32_t player,
                                                                        const OpposingForces& forces,
                                                                        std::int32_t& planes, std::int32_t& ships) const
{
    Wave wave = collectCandidates(mDelayedUnitsByPlayer[static_cast<std::size_t>(player)], player);
    // Scores are drawn in key order before anything is sorted, which ties each draw to the same
    // record on each machine.
    for (Candidate& candidate : wave.candidates)
        candidate.score = reinforcementScore(*candidate.record, forces);
    // Equal scores, such as the flat 2 or -1, keep their key order; an unstable sort could leave
    // them in any order.
    std::stable_sort(wave.candidates.begin(), wave.candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    planes = wave.planes;
    ships = wave.ships;
    std::vector<SharedRef<DelayedUnitInfo>> ranked;
    for (const Candidate& candidate : wave.candidates)
        ranked.push_back(candidate.record);
    return ranked;
}

void BattlePlacer::createReinforcementWave(std::int32_t player)
{
    const OpposingForces forces = measureOpposingSide(player);
    std::int32_t planes = 0;
    std::int32_t ships = 0;
    // Ranking comes before the check that may call the wave off, so its random numbers are used up
    // either way.
    const std::vector<SharedRef<DelayedUnitInfo>> ranked = rankReinforcements(player, forces, planes, ships);
    const auto [shipLimit, planeLimit] = reinforcementLimits(forces);
    TLUnitHost& units = mHost.getUnitHost();
    // Example with the fallback values: 12 planes in reserve against 3 opposing ones give a plane
    // limit of at most 8, below the minimum of 10, so nobody is created, ships included.
    const std::int32_t minPlanes = getIntValue(units.getConfigValue("TLevel.ReinfMinPlanesCount"), 10);
    const std::int32_t minShips = getIntValue(units.getConfigValue("TLevel.ReinfMinShipsCount"), 3);
    // A strong reserve held to a small wave against a weak side waits for
    // a later check rather than trickle in.
    if ((planes >= minPlanes && planeLimit < minPlanes) || (ships >= minShips && shipLimit < minShips))
        return;
    // A record that createUnit refuses does not end the loop; those ranked lower still get their
    // try. The call text is shown once for each unit created.
    for (const SharedRef<DelayedUnitInfo>& record : ranked)
        if (createUnit(record, shipLimit, planeLimit, player))
            units.showText(CALL_TEXT, CALL_LINE);
}
