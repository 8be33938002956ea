// Creation of the units the placer holds, within the players' limits of
// ships and planes on the map, and the stock of each modification.

#include "BattlePlacer.h"

#include "ConfigValues.h"
#include "AINode.h"
#include "Log.h"
#include "NetDebugInfo.h"
#include "TLAISupervisor.h"
#include "TLAirstripUnit.h"
#include "TLPlacerHost.h"
#include "TLPlayerAIData.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/Exception.h"

#include <OgreLogManager.h>

#include <sstream>

namespace
{
const char* const CREATE_UNIT = "BattlePlacer::createUnit";
const char* const CREATE_BY_TEMPLATE = "BattlePlacer::createUnitByTemplateName";
const char* const QUANTITIES = "BattlePlacer::changeUnitsQuantity";
constexpr int TOO_MANY_UNITS_LINE = 23;


// A missing manager or an unknown name counts as not alive. A retreating unit does not count
// either, so it stops filling a place under the limits while it is still on the map.
bool isAliveOnMap(const std::string& name)
{
    const TLUnitRef unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(name) : TLUnitRef();
    return unit && !unit->isDead() && (unit->Flags & TLUnit::UF_RETREATING) == 0;
}

// Every creation here really creates: the switch that hands records to the
// placer is off meanwhile and comes back as it was.
class RealCreation
{
public:
    // The earlier value is saved rather than assumed to be true, so scopes can nest. The
    // destructor restores it even when the creation inside throws. Copying is barred because a
    // copy would restore the switch a second time, at the wrong moment.
    RealCreation() : mWas(TLAISupervisor::registerUnitsInPlacer) { TLAISupervisor::registerUnitsInPlacer = false; }
    ~RealCreation() { TLAISupervisor::registerUnitsInPlacer = mWas; }
    RealCreation(const RealCreation&) = delete;
    RealCreation& operator=(const RealCreation&) = delete;

private:
    bool mWas;
};

void logLine(const std::string& text)
{
    if (Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr())
        logs->logMessage(text);
}

// A child that gives no number is logged as -1.
std::string childNumber(const ObjectAttributeRef& node, const std::string& name)
{
    return std::to_string(getIntValue(node->getChild(name), -1));
}
}

// A change of zero reads the stock. It goes through the same path as a real change, so an unknown
// player is logged and yields 0.
std::int32_t BattlePlacer::getUnitsQuantity(std::int32_t player, const std::string& modification)
{
    return changeUnitsQuantity(player, modification, 0);
}

// Adds the change to the stock and returns the new count, stopping at zero when more is taken than
// is there: 3 with -1 gives 2, while 1 with -4 gives 0.
std::int32_t BattlePlacer::changeUnitsQuantity(std::int32_t player, const std::string& modification,
                                               std::int32_t delta)
{
    if (!isPlayerNumber(player))
    {
        logError(QUANTITIES, "no player " + std::to_string(player));
        return 0;
    }
    // The lookup inserts a zero entry for a modification not seen before, even on a plain query.
    // getStateString walks these entries and sums their names, so a query can change its result.
    std::int32_t& count = mUnitsQuantityByPlayer[static_cast<std::size_t>(player)][modification];
    // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart in 32 bits.
    const auto magnitude = static_cast<std::uint32_t>(delta < 0 ? -static_cast<std::int64_t>(delta) : delta);
    if (delta > 0 || static_cast<std::uint32_t>(count) >= magnitude)
        count += delta;
    else
        count = 0;
    return count;
}

// An empty string means that no owner is recorded for the plane.
std::string BattlePlacer::getPlaneOwner(const std::string& planeName) const
{
    const auto found = mPlaneOwners.find(planeName);
    return found != mPlaneOwners.end() ? found->second.mOwnerName : std::string();
}

// Counts the player's created units of the record's type that still live on the map. Airgroup
// planes are left out on both sides: they are not counted, and for such a record the result is 0,
// so any limit above zero lets it through.
std::int32_t BattlePlacer::countLiveUnits(DelayedUnitInfo& record, std::int32_t player) const
{
    if (record.mIsInAirgroup)
        return 0;
    const std::int32_t kind = record.getUnitType();
    std::int32_t count = 0;
    for (const auto& entry : mDelayedUnitsByPlayer[static_cast<std::size_t>(player)])
    {
        DelayedUnitInfo& other = *entry.second;
        if (!other.mIsInAirgroup && other.mIsCreated && other.mPlayerID == record.mPlayerID &&
            other.getUnitType() == kind && isAliveOnMap(other.getUnitName()))
            ++count;
    }
    return count;
}

