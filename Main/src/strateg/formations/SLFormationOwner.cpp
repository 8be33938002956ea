/*
 * Hands a formation over to a player, together with its units and, by recursion, its child
 * formations. The old owner's strategist drops it before the new one registers it, and then the
 * enemy finder starts afresh for the new owner. Calling it with the present owner is allowed: the
 * formation is registered again without being dropped first.
 */
#include "SLFormation.h"

#include "SLEnemyFinder.h"
#include "SLFormationManager.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

namespace
{
SLStrategist* ownerChangeStrategist(std::uint8_t playerId)
{
    SLPlayer* player = theSLMainAI != nullptr ? theSLMainAI->getPlayer(playerId) : nullptr;
    return player != nullptr ? &player->getArmedForces() : nullptr;
}
}

void SLFormation::setPlayerId(std::uint8_t playerId)
{
    const std::uint8_t previous = mPlayerId;
    mPlayerId = playerId;
    if (theSLMainAI != nullptr)
    {
        // Only ever switched on here; passing to the local player leaves the flag as it was.
        if (playerId != theSLMainAI->getMyPlayerId())
            mIsAirAttackEnable = true;
        // A formation listed by two players would be stepped and saved twice.
        if (previous != playerId)
            if (SLStrategist* old = ownerChangeStrategist(previous))
                old->forgetFormation(this);
        if (SLStrategist* strategist = ownerChangeStrategist(playerId))
            strategist->registerFormation(this, mParentFormation == -1);
    }
    for (std::int32_t id : mUnitsId)
        if (const SharedRef<SLUnit> unit = theSLUnitManager ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>())
            unit->setPlayerId(playerId);
    for (SLFormation* child : getChildren())
        child->setPlayerId(playerId);
    if (theSLMainAI != nullptr)
    {
        mEnemyFinder->setPlayerId(playerId);
        // What the old owner's finder saw is no sighting of the new owner's.
        mEnemyFinder->forgetAll();
        const float scale = theSLStrategMap != nullptr ? theSLStrategMap->getScale() : 1.0f;
        // The stored ranges are unscaled, so the map scale is applied here, or 1 when there is no
        // map.
        mEnemyFinder->setDistance(scale * mVisualRange, scale * mRadarRange);
    }
    if (theSLFormationManager != nullptr)
        theSLFormationManager->assignNumber(this, playerId);
}
