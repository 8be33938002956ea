// What the unit manager answers about the airfields of a player and the
// aircraft they hold.

#include "TLAirstripUnit.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

// Walks mUnitsInNameOrder to answer questions about a player's planes and airfields, so where
// several airfields match, that order decides which comes first. The plane count adds live plane
// units still taking part in the battle to the records with UnitState 4 held by the player's
// airfields. getReadyAirfields fills a list that notifyReadyAirfields then uses to switch the
// catapult areas on or off.
std::int32_t TLUnitManager::countPlayerPlanes(std::int32_t player) const
{
    std::int32_t count = 0;
    for (const TLUnit* unit : mUnitsInNameOrder)
    {
        if (unit->getPlayerId() != player)
            continue;
        if ((unit->Flags & TLUnit::UF_IS_PLANE) != 0 && !unit->isDead()
            && (unit->Flags & (TLUnit::UF_INACTIVE | TLUnit::UF_LEFT_BATTLE)) == 0)
            ++count;
        // Stored planes come on top of the units: two active planes and an airfield with three
        // records in state 4 give 5.
        if (const auto* airfield = dynamic_cast<const TLAirstripUnit*>(unit))
            for (const auto& [name, record] : airfield->ControlledUnits)
                if (record->UnitState == 4)
                    ++count;
    }
    return count;
}

TLAirstripUnit* TLUnitManager::getFirstAirfield(std::int32_t player) const
{
    for (TLUnit* unit : mUnitsInNameOrder)
        if (unit->getPlayerId() == player && (unit->Flags & TLUnit::UF_AIRSTRIP) != 0)
            return dynamic_cast<TLAirstripUnit*>(unit);
    return nullptr;
}

std::int32_t TLUnitManager::getReadyAirfields(std::int32_t player, std::vector<TLAirstripUnit*>& out,
                                              bool onlyWater)
{
    out.clear();
    for (TLUnit* unit : mUnitsInNameOrder)
    {
        // Player -1 accepts airfields of all players.
        if ((player != -1 && unit->getPlayerId() != player) || (unit->Flags & TLUnit::UF_AIRSTRIP) == 0)
            continue;
        auto* airfield = dynamic_cast<TLAirstripUnit*>(unit);
        if (airfield == nullptr)
            continue;
        const std::int32_t type = airfield->getBasingType();
        // A water base qualifies regardless of onlyWater; a catapult needs onlyWater off and its
        // landing water free.
        if (type == TLAirstripUnit::AS_WATER
            || (!onlyWater && type == TLAirstripUnit::AS_CATAPULT && airfield->isWaterLandingFree()))
            out.push_back(airfield);
    }
    return static_cast<std::int32_t>(out.size());
}

void TLUnitManager::notifyReadyAirfields(std::int32_t player, std::int32_t value, bool onlyWater)
{
    std::vector<TLAirstripUnit*> ready;
    getReadyAirfields(player, ready, onlyWater);
    for (TLAirstripUnit* airfield : ready)
        airfield->setCatapultAreaVisible(value != 0);
}
