// The automatic deployment of one player's forces: creation within the
// limits, the formation slots, the planes' parking and templates, the
// small-zone fallback and the return of what found no place.

#include "BattlePlacer.h"

#include "ConfigValues.h"
#include "Log.h"
#include "NetDebugInfo.h"
#include "QMCC.h"
#include "TLAIPathManager.h"
#include "TLAirstripUnit.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLPlacerHost.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "ValueReaders.h"

#include "OgreExt/Exception.h"

#include <OgreColourValue.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace
{
const char* const DEPLOY = "BattlePlacer::deployUnits";
const char* const SMALL_FORMATION = "BattlePlacer::tryToPlaceUnitsInSmallFormationAndClearUnplaced";
const char* const PLACE_UNITS = "BattlePlacer::tryToPlaceUnits";
// Serves twice: as the number of battalions in a division and as the number of divisions in a
// group.
constexpr std::int32_t TEMPLATE_SIDE = 6;
constexpr std::int32_t BATTALION_UNITS = 27;
// The move mode for formation slots; the one below is for slots read from a template, both the
// aircraft ones and the small formation.
constexpr std::int32_t MOVE_TURNING = 1;
constexpr std::int32_t MOVE_TEMPLATE = 3;

bool isShipUnit(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_SHIP) != 0; }
bool isPlaneUnit(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0; }

// An empty name, or no area manager, gives null, so callers can pass a zone name that was never
// set.
TLArea* areaNamed(const std::string& name)
{
    return theTLAreaManager != nullptr && !name.empty() ? theTLAreaManager->getArea(name) : nullptr;
}

// A template tree read once per process and kept.
ObjectAttributeRef templateTree(const char* resource)
{
    static std::map<std::string, AttributeRef> trees;
    auto found = trees.find(resource);
    // A resource that yields no tree is kept as well, so it is not read again on the next call.
    if (found == trees.end())
        found = trees.emplace(resource, QMCC::restoreObject(resource)).first;
    const AttributeRef& tree = found->second;
    return tree && tree->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(tree) : ObjectAttributeRef();
}

// A missing tree or path gives zero, which puts the slot on the point the caller adds it to.
Ogre::Vector3 templateVector(const ObjectAttributeRef& tree, const std::string& path)
{
    const AttributeRef found = tree ? tree->findByDottedPath(path) : AttributeRef();
    return readVector3(found && found->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(found) : ObjectAttributeRef(),
                       Ogre::Vector3::ZERO);
}

// The aircraft templates are written as the formations are, depth second
// and height third, the way the group move reads them too.
Ogre::Vector3 aircraftSlot(const char* resource, const std::string& prefix, std::int32_t number)
{
    const Ogre::Vector3 written =
        templateVector(templateTree(resource), prefix + std::to_string(number) + ".Translate");
    // The engine's height is the second component, so a written (10, 20, 5) becomes (10, 5, 20).
    return Ogre::Vector3(written.x, written.z, written.y);
}

// Formation positions hold depth second. The height is dropped and the slot lies at level zero:
// (10, 20, 5) becomes (10, 0, 20).
Ogre::Vector3 planar(const Ogre::Vector3& vector) { return Ogre::Vector3(vector.x, 0.0f, vector.y); }

std::size_t slotOf(std::int32_t player) { return static_cast<std::size_t>(player); }
}

// Returns false for a null unit, a player out of range or a unit already listed. Several steps of
// the deployment may report the same unit, and the check keeps it from being handled twice.
bool BattlePlacer::addUnplacedUnit(UnplacedLists& unplaced, TLUnit* unit)
{
    if (unit == nullptr || !isPlayerNumber(unit->getPlayerId()))
        return false;
    std::list<TLUnit*>& list = unplaced[slotOf(unit->getPlayerId())];
    if (std::find(list.begin(), list.end(), unit) != list.end())
        return false;
    list.push_back(unit);
    return true;
}

