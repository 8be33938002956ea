// Each player's deployment zones: the active zone his units are placed
// into, and the group moves and turns that keep his units inside his zones
// while he deploys.

#include "BattlePlacer.h"

#include "Log.h"
#include "TLAIPathManager.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLPlacerHost.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreQuaternion.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
const char* const OUT_OF_ZONE_TEXT = "IDS_MSG_CANNOT_SET_UNIT_OUT_OF_ZONE";
constexpr int OUT_OF_ZONE_LINE = 23;
// As the player argument of isAnyUnitsInArea this switches off the filter by owner.
constexpr std::uint8_t EVERY_PLAYER = 255;
// Zones farther apart than this are never a pair.
constexpr float FARTHEST_PAIR = 1000000.0f;
constexpr float TURN_CLEARANCE = 50.0f;
const Ogre::Vector3 CAMERA_ABOVE_ZONE(0.0f, 400.0f, 0.0f);

bool isShipKind(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_SHIP) != 0; }

// The angle is in radians about the vertical axis, so about 1.57 is a quarter turn.
Ogre::Quaternion turnBy(float angle) { return Ogre::Quaternion(Ogre::Radian(angle), Ogre::Vector3::UNIT_Y); }
}

// The contact test for turning. Unlike collides it applies a single clearance to ships and planes
// alike, counts grounded units as obstacles and does not ask the path manager, since a turn leaves
// the unit in its place.
bool BattlePlacer::touchesAnother(const TLUnit& unit)
{
    if (theTLUnitManager == nullptr)
        return false;
    for (const auto& entry : theTLUnitManager->getUnits())
    {
        const TLUnit* other = entry.second.get();
        if (!isOwnPart(*other, unit) &&
            theTLUnitManager->areUnitsIntersecting(other, unit, TURN_CLEARANCE, Ogre::Vector3::ZERO, true))
            return true;
    }
    return false;
}

// An area without a scene node counts as lying at the origin, both for the distances between zones
// and for the camera.
Ogre::Vector3 BattlePlacer::getAreaPosition(const TLArea& area)
{
    const Ogre::SceneNode* node = area.getSceneNode();
    return node != nullptr ? node->getPosition() : Ogre::Vector3::ZERO;
}

// The empty name is static because a reference is returned; it has to outlive the call.
const std::string& BattlePlacer::getActiveZoneName(std::int32_t player) const
{
    static const std::string none;
    return isPlayerNumber(player) ? mActiveZoneNames[static_cast<std::size_t>(player)] : none;
}

bool BattlePlacer::isLocalPlayer(std::int32_t player) const
{
    return player == mHost.getUnitHost().getMyPlayerNum();
}

// Being inside one zone is enough. With no zones the answer is false, so a player without zones,
// or with an invalid number, has each position refused while the zone test is on.
bool BattlePlacer::isInZones(const std::vector<TLArea*>& zones, const Ogre::Vector3& position) const
{
    return std::any_of(zones.begin(), zones.end(), [&](const TLArea* zone) { return zone->isInside(position); });
}

// Only the commanding player is told; the other machines refuse silently.
void BattlePlacer::refuseOutOfZone(std::int32_t player) const
{
    if (isLocalPlayer(player))
        mHost.getUnitHost().showText(OUT_OF_ZONE_TEXT, OUT_OF_ZONE_LINE);
}

