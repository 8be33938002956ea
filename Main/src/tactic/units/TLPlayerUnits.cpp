/*
 * Adds units to one player's list once each and counts the living ones by kind. Joining hands a
 * unit of another player over first, while addWithoutHandOver lends it this player's number for
 * the length of the call to pass through the same checks. Counting joins the list with what the
 * battle placer still holds.
 */
#include "TLPlayerUnits.h"

#include "TLUnit.h"

#include <algorithm>

bool TLPlayerUnits::addUnit(TLUnit* unit)
{
    if (unit == nullptr || std::find(mUnits.begin(), mUnits.end(), unit) != mUnits.end())
        return false;
    if (unit->getPlayerId() != mPlayer)
        unit->setPlayerId(mPlayer, false);
    if ((unit->Flags & TLUnit::UF_IS_PLANE) == 0 && !unit->isShip())
        return false;
    mUnits.push_back(unit);
    return true;
}

void TLPlayerUnits::addWithoutHandOver(TLUnit* unit)
{
    if (unit == nullptr)
        return;
    const std::int32_t player = unit->PlayerID;
    // With the number already matching, addUnit skips setPlayerId; the old owner is put back
    // whether or not the unit was listed.
    unit->PlayerID = mPlayer;
    addUnit(unit);
    unit->PlayerID = player;
}

bool TLPlayerUnits::removeUnit(TLUnit* unit)
{
    const auto it = std::find(mUnits.begin(), mUnits.end(), unit);
    if (it == mUnits.end())
        return false;
    mUnits.erase(it);
    return true;
}

std::int32_t TLPlayerUnits::countUnits(bool aircraft, bool ships, bool ground, bool withPlacer,
                                       bool submarines) const
{
    std::int32_t aircraftCount = withPlacer ? waitingUnits(mPlayer, true, false) : 0;
    std::int32_t shipCount = withPlacer ? waitingUnits(mPlayer, false, true) : 0;
    std::int32_t groundCount = 0, submarineCount = 0;
    for (const TLUnit* unit : mUnits)
    {
        if (unit->isDead() || (unit->Flags & (TLUnit::UF_LEFT_BATTLE | TLUnit::UF_INACTIVE)) != 0)
            continue;
        if ((unit->Flags & TLUnit::UF_IS_PLANE) != 0)
            ++aircraftCount;
        // A ground unit counted here answers isShip as well, so this test must precede the plain
        // ship test.
        if (unit->isShip() && unit->isGround())
            ++groundCount;
        else if (unit->isShip())
            ++shipCount;
        if (unit->isSubmarine())
            ++submarineCount;
    }
    if (submarines)
        return submarineCount;
    return (aircraft ? aircraftCount : 0) + (ships ? shipCount : 0) + (ground ? groundCount : 0);
}