// The steps build on each other. Units must be created before they can be placed, and the
// formation slots come before the aircraft templates, which take the planes still unmoved. The
// small formation then takes what is left over and sends back what still has no place.
void BattlePlacer::deployUnits(std::int32_t player)
{
    if (!isPlayerNumber(player))
        return;
    const NetDebugInfo scope(DEPLOY);
    const auto id = static_cast<std::uint8_t>(player);
    makeInitialDeploy(player);
    removeUndeployed();
    UnplacedLists unplaced;
    PlacedFlags placed{};
    tryToPlaceUnits(id, unplaced, placed);
    // The state is taken between the two placement steps and sent as well as logged, so it shows
    // where the ships and planes stood before the templates moved any plane.
    if (mHost.getUnitHost().isNetworkLogging())
    {
        const std::string state = "before tryToPlaceAirplanes: " + getStateString();
        logInfo(DEPLOY, state);
        mHost.sendSynchroString(state, true);
    }
    tryToPlaceAirplanes(id, unplaced);
    tryToPlaceUnitsInSmallFormationAndClearUnplaced(id, placed, unplaced);
    // This marks the record of each unit still held as deployed. The step before it returns units
    // by that very flag, so the order must not be swapped.
    checkUnitsMapErrors();
    buildUnitTypesList();
}

// Turns a plain pointer into the shared reference that holds the record, by comparing addresses
// over all players. The result is empty if no map holds it.
SharedRef<DelayedUnitInfo> BattlePlacer::findRecord(const DelayedUnitInfo* record) const
{
    for (const auto& records : mDelayedUnitsByPlayer)
        for (const auto& entry : records)
            if (entry.second.get() == record)
                return entry.second;
    return SharedRef<DelayedUnitInfo>();
}

// Gives the ship limit first and the plane limit second, each starting from half the maximum. With
// 12 ships at most and the default of 3, a network client or another player's side gets 6 + 3 = 9,
// and the local player without a network 6 + 1 = 7.
std::pair<std::int32_t, std::int32_t> BattlePlacer::initialLimits(std::int32_t player) const
{
    TLUnitHost& units = mHost.getUnitHost();
    const std::int32_t minShips = getIntValue(units.getConfigValue("TLevel.ReinfMinShipsCount"), 3);
    const std::int32_t minPlanes = getIntValue(units.getConfigValue("TLevel.ReinfMinPlanesCount"), 10);
    if (units.hasNetClient())
        return {mMaxShipsCount / 2 + minShips, mMaxPlanesCount / 2 + minPlanes};
    if (isLocalPlayer(player))
        return {mMaxShipsCount / 2 + 1, mMaxPlanesCount / 2 + 1};
    // Half plus the minimum can pass a small maximum: with 4 ships it would be 2 + 3 = 5, and the
    // cap brings it back to 4.
    return {std::min(mMaxShipsCount, mMaxShipsCount / 2 + minShips),
            std::min(mMaxPlanesCount, mMaxPlanesCount / 2 + minPlanes)};
}

// Creates the player's waiting units in order of rising priority until the limits are reached. The
// list is emptied afterwards, so a second call does nothing unless it has been filled again.
void BattlePlacer::makeInitialDeploy(std::int32_t player)
{
    const NetDebugInfo scope("BattlePlacer::makeInitialDeploy");
    const auto waiting = mInitialUnits.find(static_cast<std::uint8_t>(player));
    if (waiting == mInitialUnits.end() || waiting->second.empty())
        return;
    // Each key is drawn once, in list order: a comparator that drew would
    // make the number of draws depend on the sort, and the peers part.
    std::vector<std::pair<float, DelayedUnitInfo*>> ranked;
    for (DelayedUnitInfo* record : waiting->second)
        ranked.emplace_back(record->getPlacementPriority(), record);
    // The stable sort keeps units of equal priority in list order, so the outcome does not depend
    // on the sorting method.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::pair<std::int32_t, std::int32_t> limits = initialLimits(player);
    for (const auto& entry : ranked)
    {
        // The first refusal ends the whole creation, whatever its cause. A limit reached for ships
        // therefore also stops the planes ranked after them.
        const SharedRef<DelayedUnitInfo> record = findRecord(entry.second);
        if (!record || !createUnit(record, limits.first, limits.second, player))
            break;
    }
    // Units not reached are dropped from the waiting list too, but their records stay in the
    // player's map and can still be created from there.
    waiting->second.clear();
    if (isLocalPlayer(player))
        buildUnitTypesList();
}

void BattlePlacer::tellCannotPlace(TLUnit& unit)
{
    TLUnitHost& units = mHost.getUnitHost();
    const StringW space = utf8ToUtf16(" ");
    std::wstring name;
    unit.getVisibleName(name, true);
    // The visible name comes as a wide string whose character size depends on the platform, so it
    // is converted before being joined with the UTF-16 texts.
    units.addMessage(units.getTacticalText("IDS_UNIT") + space + wideToUtf16(name) + space +
                         units.getTacticalText("IDS_CANNOT_SET_IN_PLACER"),
                     -1, Ogre::ColourValue::Red);
}

