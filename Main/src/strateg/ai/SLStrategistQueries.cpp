/*
 * Answers the strategist's questions about where things are: foreign bases, visible enemy
 * formations, zones with bases, and zones in which an enemy hides. The collecting methods fill
 * multimaps keyed by distance, so the first entry is the nearest; nearestOwnBase relies on this,
 * and its result in turn ranks the ownerless zones in findHiddenEnemyZone. When the manager a
 * query needs is absent, it finds nothing.
 */
#include "SLStrategist.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"
#include "SLZoneManager.h"

namespace
{
Ogre::Vector2 formationPoint(const SLFormation& formation)
{
    return Ogre::Vector2(formation.getPosX(), formation.getPosY());
}

// The zone's place on the map is the centre of its drawing; the map's origin
// without one.
Ogre::Vector2 zoneCentre(const SLZone& zone)
{
    // The drawing lies in three dimensions; its x and z become the x and y of the flat map point.
    if (theSLStrategMap != nullptr)
        if (const std::shared_ptr<SLZoneDrawing> drawing = theSLStrategMap->getZoneDrawing(zone.getId()))
            return Ogre::Vector2(drawing->getCentre().x, drawing->getCentre().z);
    return Ogre::Vector2::ZERO;
}
}

// Foreign means any owner but this player, so a base without an owner counts too. Keys are squared
// distances, and entries are added to whatever `out` already holds.
void SLStrategist::collectForeignBases(const Ogre::Vector2& point, std::multimap<float, SLBase*>& out) const
{
    if (theSLBaseManager == nullptr)
        return;
    for (const auto& [id, base] : theSLBaseManager->getBases())
        if (base->getPlayerId() != mPlayer.getId())
            out.emplace(point.squaredDistance(base->getPosition()), base.get());
}

// Keys here are plain distances, not squared ones as for bases and zones, so the maps must not be
// merged or compared by key.
void SLStrategist::collectVisibleEnemyFormations(const Ogre::Vector2& point,
                                                 std::multimap<float, SLFormation*>& out) const
{
    if (theSLMainAI == nullptr)
        return;
    for (const auto& [id, player] : theSLMainAI->getPlayers())
    {
        if (id == mPlayer.getId())
            continue;
        // A parent of -1 marks a formation that belongs to no other; subordinate ones are left
        // out, so a group is counted once through its top formation.
        for (SLFormation* formation : player->getArmedForces().getFormations().getTargetsAs<SLFormation>())
            if (formation->getParentFormation() == -1 && formation->getVisibleForEnemy() != 0)
                out.emplace(point.distance(formationPoint(*formation)), formation);
    }
}

// Takes the owner as an argument rather than assuming this player. A zone that yields no base
// position is left out, as it has no distance to sort by.
void SLStrategist::collectOwnZones(const Ogre::Vector2& point, std::multimap<float, std::int32_t>& out,
                                   std::uint8_t owner) const
{
    if (theSLZoneManager == nullptr)
        return;
    for (const std::shared_ptr<SLZone>& zone : theSLZoneManager->getZones())
    {
        Ogre::Vector2 basePoint;
        if (zone->getPlayerId() == owner && zone->getBasePosition(basePoint))
            out.emplace(point.squaredDistance(basePoint), zone->getId());
    }
}

// Gives the square of the distance: with own bases 20 and 15 away the result is 225. Without any
// own base it returns false and leaves `squaredDistance` unset, so callers must test the result
// first.
bool SLStrategist::nearestOwnBase(const Ogre::Vector2& point, float& squaredDistance) const
{
    std::multimap<float, std::int32_t> zones;
    collectOwnZones(point, zones, mPlayer.getId());
    if (zones.empty())
        return false;
    squaredDistance = zones.begin()->first;
    return true;
}

// Looks into the player's own zones and ownerless ones; a zone held by another player answers
// false whatever stands in it.
bool SLStrategist::hasHiddenEnemy(const SLZone& zone) const
{
    const std::uint8_t owner = zone.getPlayerId();
    if (owner != mPlayer.getId() && owner != SLMainAI::NO_PLAYER)
        return false;
    for (SLFormation* formation : zone.getFormations().getTargetsAs<SLFormation>())
        if (formation->getPlayerId() != mPlayer.getId() && formation->getVisibleForEnemy() == 0)
            return true;
    return false;
}

// An owned zone answers at once; ownerless ones compete by their key, the
// first of equal keys winning.
std::shared_ptr<SLZone> SLStrategist::findHiddenEnemyZone(const ZoneKey& ownerlessKey) const
{
    if (theSLZoneManager == nullptr)
        return nullptr;
    std::shared_ptr<SLZone> best;
    float bestKey = 0.0f;
    for (const std::shared_ptr<SLZone>& zone : theSLZoneManager->getZones())
    {
        if (!hasHiddenEnemy(*zone))
            continue;
        // Returns even if a nearer ownerless zone was found earlier in the walk, so an own zone
        // takes precedence over all of them.
        if (zone->getPlayerId() == mPlayer.getId())
            return zone;
        float key = 0.0f;
        // `best` has to be tested because bestKey starts at 0, which no squared distance
        // undercuts. With keys 900, 400 and 400 the second zone wins. A zone whose key cannot be
        // made is passed over.
        if (ownerlessKey(*zone, key) && (!best || key < bestKey))
        {
            best = zone;
            bestKey = key;
        }
    }
    return best;
}

// Ranks ownerless zones by the distance from their own centre to the nearest own base, so the one
// closest to the player's holdings is chosen.
std::shared_ptr<SLZone> SLStrategist::findEnemyActivityZone() const
{
    return findHiddenEnemyZone(
        [this](const SLZone& zone, float& key) { return nearestOwnBase(zoneCentre(zone), key); });
}

// The key depends on `point` alone, so all ownerless zones tie and the first in the zone manager's
// order is taken. If the player has no base, no ownerless zone qualifies.
std::shared_ptr<SLZone> SLStrategist::findThreatenedZone(const Ogre::Vector2& point) const
{
    return findHiddenEnemyZone([this, point](const SLZone&, float& key) { return nearestOwnBase(point, key); });
}

// The change is given in percent and added as a fraction: 5 adds 0.05 to the mood. Unit ids that
// the unit manager does not resolve are skipped.
void SLStrategist::changeFormationsMood(float percent) const
{
    if (theSLUnitManager == nullptr)
        return;
    for (SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
        for (std::int32_t unitId : formation->getUnitsId())
            if (const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(unitId))
                unit->getMen().addMood(percent * 0.01f);
}
