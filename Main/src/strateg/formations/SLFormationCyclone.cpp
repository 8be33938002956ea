/*
 * Lets a nearby cyclone wear down a formation. Once in 60 counts stepAtSea looks for the nearest
 * one, sufferCyclone turns its distance and strength into a damage factor, and makeDamage rolls
 * for the units and removes the wrecks. A formation left without units is destroyed at the end of
 * makeDamage, so callers must not go on using it after the call.
 */
#include "SLFormation.h"

#include "Log.h"
#include "SLFormationManager.h"
#include "SLRandom.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLWeatherManager.h"
#include "SLWeatherObject.h"

void SLFormation::stepAtSea(std::uint32_t counter)
{
    if (counter % 60 != 0 || theSLWeatherManager == nullptr)
        return;
    float distance = 0.0f;
    const SLWeatherObject* cyclone =
        theSLWeatherManager->findNearest(Ogre::Vector2(mPosX, mPosY), distance, "Cyclone");
    // The share of its life a cyclone has left is its strength.
    if (cyclone != nullptr)
        sufferCyclone(distance, cyclone->getLifePercentage());
}

void SLFormation::sufferCyclone(float distance, float strength)
{
    // Strengths of 10 and below or 95 and above do no harm, so a cyclone is harmless at the very
    // start and end of its life.
    if (distance >= 200.0f || strength <= 10.0f || strength >= 95.0f)
        return;
    float factor = 0.0f;
    // Air formations get 0.02 to 0.06 and the two sea kinds 0 or 0.01, so about half the rolls
    // spare ships. Other kinds keep 0.
    if (mKind == FK_AIR)
        factor = static_cast<float>(slRandom() % 5) * 0.01f + 0.02f;
    else if (mKind == FK_SEA || mKind == FK_CARRIER_GROUP)
        factor = static_cast<float>(slRandom() % 2) * 0.01f;
    // The harm falls evenly with distance: all of it at 0, half at 100 and none at 200.
    makeDamage(factor * (1.0f - distance * 0.005f));
}

void SLFormation::makeDamage(float factor)
{
    // Wrecks leave the list being walked.
    const std::vector<std::int32_t> ids = mAllUnitsId;
    for (std::int32_t id : ids)
    {
        const SharedRef<SLUnit> unit =
            theSLUnitManager != nullptr ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
        // In a carrier group the storm strikes the ships and leaves the airplanes alone.
        if (!unit || (mKind == FK_CARRIER_GROUP && unit->isAirplane()))
            continue;
        const float chance = static_cast<float>(slRandom() % 100);
        // The roll runs from 0 to 99 and works as a percentage of the factor: 50 with a factor of
        // 0.04 gives 0.02.
        unit->takeDamage(chance * factor * 0.01f, 0.0f);
        if (unit->getHealth() >= 0.01f)
            continue;
        // The unit may sit in a child formation, so it is taken out of the one that holds it, and
        // before it is destroyed, so that no id of a lost unit stays behind.
        if (SLFormation* holder = unit->getFormation())
            holder->removeUnit(id, false);
        theSLUnitManager->destroyUnit(id, "SLFormation::makeDamage(), ");
    }
    SLFormation* root = getRootFormation();
    (root != nullptr ? root : this)->updateParams();
    if (!mAllUnitsId.empty() || theSLFormationManager == nullptr)
        return;
    logInfo("SLFormation::makeDamage", "destroyFormation in SLFormation::makeDamage");
    theSLFormationManager->destroyFormation(mId, true);
}