// Returns ships that were left undeployed before the automatic placement begins; other units in
// the list are passed over. The player is told about his own ships alone.
void BattlePlacer::removeUndeployed()
{
    // The loop runs over a copy, because storing a unit can alter the placer's lists while they
    // are being walked.
    const std::list<TLUnit*> undeployed = mUndeployedUnits;
    for (TLUnit* unit : undeployed)
    {
        if (!isShipUnit(*unit))
            continue;
        if (unit->isMine())
            tellCannotPlace(*unit);
        const NetDebugInfo scope("BattlePlacer::deployUnits remove undeployed");
        if (isUnitInPlacer(unit))
            storeUnitWithoutMovableCheck(unit);
    }
}

// Adds up the relative positions from this formation to the top of its chain. A formation at (10,
// 0, 0) under a parent at (100, 50, 0) gives (110, 50, 0). The walk ends at a parent that is not
// in the map, and an unknown formation gives zero.
Ogre::Vector3 BattlePlacer::getFormationOffset(std::int32_t formation) const
{
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    // A parent chain that loops back would never end: each formation counts once.
    std::set<std::int32_t> seen;
    for (auto found = mFormationsInfo.find(formation); found != mFormationsInfo.end() && seen.insert(found->first).second;
         found = mFormationsInfo.find(found->second->mParentID))
        offset += found->second->mRelativePosition;
    return offset;
}

// Picks the area a unit is placed in, and may rewrite the placement's zone name. Null means that
// no choice could be made, and tryToPlaceUnits then falls back on the zone already named.
TLArea* BattlePlacer::chooseDeployZone(UnitPlacement& placement)
{
    const SharedRef<DelayedUnitInfo> info = findDelayedUnitInfo(placement.mUnit);
    if (!info)
        return nullptr;
    // A carrier keeps the zone it was registered in, even when another one lies farther from the
    // rival.
    if (info->mUnitClass == CLASS_CARRIER)
        return areaNamed(placement.mUnitZone);
    // A wave comes into the area chosen for it, which its units were
    // registered in: the area farthest from the rival is where the battle's
    // first deployment stands, and may be full or the wrong end of the map.
    if (isCreatingReinforcements())
        if (TLArea* chosen = areaNamed(placement.mUnitZone))
            return chosen;
    const std::int32_t player = placement.mUnit->getPlayerId();
    std::vector<TLArea*> own;
    std::vector<TLArea*> rival;
    getPlayerAreas(own, static_cast<std::uint8_t>(player));
    // Gives player 1 for player 0, and player 0 for player 1.
    getPlayerAreas(rival, static_cast<std::uint8_t>(std::abs(player - 1)));
    if (own.empty() || rival.empty())
        return nullptr;
    // Keyed by the inverse sum, so the zone farthest from the rival's comes
    // first: of equal sums the later zone wins.
    std::map<float, TLArea*> byNearness;
    for (TLArea* zone : own)
    {
        float sum = 0.0f;
        for (const TLArea* other : rival)
            sum += getAreaPosition(*zone).distance(getAreaPosition(*other));
        byNearness[1.0f / sum] = zone;
    }
    // The map sorts by rising key. Distance sums of 200 and 500 become 0.005 and 0.002, so the
    // first entry is the zone with the sum of 500.
    TLArea* chosen = byNearness.begin()->second;
    // The name must follow the choice: placeBySlot tests the position against this zone, and
    // tryToPlaceAirplanes groups the planes by it.
    placement.mUnitZone = chosen->getName();
    return chosen;
}

// Creates the planes that were waiting for the unit just placed. The matching entries are copied
// first, since creating a plane can change the placer's maps during the walk.
void BattlePlacer::notifyOwnerPlaced(const std::string& unitName, std::int32_t player)
{
    std::vector<PlaneOwner> waiting;
    for (const auto& entry : mPlaneOwners)
        if (entry.second.mOwnerName == unitName)
            waiting.push_back(entry.second);
    for (const PlaneOwner& entry : waiting)
        onOwnerUnitCreateDone(entry, player);
}

