// What the placer does to one unit: a move by its height and collision
// rules, the release of its formation slot, and the return to the stock.

#include "BattlePlacer.h"

#include "Log.h"
#include "NetDebugInfo.h"
#include "TLAIPathManager.h"
#include "TLAirstripUnit.h"
#include "TLPlacerHost.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
const char* const STORE_UNIT = "BattlePlacer::storeUnitWithoutMovableCheck";
// The least height of a plane above zero and the least above the ground; the larger demand wins.
// Over ground at 100 a plane flies at 200 or higher, over ground at 180 at 230 or higher.
const float PLANE_FLOOR = 200.0f;
const float PLANE_CLEARANCE = 50.0f;

// The template's icon decides, so a unit without template parameters is treated as a surface ship.
bool isSubmarine(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateParams();
    return info != nullptr && info->Icon == "Submarine";
}

// Ships keep to the sea: a submarine surfaces, a ship over shallows sits a
// little above the floor, never above the surface.
Ogre::Vector3 placeOf(const TLUnit& unit, const Ogre::Vector3& asked, const TLUnitHost& host)
{
    const float ground = host.getTerrainHeight(asked.x, asked.z);
    if ((unit.Flags & TLUnit::UF_SHIP) != 0)
    {
        const float floor = ground + 5.0f;
        const float lowest = floor <= 0.0f ? floor : 0.0f;
        // The asked height is raised to the lowest allowed one and then capped at the surface.
        // With the ground at -40 the lowest is -35, so -100 becomes -35 and -10 stays; with the
        // ground at -3 the floor would be 2, so lowest is 0 and the ship sits at 0.
        const float height = isSubmarine(unit) ? 0.0f : std::min(std::max(asked.y, lowest), 0.0f);
        return Ogre::Vector3(asked.x, height, asked.z);
    }
    if ((unit.Flags & TLUnit::UF_IS_PLANE) != 0)
        return Ogre::Vector3(asked.x, std::max({ground + PLANE_CLEARANCE, asked.y, PLANE_FLOOR}), asked.z);
    // A unit that is neither ship nor plane goes exactly where it was asked, with no height rule.
    return asked;
}

// Must give the same path under which the stock counts and the delayed records are filed, or
// returnToStock finds no record. Whatever is not a plane is filed under "Ships.".
std::string stockKey(const TLUnit& unit)
{
    const char* kind = (unit.Flags & TLUnit::UF_IS_PLANE) != 0 ? "Airplanes." : "Ships.";
    return kind + unit.TemplateName + "." + unit.ModifyName;
}

// Several records can share one stock key, so the unit's name tells them apart. A record without
// info matches no unit.
bool isRecordOf(const DelayedUnitInfo& record, const TLUnit& unit)
{
    return record.mInfo && record.mInfo->getName() == unit.getName();
}
}

// A unit counts as held when it has a placement or waits among the undeployed ones. The mPlanes
// list is not consulted.
bool BattlePlacer::isUnitInPlacer(const TLUnit* unit) const
{
    const bool placed = std::any_of(mUnits.begin(), mUnits.end(),
                                    [unit](const auto& entry) { return entry.second->mUnit == unit; });
    return placed || std::find(mUndeployedUnits.begin(), mUndeployedUnits.end(), unit) != mUndeployedUnits.end();
}

// The returned reference shares ownership, so the placement stays usable even after its entry is
// erased from mUnits. An empty result means null or a unit without placement.
SharedRef<UnitPlacement> BattlePlacer::findUnitPlacement(const TLUnit* unit) const
{
    if (unit != nullptr)
        for (const auto& entry : mUnits)
            if (entry.second->mUnit == unit)
                return entry.second;
    return SharedRef<UnitPlacement>();
}

// Records are keyed by stock path and not by unit, so the player's whole map is searched by name.
// A null unit gets player -1 and leaves through the same range check as a bad player number.
SharedRef<DelayedUnitInfo> BattlePlacer::findDelayedUnitInfo(const TLUnit* unit) const
{
    const std::int32_t player = unit != nullptr ? unit->getPlayerId() : -1;
    if (player < 0 || player >= PLAYERS)
        return SharedRef<DelayedUnitInfo>();
    for (const auto& entry : mDelayedUnitsByPlayer[static_cast<std::size_t>(player)])
        if (entry.second->getUnitName() == unit->getName())
            return entry.second;
    return SharedRef<DelayedUnitInfo>();
}