// In a net game each player gets the first of his own zones, and one without zones keeps the name
// he had. Otherwise the pair of zones nearest to each other, one of the local player's and one of
// the rival's, decides for all players.
void BattlePlacer::setNearestActiveZones()
{
    const TLUnitHost& units = mHost.getUnitHost();
    const std::int32_t me = units.getMyPlayerNum();
    if (units.hasNetClient())
    {
        for (std::int32_t player = 0; player < PLAYERS; ++player)
        {
            std::vector<TLArea*> zones;
            getPlayerAreas(zones, static_cast<std::uint8_t>(player));
            if (zones.empty())
                logError("BattlePlacer::setNearestActiveZones", " have'nt zone for player: " + std::to_string(player));
            else
                mActiveZoneNames[static_cast<std::size_t>(player)] = zones.front()->getName();
        }
    }
    else
    {
        std::vector<TLArea*> own;
        std::vector<TLArea*> rival;
        getPlayerAreas(own, static_cast<std::uint8_t>(me));
        // The rival is player 0, or player 1 when the local player is 0 himself; zones of further
        // players are not measured.
        getPlayerAreas(rival, me == 0 ? 1 : 0);
        const TLArea* ownBest = nullptr;
        const TLArea* rivalBest = nullptr;
        float best = FARTHEST_PAIR;
        // Strictly nearer only: of equal distances the first pair stays.
        for (const TLArea* mine : own)
            for (const TLArea* theirs : rival)
            {
                const float distance = getAreaPosition(*mine).distance(getAreaPosition(*theirs));
                if (distance < best)
                {
                    best = distance;
                    ownBest = mine;
                    rivalBest = theirs;
                }
            }
        // Without a pair there is no rival zone to hand the others.
        if (ownBest != nullptr)
            for (std::int32_t player = 0; player < PLAYERS; ++player)
                mActiveZoneNames[static_cast<std::size_t>(player)] =
                    (player == me ? ownBest : rivalBest)->getName();
    }
    selectAreaInList(getActiveZoneName(me));
}

// The camera moves just for the local player, while the name is stored for whichever valid player
// is given, so a change by another player does not shift this player's view.
void BattlePlacer::setActiveZone(TLArea* area, std::int32_t player)
{
    if (area == nullptr)
        return;
    if (isLocalPlayer(player))
        mHost.moveOverviewCamera(getAreaPosition(*area) + CAMERA_ABOVE_ZONE);
    if (isPlayerNumber(player))
        mActiveZoneNames[static_cast<std::size_t>(player)] = area->getName();
}

// Rows show captions, and mAreaNames leads from a caption to the zone's name. If no row matches,
// the selection stays as it was.
void BattlePlacer::selectAreaInList(const std::string& name)
{
    if (mAreasList == nullptr)
        return;
    for (int row = 0; row < mAreasList->getItemCount(); ++row)
    {
        const auto area = mAreaNames.find(mAreasList->getItem(row));
        if (area != mAreaNames.end() && area->second == name)
        {
            mAreasList->setSelectIndex(row);
            return;
        }
    }
}

// The first flag reports planes, the second ships. The optional counter is a weighted sum with 1
// per plane and 4 per ship, so two planes and a ship give 6.
std::pair<bool, bool> BattlePlacer::isAnyUnitsInArea(const std::string& name, std::uint8_t player,
                                                     std::int32_t* counter) const
{
    const TLArea* area = theTLAreaManager != nullptr ? theTLAreaManager->getArea(name) : nullptr;
    if (area == nullptr)
    {
        logError("BattlePlacer::isAnyUnitsInArea", "Cant find zone with name: " + name);
        return {false, false};
    }
    // Reset once the zone is known to exist; for an unknown name the caller's value is left
    // untouched.
    if (counter != nullptr)
        *counter = 0;
    std::pair<bool, bool> found(false, false);
    if (theTLUnitManager == nullptr)
        return found;
    for (const auto& entry : theTLUnitManager->getUnits())
    {
        const TLUnit* unit = entry.second.get();
        if (player != EVERY_PLAYER && unit->getPlayerId() != player)
            continue;
        // Units with a placement are left out, so the result covers units in the zone that have
        // none in this placer.
        if (findUnitPlacement(unit) || !area->isInside(unit->getPosition()))
            continue;
        if ((unit->Flags & TLUnit::UF_IS_PLANE) != 0)
        {
            found.first = true;
            if (counter != nullptr)
                *counter += 1;
        }
        else if (isShipKind(*unit))
        {
            found.second = true;
            if (counter != nullptr)
                *counter += 4;
        }
    }
    return found;
}