// Returns true when the unit must not be created. With a limit of 5, a count of 4 passes and a
// count of 5 is refused.
bool BattlePlacer::refuseForLimit(const DelayedUnitInfo& record, std::int32_t count, std::int32_t limit)
{
    if (count < limit)
        return false;
    TLUnitHost& units = mHost.getUnitHost();
    if (units.isNetworkLogging())
        logInfo(CREATE_UNIT, "too many units");
    // The text is shown only where the record belongs to the player of this machine; another
    // player's refusal goes no further than the log.
    if (record.mPlayerID == units.getMyPlayerNum())
        units.showText("IDS_TOO_MANY_UNITS", TOO_MANY_UNITS_LINE);
    return true;
}

// Creates the unit of one record and returns whether it did. A limit below zero stands for the
// placer's own maximum, which is how createUnitByTemplateName calls it, while makeInitialDeploy
// passes lower limits. A record of another player throws, whereas a limit reached or a unit
// already made just gives false.
bool BattlePlacer::createUnit(const SharedRef<DelayedUnitInfo>& record, std::int32_t shipLimit,
                              std::int32_t planeLimit, std::int32_t player)
{
    if (!record)
        return false;
    if (record->mPlayerID != player || !isPlayerNumber(player))
        QM_THROW(9, " Unit have wrong player ", CREATE_UNIT);
    const std::int32_t kind = record->getUnitType();
    if (kind == 0)
    {
        logError(CREATE_UNIT, "Unknown unit type " + record->getUnitName());
        return false;
    }
    // Type 1 is measured against the plane limit, and every other known type against the ship
    // limit.
    const std::int32_t limit = kind == 1 ? (planeLimit < 0 ? mMaxPlanesCount : planeLimit)
                                         : (shipLimit < 0 ? mMaxShipsCount : shipLimit);
    if (refuseForLimit(*record, countLiveUnits(*record, player), limit) || record->mIsCreated)
        return false;
    // The address identifies the record in the log even where two records share a unit name.
    std::ostringstream identity;
    identity << reinterpret_cast<std::uintptr_t>(record.get());
    logInfo(CREATE_UNIT, "Creating in placer " + record->getUnitName() + " info is " + identity.str());
    // The record may not be marked although a unit of that name exists already; a second one is
    // not made.
    if (theTLUnitManager != nullptr && theTLUnitManager->getUnit(record->getUnitName(), true))
        return false;
    const NetDebugInfo scope("create in placer");
    {
        const RealCreation creation;
        const ObjectAttributeRef info =
            record->mInfo && record->mInfo->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(record->mInfo)
                                                                       : ObjectAttributeRef();
        TLAISupervisor::loadUnitInfo(info, record->mPlayerID, record->mAINode);
    }
    // Marked after the load, so a load that throws leaves the record uncreated and the stock
    // untouched.
    record->mIsCreated = true;
    // Airgroup planes are not drawn from the stock, just as they are not counted against the
    // limits.
    if (!record->mIsInAirgroup)
        takeFromStock(*record, player);
    return true;
}

// The stock is kept by modification, which is the key of the map and not read from the record. The
// record is therefore searched by address, and the key it is found under loses one.
void BattlePlacer::takeFromStock(const DelayedUnitInfo& record, std::int32_t player)
{
    for (const auto& entry : mDelayedUnitsByPlayer[static_cast<std::size_t>(player)])
    {
        if (entry.second.get() != &record)
            continue;
        // As an unsigned number a negative count becomes 2147483648 or more, so one comparison
        // covers both ends of the range.
        if (static_cast<std::uint32_t>(getUnitsQuantity(player, entry.first)) > STOCK_BOUND)
            QM_THROW(9, " mUnitsQuantityByPlayer[PlayerID][i->first] > 100000 ", CREATE_UNIT);
        changeUnitsQuantity(player, entry.first, -1);
        return;
    }
}

// Walks the player's records of this modification until one can be created. Records that
// createUnit refuses, such as those already created, are passed over, so each successful call
// makes one unit.
void BattlePlacer::createUnitByTemplateName(const std::string& modification, std::int32_t player)
{
    const std::int32_t quantity = getUnitsQuantity(player, modification);
    if (quantity == 0 || static_cast<std::uint32_t>(quantity) > STOCK_BOUND)
    {
        logError(CREATE_BY_TEMPLATE, "Quantity of " + modification + " is zero or negative!");
        return;
    }
    const auto range = mDelayedUnitsByPlayer[static_cast<std::size_t>(player)].equal_range(modification);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second && it->second->mPlayerID == player && createUnit(it->second, -1, -1, player))
            return;
}