// The first airstrip of the tree without a plane, else its first.
void BattlePlacer::parkOnOwner(TLUnit& plane, TLUnit& owner)
{
    auto* strip = dynamic_cast<TLAirstripUnit*>(&owner);
    // An owner that is itself an airstrip with a basing type takes the plane directly. Otherwise
    // the search widens to the strips of its whole tree, starting from the root.
    if ((owner.Flags & TLUnit::UF_AIRSTRIP) != 0 && strip != nullptr && strip->getBasingType() != 0)
    {
        strip->addAirplane(&plane);
        return;
    }
    TLUnit* root = owner.getRootUnit(false);
    if (root == nullptr)
        return;
    std::vector<TLAirstripUnit*> strips;
    for (TLUnit* unit : root->getAirstrips())
        if (auto* found = dynamic_cast<TLAirstripUnit*>(unit))
            strips.push_back(found);
    if (strips.empty())
        return;
    const auto empty = std::find_if(strips.begin(), strips.end(), [](const TLAirstripUnit* candidate) {
        std::vector<TLUnit*> parked;
        candidate->collectParkedPlanes(parked, true, false);
        return parked.empty();
    });
    (empty != strips.end() ? *empty : strips.front())->addAirplane(&plane);
}

// False when the plane is not carrier-borne and goes on to its slot.
bool BattlePlacer::placeCarrierBorne(std::int32_t formation, UnitPlacement& placement, UnplacedLists& unplaced)
{
    TLUnit& unit = *placement.mUnit;
    const AttributeRef basingParam =
        mHost.getUnitHost().getGameParams() ? mHost.getUnitHost().getGameParams()->findByDottedPath(
                                                  "Airplanes." + unit.TemplateName + ".Basing")
                                            : AttributeRef();
    const std::string basing = basingParam ? basingParam->toString() : std::string();
    if (basing != "Carrier" && basing != "ShipWater" && basing != "I400")
        return false;
    // The plane belongs to the first linked owner whose airgroup formation lies above the plane's
    // own formation.
    for (const auto& link : mAirgroupsLinks)
        if (link.second != nullptr && isFormationHaveParent(formation, link.first))
        {
            parkOnOwner(unit, *link.second);
            // The mark keeps tryToPlaceAirplanes from moving the parked plane to a template slot,
            // and a later walk from parking it again.
            placement.mOnCarrier = true;
            return true;
        }
    const SharedRef<DelayedUnitInfo> info = findDelayedUnitInfo(&unit);
    // An airgroup plane without its owner has nowhere to land and is listed as unplaced. One
    // outside an airgroup goes on and gets a slot in the air like other planes.
    if (info && info->mIsInAirgroup)
    {
        addUnplacedUnit(unplaced, &unit);
        return true;
    }
    return false;
}

// Gives the player's units their formation slots. Each position is the centre of the chosen area
// plus the unit's place in its formation and the offsets of the formations above it.
void BattlePlacer::tryToPlaceUnits(std::uint8_t player, UnplacedLists& unplaced, PlacedFlags& placed)
{
    // Planes made for a placed owner join the placements: the walk keeps to
    // the ones there were.
    const std::vector<std::pair<std::int32_t, SharedRef<UnitPlacement>>> entries(mUnits.begin(), mUnits.end());
    for (const auto& entry : entries)
    {
        UnitPlacement& placement = *entry.second;
        TLUnit* unit = placement.mUnit;
        if (unit == nullptr || unit->getPlayerId() != player)
            continue;
        if (!isPlayerNumber(unit->getPlayerId()))
        {
            logError(PLACE_UNITS, unit->getName() + " unit playerID is" + std::to_string(unit->getPlayerId()));
            continue;
        }
        const SharedRef<DelayedUnitInfo> info = findDelayedUnitInfo(unit);
        // Units already moved or deployed keep their place, so the automatic deployment fills in
        // around them.
        if (placement.mIsMoved || (info && info->mIsDeployed))
            continue;
        const Ogre::Vector3 offset = planar(placement.mRelativePosition + getFormationOffset(entry.first));
        // Chosen before the carrier test, since it may set the zone name on the placement, which
        // is wanted for planes as well.
        TLArea* zone = chooseDeployZone(placement);
        if (zone == nullptr)
            zone = areaNamed(placement.mUnitZone);
        if (placement.mOnCarrier || placeCarrierBorne(entry.first, placement, unplaced))
            continue;
        if (zone == nullptr)
        {
            addUnplacedUnit(unplaced, unit);
            continue;
        }
        placeBySlot(*unit, getAreaPosition(*zone) + offset, placement, unplaced, placed);
    }
}