// Drops the placer's own pointers and leaves the unit itself alive. It has to come after
// releaseFormationSlot, which still needs the placement, and before the unit manager removes the
// unit.
void BattlePlacer::forgetUnit(TLUnit* unit)
{
    const auto placed =
        std::find_if(mUnits.begin(), mUnits.end(), [unit](const auto& entry) { return entry.second->mUnit == unit; });
    if (placed != mUnits.end())
        mUnits.erase(placed);
    // The loop goes over the addresses of the lists, so the erase changes the members and not
    // copies of them.
    for (std::list<TLUnit*>* list : {&mUndeployedUnits, &mPlanes})
    {
        const auto found = std::find(list->begin(), list->end(), unit);
        if (found != list->end())
            list->erase(found);
    }
}

// Guns and turrets always overlap the unit that carries them; without this test a unit would
// collide with itself.
bool BattlePlacer::isOwnPart(const TLUnit& other, const TLUnit& unit)
{
    return &other == &unit || other.getTopParent() == &unit;
}

// Call it once the node has been moved and updated: the intersection test receives the unit and no
// target place, while the position argument serves the path check alone.
bool BattlePlacer::collides(TLUnit& unit, const Ogre::Vector3& position) const
{
    if (theTLUnitManager == nullptr)
        return false;
    const bool ship = (unit.Flags & TLUnit::UF_SHIP) != 0;
    for (const auto& entry : theTLUnitManager->getUnits())
    {
        const TLUnit* other = entry.second.get();
        if (isOwnPart(*other, unit) || other->isGround())
            continue;
        // A plane's guns and turrets keep a plane's distance, not a ship's.
        const TLUnit* whole = other->getTopParent() != nullptr ? other->getTopParent() : other;
        // For a turret the flag is read from the unit at the top of its parents, so a turret on a
        // plane gets 5 and one on a ship gets 50.
        const float radius = (whole->Flags & TLUnit::UF_IS_PLANE) != 0 ? 5.0f : 50.0f;
        if (theTLUnitManager->areUnitsIntersecting(other, unit, radius, Ogre::Vector3::ZERO, true))
            return true;
        if (ship && theTLAIPathManager != nullptr && !theTLAIPathManager->isPointFree(position))
            return true;
    }
    return false;
}

// False has one meaning: the unit touched something and was put back. Calls that have nothing to
// do, such as for a null unit, a grounded ship or a unit without a node, return true like a
// finished move.
bool BattlePlacer::moveUnitTo(TLUnit* unit, const Ogre::Vector3& position, std::int32_t mode)
{
    if (unit == nullptr || ((unit->Flags & TLUnit::UF_SHIP) != 0 && unit->isGround()))
        return true;
    if ((mode & MODE_HELD_ONLY) != 0 && !isUnitInPlacer(unit))
        return true;
    // This happens before the contact test, so a move that is then refused still counts as placed
    // by hand and still gives up the formation slot.
    if ((mode & MODE_MOVED_BY_HAND) != 0)
        markMovedByHand(unit);
    Ogre::SceneNode* node = unit->getSceneNode();
    if (node == nullptr)
        return true;
    const Ogre::Vector3 before = node->getPosition();
    const Ogre::Vector3 place = placeOf(*unit, position, mHost.getUnitHost());
    node->setPosition(place);
    // A ship keeps a base position of its own beside the node's; the two are set together here and
    // again when the move is undone.
    if (auto* ship = dynamic_cast<TLShip*>(unit))
        ship->setBasePosition(place);
    // The contact test reads the parts' places in the world.
    node->_update(true, false);
    if ((mode & MODE_NO_COLLISION_TEST) != 0 || !collides(*unit, place))
        return true;
    // Undoing takes the same steps as the move, including the update, so that later contact tests
    // see the parts at their old places.
    node->setPosition(before);
    if (auto* ship = dynamic_cast<TLShip*>(unit))
        ship->setBasePosition(before);
    node->_update(true, false);
    return false;
}

// A unit the player placed himself no longer keeps its formation's slot.
void BattlePlacer::markMovedByHand(TLUnit* unit)
{
    if (const SharedRef<UnitPlacement> placement = findUnitPlacement(unit))
        placement->mIsMoved = true;
    releaseFormationSlot(unit);
}