// Writes the tree to the log depth first. A child whose name contains "Unit_" is printed as a unit
// with its numbers; any other object child is taken for a formation and descended into. The frame
// of stars belongs to the outermost call.
void BattlePlacer::logUnits(const ObjectAttributeRef& tree, bool top)
{
    if (!tree)
        return;
    const std::string stars(80, '*');
    if (top)
    {
        logLine(stars);
        logLine("Log units for: " + tree->getName());
        logLine("");
    }
    for (auto it = tree->childrenBegin(); it != tree->childrenEnd(); ++it)
    {
        if (!it->second || it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef child(it->second);
        if (it->first.find("Unit_") == std::string::npos)
        {
            logLine("Form: " + it->first);
            logUnits(child, false);
        }
        else
            logLine(it->first + " Form: " + childNumber(child, "FormationId") + " AirgroupId: " +
                    childNumber(child, "AirgroupId"));
    }
    if (top)
        logLine(stars);
}

namespace
{
const char* const OWNER_DONE = "BattlePlacer::onOwnerUnitCreateDone";

// The owner itself when it is an airstrip, else its least loaded one.
TLAirstripUnit* airstripFor(TLUnit* owner)
{
    if (owner == nullptr)
        return nullptr;
    // An owner that is itself an airstrip is used as it is, without comparing loads. The cast
    // gives null if the flag and the class disagree, and the caller checks for that.
    if ((owner->Flags & TLUnit::UF_AIRSTRIP) != 0)
        return dynamic_cast<TLAirstripUnit*>(owner);
    std::vector<TLAirstripUnit*> strips;
    for (TLUnit* unit : owner->getAirstrips())
        if (auto* strip = dynamic_cast<TLAirstripUnit*>(unit))
            strips.push_back(strip);
    return BattlePlacer::findLeastLoadedAirstrip(strips, [](const TLAirstripUnit&) { return true; });
}
}

// Creates a plane that was waiting for its owner and parks it on the owner's airstrip.
// notifyOwnerPlaced calls this once the owner stands on the map, because the owner is looked up by
// name and must exist.
void BattlePlacer::onOwnerUnitCreateDone(const PlaneOwner& entry, std::int32_t player)
{
    const std::string planeName = entry.mPlaneInfo ? entry.mPlaneInfo->getName() : std::string();
    if (theTLUnitManager == nullptr || !isPlayerNumber(player))
        return;
    // Tested before loading, so a repeated call for the same plane throws instead of making a
    // second one.
    if (theTLUnitManager->getUnit(planeName, true))
        QM_THROW(9, "Already created unit for owner: " + entry.mOwnerName + " unit name is " + planeName, OWNER_DONE);
    const NetDebugInfo scope(OWNER_DONE);
    TLUnit* owner = theTLUnitManager->getUnit(entry.mOwnerName).get();
    if (owner == nullptr)
        QM_THROW(9, "Unit-owner without airstrip: " + entry.mOwnerName, OWNER_DONE);
    TLAirstripUnit* strip = airstripFor(owner);
    TLPlayerAIData* data = mHost.getUnitHost().getPlayerAIData(player);
    {
        const RealCreation creation;
        const ObjectAttributeRef info = entry.mPlaneInfo && entry.mPlaneInfo->typeCode() == ATTR_OBJECT
                                            ? ObjectAttributeRef(entry.mPlaneInfo)
                                            : ObjectAttributeRef();
        // The plane gets a new AI node among the player's roots, or none when the player has no AI
        // data.
        TLAISupervisor::loadUnitInfo(info, player, data != nullptr ? appendNewAINode(data->aiRoots) : nullptr);
    }
    // The load hands back no unit here, so the plane is fetched by name. This also proves that the
    // creation worked before the plane is parked.
    TLUnit* plane = theTLUnitManager->getUnit(planeName).get();
    if (plane == nullptr)
        QM_THROW(9, "Cannot create unit with name " + planeName, OWNER_DONE);
    if ((plane->Flags & TLUnit::UF_IS_PLANE) == 0)
        QM_THROW(9,
                 "Created unit for owner is not plane. Unit name = " + planeName + " owner name = " + entry.mOwnerName,
                 OWNER_DONE);
    if (strip == nullptr)
        QM_THROW(9, "Unit-owner without airstrip: " + owner->TemplateName, OWNER_DONE);
    strip->addAirplane(plane);
}