// Tries one unit on its formation slot. The area and free-water tests come before the move, so a
// unit that fails them is listed without having been touched.
void BattlePlacer::placeBySlot(TLUnit& unit, const Ogre::Vector3& position, const UnitPlacement& placement,
                               UnplacedLists& unplaced, PlacedFlags& placed)
{
    const TLArea* named = areaNamed(placement.mUnitZone);
    if (named != nullptr && !named->isInside(position.x, position.z))
    {
        addUnplacedUnit(unplaced, &unit);
        return;
    }
    // Free water matters to ships alone; planes pass over land and obstacles.
    if (isShipUnit(unit) && theTLAIPathManager != nullptr && !theTLAIPathManager->isPointFree(position))
    {
        addUnplacedUnit(unplaced, &unit);
        return;
    }
    if (moveUnitTo(&unit, position, MOVE_TURNING))
    {
        // One success is enough to set the flag for the player, and this switches off the small
        // formation later on.
        placed[slotOf(unit.getPlayerId())] = true;
        notifyOwnerPlaced(unit.getName(), unit.getPlayerId());
    }
    else if (!isPlaneUnit(unit))
        addUnplacedUnit(unplaced, &unit);
}

// Lines up the remaining planes by three nested templates: units in a battalion, battalions in a
// division, divisions in a group. Planes that were moved or parked earlier are left alone.
void BattlePlacer::tryToPlaceAirplanes(std::uint8_t player, UnplacedLists& unplaced)
{
    struct Counters
    {
        std::int32_t division = 1;
        std::int32_t battalion = 1;
        std::int32_t unit = 0;
    };
    // Counted separately for each zone, so the first plane of every zone starts at the first slot.
    std::map<std::string, Counters> byZone;
    const std::list<TLUnit*> planes = mPlanes;
    for (TLUnit* plane : planes)
    {
        const SharedRef<UnitPlacement> placement = findUnitPlacement(plane);
        if (plane->getPlayerId() != player || !placement || placement->mIsMoved || placement->mOnCarrier ||
            !isPlaneUnit(*plane))
            continue;
        Counters& next = byZone[placement->mUnitZone];
        // The counters roll over like digits. Plane 28 becomes unit 1 of battalion 2, and plane
        // 163, after 6 * 27 = 162, becomes unit 1 of battalion 1 in division 2. They advance even
        // if the move then fails, so that slot stays empty.
        if (++next.unit > BATTALION_UNITS)
        {
            next.unit = 1;
            ++next.battalion;
        }
        if (next.battalion > TEMPLATE_SIDE)
        {
            next.battalion = 1;
            ++next.division;
        }
        // The templates hold 6 * 6 * 27 = 972 planes for a zone; a plane beyond that gets no slot
        // and is not listed as unplaced.
        if (next.division > TEMPLATE_SIDE)
            continue;
        const TLArea* zone = areaNamed(placement->mUnitZone);
        if (zone == nullptr)
        {
            addUnplacedUnit(unplaced, plane);
            continue;
        }
        const Ogre::Vector3 position = aircraftSlot("res://Aircraft_Group.xml", "Division", next.division) +
                                       aircraftSlot("res://Aircraft_Division.xml", "Battalion", next.battalion) +
                                       aircraftSlot("res://Aircraft_Battalion.xml", "Unit", next.unit) +
                                       getAreaPosition(*zone);
        // The area is tested with the position the plane really has after the move, so a plane
        // that ended up outside is listed although the move succeeded.
        if (!moveUnitTo(plane, position, MOVE_TEMPLATE) || !zone->isInside(plane->getPosition()))
            addUnplacedUnit(unplaced, plane);
    }
}

// Tries the slots around the player's active zone in turn and stops at the first that accepts the
// unit. False means that none did, or that the template has no slots.
bool BattlePlacer::placeInSmallFormation(TLUnit& unit, std::int32_t player)
{
    const ObjectAttributeRef slots = templateTree("res://SmallZoneFormation.xml");
    // The number of children sets the range of slot names, so the template must number its units
    // from 1 without gaps.
    const std::int32_t count = slots ? static_cast<std::int32_t>(slots->children().size()) : 0;
    const TLArea* active = areaNamed(getActiveZoneName(player));
    const Ogre::Vector3 base = active != nullptr ? getAreaPosition(*active) : Ogre::Vector3::ZERO;
    for (std::int32_t slot = 1; slot <= count; ++slot)
        if (moveUnitTo(&unit, templateVector(slots, "Unit" + std::to_string(slot) + ".Translate") + base,
                       MOVE_TEMPLATE))
            return true;
    return false;
}