// Slot numbers within one zone and type run without gaps up to the count. The unit in the last
// slot takes over the freed number and relative position: with four units, releasing number 2
// turns number 4 into number 2 and the count drops to 3. If the released unit is the last one, it
// merely receives its own values.
void BattlePlacer::releaseFormationSlot(TLUnit* unit)
{
    const SharedRef<UnitPlacement> released = findUnitPlacement(unit);
    if (!released)
        return;
    // A reference into the map, so the decrement below changes the stored count. It must still
    // hold the old value during the search, since that value is the number of the last slot.
    std::int32_t& count = mCurrentFormationsCount[released->mUnitZone][std::to_string(released->mUnitType)];
    for (const auto& entry : mUnits)
    {
        UnitPlacement& last = *entry.second;
        if (last.mUnitType == released->mUnitType && last.mUnitZone == released->mUnitZone &&
            last.mUnitNumInFormation == count)
        {
            last.mRelativePosition = released->mRelativePosition;
            last.mUnitNumInFormation = released->mUnitNumInFormation;
            break;
        }
    }
    --count;
    // With its zone cleared, the placement no longer matches when the last slot of its former zone
    // is searched for.
    released->mUnitZone.clear();
}

// True means the unit may leave the battle, which includes a unit with no matching record, where
// no count changes. False means that neither records nor stock were touched.
bool BattlePlacer::returnToStock(TLUnit& unit)
{
    const std::string key = stockKey(unit);
    const std::int32_t player = unit.getPlayerId();
    if (player < 0 || player >= PLAYERS)
        return false;
    const auto range = mDelayedUnitsByPlayer[static_cast<std::size_t>(player)].equal_range(key);
    // Every record is looked at first: a stock raised for a unit that then
    // stays in the battle would let the player bring it twice.
    for (auto it = range.first; it != range.second; ++it)
        if (isRecordOf(*it->second, unit) && !it->second->mIsCreated)
        {
            logError(STORE_UNIT, "Storing non-created unit ! (" + key + ")");
            return false;
        }
    for (auto it = range.first; it != range.second; ++it)
    {
        DelayedUnitInfo& record = *it->second;
        if (!isRecordOf(record, unit))
            continue;
        record.mIsDeployed = false;
        record.mIsCreated = false;
        // A plane of an airgroup has its flags reset but adds nothing to the stock, as it is not
        // counted there on its own.
        if (!record.mIsInAirgroup)
            changeUnitsQuantity(player, key, 1);
    }
    return true;
}

// Takes the unit out of the battle in a fixed order: stock first, since it can refuse, then parked
// planes, airgroup link, formation slot, the placer's pointers, and finally the unit manager.
// After a refusal nothing further happens.
void BattlePlacer::storeUnitWithoutMovableCheck(TLUnit* unit)
{
    if (unit == nullptr)
        return;
    const NetDebugInfo scope(STORE_UNIT);
    if (!returnToStock(*unit))
        return;
    const std::vector<TLUnit*> airstrips = unit->getAirstrips();
    if (!airstrips.empty())
    {
        // The planes are gathered from all airstrips before the first one is stored, because
        // storing removes units and must not disturb the collecting.
        std::vector<TLUnit*> planes;
        for (TLUnit* airstrip : airstrips)
            if (auto* strip = dynamic_cast<TLAirstripUnit*>(airstrip))
                strip->collectParkedPlanes(planes, true, false);
        for (TLUnit* plane : planes)
        {
            logInfo(STORE_UNIT, "Store unit by holdedUnits");
            // Each held plane goes through the whole procedure itself, with its own record and
            // slot. Planes the placer does not hold are passed over.
            if (isUnitInPlacer(plane))
                storeUnitWithoutMovableCheck(plane);
        }
        // The link is looked up by its value, the carrier's first airstrip, so this must be done
        // while the airstrip list is still at hand.
        const auto link = std::find_if(mAirgroupsLinks.begin(), mAirgroupsLinks.end(),
                                       [&](const auto& entry) { return entry.second == airstrips.front(); });
        if (link != mAirgroupsLinks.end())
            mAirgroupsLinks.erase(link);
    }
    // The slot is found through the unit's placement, which forgetUnit erases, so these two calls
    // cannot change places.
    releaseFormationSlot(unit);
    forgetUnit(unit);
    const NetDebugInfo removal(STORE_UNIT);
    if (theTLUnitManager != nullptr)
        theTLUnitManager->remove(unit->getName());
}
