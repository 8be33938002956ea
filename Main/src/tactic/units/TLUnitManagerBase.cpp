// What a battle for a base asks of the unit manager: the ships and crews in
// the landing zone, and the base's gun units reported into its records.

#include "SLMen.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <algorithm>

namespace
{
// Null when there is no area manager, so callers must test the result before using the zone.
const TLArea* landingZone()
{
    return theTLAreaManager != nullptr ? theTLAreaManager->getArea("LandingZone") : nullptr;
}

constexpr int ALL_KINDS = 4;
}

// Returns the count and fills the list if one is given; out may be null. Without a zone the list
// is emptied here, as collectUnits is not reached.
std::int32_t TLUnitManager::getShipsInLandingZone(std::int32_t player, UnitVector* out) const
{
    const TLArea* zone = landingZone();
    if (zone == nullptr)
    {
        if (out != nullptr)
            out->clear();
        return 0;
    }
    return collectUnits(out, [zone, player](const TLUnit& unit) {
        return unit.isShip() && unit.getPlayerId() == player && zone->isInside(unit.getPosition());
    });
}

std::int32_t TLUnitManager::getUnitsInLandingZone(std::int32_t player, UnitVector* out) const
{
    const TLArea* zone = landingZone();
    if (out != nullptr)
        out->clear();
    if (zone == nullptr)
        return 0;
    return collectUnits(out, [zone, player](const TLUnit& unit) {
        return !unit.isDead() && unit.getPlayerId() == player && zone->isInside(unit.getPosition());
    });
}

// Kinds 0 to 3 count one kind of men, 4 counts all of them, and other values return -1. A negative
// player takes in the crews of all players. Asking for the landing zone when there is none gives 0
// men and experience 0.
std::int32_t TLUnitManager::countMen(int kind, std::int32_t player, float& meanExperience, bool inLandingZone) const
{
    meanExperience = 0.0f;
    if (kind < 0 || kind > ALL_KINDS)
        return -1;
    const TLArea* zone = inLandingZone ? landingZone() : nullptr;
    if (inLandingZone && zone == nullptr)
        return 0;
    std::int32_t men = 0;
    std::int32_t crewsWithMen = 0;
    float experience = 0.0f;
    for (const auto& [name, unit] : mUnits)
    {
        if (!unit->Men || (player >= 0 && unit->getPlayerId() != player))
            continue;
        if (zone != nullptr && !zone->isInside(unit->getPosition()))
            continue;
        const SLMen& crew = *unit->Men;
        const std::int32_t count = kind == ALL_KINDS ? crew.getTotal() : crew.getKindCount(kind);
        men += count;
        // Experience is averaged per crew, not per man: crews of 10 men at 0.4 and 2 men at 0.8
        // give 12 men and a mean of 0.6.
        experience += kind == ALL_KINDS ? crew.getAverageExperience() : crew.getExperience(kind);
        if (count > 0)
            ++crewsWithMen;
    }
    // No crew with such men: no experience to speak of.
    if (crewsWithMen > 0)
        meanExperience = std::min(1.0f, experience / static_cast<float>(crewsWithMen));
    return men;
}

// Uses GroundUnitsStrateg, which maps a unit's name to its building, to carry each unit's state
// back to the host's records. Does nothing outside a base battle.
void TLUnitManager::reportGroundDefences() const
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !host->isBaseBattle())
        return;
    // Copied: a record's casualties may reach units that change the map.
    const std::map<std::string, std::string> origins = GroundUnitsStrateg;
    for (const auto& [unitName, building] : origins)
    {
        const TLUnitRef unit = getUnit(unitName);
        // A unit that is no longer found counts as destroyed, like a dead one. Casualties follow
        // only if the record was really removed, so a later report does not apply them again for
        // the same record.
        if (unit && !unit->isDead())
            host->setBuildingHealth(building, unit->getHealth());
        else if (host->removeBuildingRecord(building))
            host->applyBuildingCasualties(building);
    }
}