// The last resort for units without a place. The small formation is tried when none of the
// player's units got a formation slot; after that, whatever is still held and not marked as
// deployed goes back to the store.
void BattlePlacer::tryToPlaceUnitsInSmallFormationAndClearUnplaced(std::uint8_t player, PlacedFlags& placed,
                                                                   UnplacedLists& unplaced)
{
    const NetDebugInfo scope("tryToPlaceUnitsInSmallFormationAndClearUnplaced");
    const std::list<TLUnit*> mine = unplaced[player];
    // With units already standing in formation the small slots are skipped, and the listed units
    // go straight to the second pass.
    if (!placed[player])
        for (TLUnit* unit : mine)
        {
            const SharedRef<DelayedUnitInfo> info = findDelayedUnitInfo(unit);
            // Airgroup planes do not take a small slot, since these are meant for units that can
            // stand on their own.
            if (!findUnitPlacement(unit) || (info && info->mIsInAirgroup))
                continue;
            if (placeInSmallFormation(*unit, player))
            {
                // Without this mark the second pass would store the unit that has just been
                // placed.
                if (info)
                    info->mIsDeployed = true;
                // The planes waiting for this unit can be created now that it stands on the map,
                // as after a formation slot.
                notifyOwnerPlaced(unit->getName(), player);
                continue;
            }
            logInfo(SMALL_FORMATION, "Store unit by posInFormation == (countUnitsInSmallFormation - 1)");
            if (isUnitInPlacer(unit))
                storeUnitWithoutMovableCheck(unit);
        }
    for (TLUnit* unit : mine)
    {
        // A unit stored above has left the battle: only what the placer
        // still holds is looked at.
        if (!isUnitInPlacer(unit))
            continue;
        const SharedRef<DelayedUnitInfo> info = findDelayedUnitInfo(unit);
        if (!info || info->mIsDeployed)
            continue;
        // The message is for the local player, and airgroup planes are returned without one.
        if (isLocalPlayer(player) && !info->mIsInAirgroup)
            tellCannotPlace(*unit);
        logInfo(SMALL_FORMATION, "Store unit by !info_tmp->mIsDeployed");
        storeUnitWithoutMovableCheck(unit);
    }
}

// Checks that each record is filed under its own player and throws if not. It then drops
// placements that have no unit and marks the records of the others as deployed.
void BattlePlacer::checkUnitsMapErrors()
{
    for (std::int32_t player = 0; player < PLAYERS; ++player)
        for (const auto& entry : mDelayedUnitsByPlayer[slotOf(player)])
            if (entry.second->mPlayerID != player)
                QM_THROW(9, " Unit have wrong player ", "BattlePlacer::checkUnitsMapErrors");
    for (auto it = mUnits.begin(); it != mUnits.end();)
    {
        if (it->second->mUnit == nullptr)
        {
            // Erasing invalidates the iterator, so the walk continues from the one that erase
            // returns.
            it = mUnits.erase(it);
            continue;
        }
        if (const SharedRef<DelayedUnitInfo> info = findDelayedUnitInfo(it->second->mUnit))
            info->mIsDeployed = true;
        ++it;
    }
}

// Condenses the placer's state into one line of counts and sums that can be logged and sent. A
// change in the labels or their order changes the string for every reader of it.
std::string BattlePlacer::getStateString() const
{
    std::int32_t formations = 0;
    for (const auto& zone : mCurrentFormationsCount)
        for (const auto& group : zone.second)
            formations += group.second;
    float positions = 0.0f;
    if (theTLUnitManager != nullptr)
        for (const auto& entry : theTLUnitManager->getUnits())
        {
            const Ogre::Vector3 at = entry.second->getPosition();
            positions += at.x + at.y + at.z;
        }
    std::ostringstream out;
    out << " fc=" << formations << " links=" << mAirgroupsLinks.size() << " u=" << mUnits.size()
        << " ag=" << mAirgroups.size() << " iu=" << mAirgroups.size() << " Pos = " << positions
        << " ms=" << mMaxShipsCount << " mp=" << mMaxPlanesCount << " byTypes: ";
    for (std::size_t player = 0; player < mUnitsQuantityByPlayer.size(); ++player)
    {
        // Names and counts are folded into one number per player: a modification "AB" with 2 in
        // stock adds 65 + 66 + 200 = 331.
        std::int64_t sum = 0;
        for (const auto& entry : mUnitsQuantityByPlayer[player])
        {
            // The cast gives the same value whether plain characters are signed on the platform or
            // not.
            for (const char c : entry.first)
                sum += static_cast<unsigned char>(c);
            sum += 100 * static_cast<std::int64_t>(entry.second);
        }
        out << " player=" << player << " " << sum << " ";
    }
    return out.str();
}