// Turns a group about its common centre and then each unit by the same angle. Refusal is per unit
// here: one that would leave the zones is neither moved nor turned, while the rest carry on.
void BattlePlacer::checkUnitOutOfZone(std::int32_t player, const std::vector<TLUnit*>& units, float angle,
                                      std::int32_t mode)
{
    const Ogre::Vector3 centre = getUnitsCentre(units);
    std::vector<TLArea*> zones;
    if (isPlayerNumber(player))
        getPlayerAreas(zones, static_cast<std::uint8_t>(player));
    const bool zoneTest = !mHost.getUnitHost().getDebugControlUnits() && (mode & MODE_NO_ZONE_TEST) == 0;
    const Ogre::Quaternion turn = turnBy(angle);
    std::vector<std::pair<TLUnit*, Ogre::Vector3>> turned;
    for (TLUnit* unit : units)
    {
        // The offset from the centre is turned and added back: with the centre at the origin, a
        // unit at (10, 0, 0) turned by a quarter goes to (0, 0, -10).
        const Ogre::Vector3 position = centre + turn * (unit->getPosition() - centre);
        if (zoneTest && !isInZones(zones, position))
        {
            refuseOutOfZone(player);
            continue;
        }
        // Targets are collected first and applied afterwards, so all of them are worked out from
        // the places the units held before the group began to move.
        turned.emplace_back(unit, position);
    }
    // A unit the move refuses still turns where it stands.
    for (const auto& entry : turned)
    {
        moveUnitTo(entry.first, entry.second, mode);
        rotateUnit(entry.first, angle, mode);
    }
}

// Follows the pattern of moveUnitTo but reports nothing back, so the caller cannot tell whether
// contact undid the turn.
void BattlePlacer::rotateUnit(TLUnit* unit, float angle, std::int32_t mode)
{
    if (unit == nullptr || ((mode & MODE_HELD_ONLY) != 0 && !isUnitInPlacer(unit)))
        return;
    if ((mode & MODE_MOVED_BY_HAND) != 0)
        markMovedByHand(unit);
    Ogre::SceneNode* node = unit->getSceneNode();
    if (node == nullptr)
        return;
    const Ogre::Quaternion before = node->getOrientation();
    const bool relative = (mode & MODE_RELATIVE_TURN) != 0;
    // A relative turn is multiplied from the left, which turns about the vertical axis even when
    // the unit is tilted. Otherwise the angle replaces the whole orientation, tilt included.
    node->setOrientation(relative ? turnBy(angle) * before : turnBy(angle));
    // The contact test reads the parts' places in the world.
    node->_update(true, false);
    if (auto* ship = dynamic_cast<TLShip*>(unit); ship != nullptr && isShipKind(*unit))
        ship->setOrientationAngle(relative ? ship->OrientationAngle : angle);
    if ((mode & MODE_NO_COLLISION_TEST) == 0 && touchesAnother(*unit))
    {
        node->setOrientation(before);
        node->_update(true, false);
    }
}

// Shifts the group so that its centre lands on the target and its shape is kept: with the centre
// at x 5 and the target at x 25, a unit at 0 goes to 20. The first unit that fails the zone test
// refuses the move for the whole group before any has moved.
bool BattlePlacer::moveUnitsInZone(std::int32_t player, const std::vector<TLUnit*>& units,
                                   const Ogre::Vector3& target, std::int32_t mode)
{
    std::vector<TLArea*> zones;
    if (isPlayerNumber(player))
        getPlayerAreas(zones, static_cast<std::uint8_t>(player));
    const Ogre::Vector3 shift = target - getUnitsCentre(units);
    const bool zoneTest = !mHost.getUnitHost().getDebugControlUnits();
    for (const TLUnit* unit : units)
    {
        const Ogre::Vector3 position = unit->getPosition() + shift;
        // Ships also need a free point on the path map; planes are held to the zones alone. The
        // debug control setting lifts both conditions.
        const bool blocked = isShipKind(*unit) && theTLAIPathManager != nullptr &&
                             !theTLAIPathManager->isPointFree(position);
        if (zoneTest && (!isInZones(zones, position) || blocked))
        {
            refuseOutOfZone(player);
            return false;
        }
    }
    // Contact is judged unit by unit in moveUnitTo, so one may stay behind while the others move,
    // and the result is still true.
    for (TLUnit* unit : units)
        moveUnitTo(unit, unit->getPosition() + shift, mode);
    return true;
}
