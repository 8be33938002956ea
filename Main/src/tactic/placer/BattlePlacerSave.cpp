// The placer's section "BattlePlacer" of a saved battle: its values bound to
// the members, then every collection and record, and the way back, with the
// waiting units given their starting records and AI nodes again.  A saved
// battle is outside input: whatever a damaged section holds is logged and
// left out, never turned into an entry that deployment would trip over.

#include "BattlePlacer.h"

#include "AINode.h"
#include "BoundValues.h"
#include "Log.h"
#include "QMCC.h"
#include "TLPlayerAIData.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitRecords.h"
#include "TreeValues.h"
#include "ValueReaders.h"
#include "ValueText.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char* const SAVE_PLACER = "BattlePlacer::save";
const char* const LOAD_PLACER = "BattlePlacer::load";
// Shared by the save and load code, so both sides use the same spelling of the key.
const char* const PANELS_OPEN_KEY = "PanelsOpen";
const char* const ROOT_TEMPLATES_KEY = "RootTemplates";

const char* placerSaveFunction(bool loading) { return loading ? LOAD_PLACER : SAVE_PLACER; }

// Collections kept by position use "0", "1", "2" as child names. The loaders ask for these names
// by number and so don't depend on the order in which children are stored.
std::string slotText(std::size_t index) { return std::to_string(index); }

// Saving: the collection written anew, whatever the section held before.
ObjectAttributeRef newCollection(const ObjectAttributeRef& section, const std::string& name)
{
    // Saving twice into one section would otherwise leave children of the first save among those
    // of the second.
    section->removeChild(name);
    return ObjectAttributeRef(section->createChild(ATTR_OBJECT, name));
}

// Loading: null, which reads as empty, when missing or no object (logged).
ObjectAttributeRef savedCollection(const ObjectAttributeRef& section, const std::string& name)
{
    // A null section is accepted, so a lookup can be chained: when a whole collection is missing,
    // its per-player parts simply come back null too.
    return section ? objectChild(section, name, false, LOAD_PLACER) : ObjectAttributeRef();
}

// The object children of a saved collection; anything else is logged.
template <class Visit>
void forEachSavedObject(const ObjectAttributeRef& collection, const std::string& what, Visit visit)
{
    // Takes the null that savedCollection returns for a missing collection, so callers pass its
    // result on unchecked.
    if (!collection)
        return;
    for (auto it = collection->childrenBegin(); it != collection->childrenEnd(); ++it)
    {
        if (it->second && it->second->typeCode() == ATTR_OBJECT)
            visit(it->first, ObjectAttributeRef(it->second));
        else
            logWarning(LOAD_PLACER, "'" + what + "." + it->first + "' is no object; left out");
    }
}

// Two entries of one name share no child: the second goes under "name#2",
// the third "name#3".  The record holds its name, so the suffix is never
// read back.
std::string freeChildName(const ObjectAttributeRef& collection, const std::string& name)
{
    // The first unit of a name keeps it unchanged; suffixes start with the second.
    if (!collection->getChild(name))
        return name;
    for (int count = 2;; ++count)
    {
        const std::string candidate = name + "#" + std::to_string(count);
        if (!collection->getChild(candidate))
            return candidate;
    }
}

// An empty name is turned down without asking the manager. Callers take null as the sign to drop
// the entry, so the units must already be in theTLUnitManager when the placer's section is loaded.
TLUnit* unitNamed(const std::string& name)
{
    if (name.empty() || theTLUnitManager == nullptr)
        return nullptr;
    return theTLUnitManager->getUnit(name).get();
}

// Entries left out of one collection, told in one line for the collection.
class DroppedEntries
{
public:
    // The function and the reason are kept as bare pointers and read again in the destructor, so
    // they must outlive the object, as string literals do. The collection's name is copied.
    DroppedEntries(const char* function, std::string collection, const char* reason)
        : mFunction(function), mCollection(std::move(collection)), mReason(reason)
    {
    }
    // The line is written when the object leaves its scope, which is why callers declare it before
    // their loop. With nothing dropped it stays silent.
    ~DroppedEntries()
    {
        if (mCount > 0)
            logWarning(mFunction, std::to_string(mCount) + " " + mReason + " left out of '" + mCollection +
                                      "' (the first '" + mFirst + "')");
    }
    // A copy would report the same entries a second time when it is destroyed.
    DroppedEntries(const DroppedEntries&) = delete;
    DroppedEntries& operator=(const DroppedEntries&) = delete;
    void add(const std::string& name)
    {
        // The count is compared before it goes up, so the name is kept for the first entry alone
        // and later ones are just counted.
        if (mCount++ == 0)
            mFirst = name;
    }

private:
    const char* mFunction;
    std::string mCollection;
    const char* mReason;
    std::string mFirst;
    std::size_t mCount = 0;
};

// A count no battle reaches is a damaged save: counting on from it would
// run past the integer's range.
std::int32_t savedCount(const ObjectAttributeRef& object, const std::string& name, const std::string& where)
{
    const std::int32_t count = readChildValue<IntegerAttribute>(object, name, 0, false, LOAD_PLACER);
    // The sign is tested first, so the cast to unsigned cannot turn a negative count into a huge
    // one. STOCK_BOUND itself is still accepted.
    if (count >= 0 && static_cast<std::uint32_t>(count) <= BattlePlacer::STOCK_BOUND)
        return count;
    logWarning(LOAD_PLACER, "'" + where + "." + name + "' holds " + std::to_string(count) + "; read as 0");
    return 0;
}

// Takes the vector by reference because one function serves both ways: it reads value when saving
// and overwrites it when loading.
void serializeVector(const ObjectAttributeRef& object, const std::string& name, Ogre::Vector3& value, bool loading)
{
    if (!loading)
    {
        // The old child goes first, so the section holds a single vector of this name.
        object->removeChild(name);
        object->addChild(writeVector3(name, value));
        return;
    }
    value = readVector3(objectChild(object, name, false, LOAD_PLACER), Ogre::Vector3::ZERO);
    // One bad coordinate discards the whole vector: (5, NaN, 7) becomes (0, 0, 0), not (5, 0, 7).
    // Infinity is treated the same way.
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z))
    {
        logWarning(LOAD_PLACER, "'" + name + "' is no place; read as zero");
        value = Ogre::Vector3::ZERO;
    }
}

// The index moves on for written names alone, which keeps the slots without gaps, as readUnitNames
// expects. A list of A, null, B is saved as "0" for A and "1" for B, and the null is reported as
// slot 1.
void writeUnitNames(const ObjectAttributeRef& section, const std::string& name, const std::list<TLUnit*>& units)
{
    const ObjectAttributeRef collection = newCollection(section, name);
    DroppedEntries dropped(SAVE_PLACER, name, "entries without a unit");
    std::size_t index = 0;
    for (const TLUnit* unit : units)
    {
        if (unit == nullptr)
            dropped.add(slotText(index));
        else
            writeChildValue<StringAttribute>(collection, slotText(index++), unit->getName());
    }
}

// Rebuilds the list in its saved order from slot 0 upward. A missing slot reads as an empty name,
// finds no unit and is counted as dropped, so the list may come out shorter than the collection
// but holds no null.
std::list<TLUnit*> readUnitNames(const ObjectAttributeRef& section, const std::string& name)
{
    std::list<TLUnit*> units;
    const ObjectAttributeRef collection = savedCollection(section, name);
    if (!collection)
        return units;
    DroppedEntries dropped(LOAD_PLACER, name, "names of no unit");
    for (std::size_t index = 0, count = collection->childCount(); index < count; ++index)
    {
        const std::string unitName =
            readChildValue<StringAttribute>(collection, slotText(index), std::string(), false, LOAD_PLACER);
        if (TLUnit* unit = unitNamed(unitName))
            units.push_back(unit);
        else
            dropped.add(unitName);
    }
    return units;
}

// The player's roots, which keep the node as registration's node is kept:
// held until every record of it is created and the placer closes.
AINode* newPlayerNode(TLUnitHost& units, std::int32_t player)
{
    // A player without AI data gets no node; loadDelayedUnit then leaves the record's node null.
    TLPlayerAIData* data = units.getPlayerAIData(player);
    if (data == nullptr)
        return nullptr;
    AINode* node = appendNewAINode(data->aiRoots);
    node->setHold(true);
    return node;
}
}

// The same calls save and load, so a key or type changed here changes for both ways at once, and
// battles saved with the old key no longer match.
void GameDescriptor::serialize(const ObjectAttributeRef& object, bool loading)
{
    const char* function = placerSaveFunction(loading);
    bindChildValue<IntegerAttribute>(object, "ExperienceAI", ExperienceAI, loading, function);
    bindChildValue<IntegerAttribute>(object, "ExperiencePlayer", ExperiencePlayer, loading, function);
    bindChildValue<IntegerAttribute>(object, "GameMode", GameMode, loading, function);
    bindChildValue<IntegerAttribute>(object, "GameTask", GameTask, loading, function);
    bindChildValue<IntegerAttribute>(object, "PlayerCountry", PlayerCountry, loading, function);
    bindChildValue<IntegerAttribute>(object, "Time", Time, loading, function);
    bindChildValue<WideStringAttribute>(object, "StrTime", StrTime, loading, function);
}

// A record read from a section keeps nothing of it: a record the load
// leaves out is gone while the section lives on.
DelayedUnitInfo::DelayedUnitInfo(const ObjectAttributeRef& saved) : mPlayerID(0), mAINode(nullptr)
{
    // The values must be in the members before the tree is detached. Since serialize binds the
    // section's children to this record, leaving out the second step would keep them tied to a
    // record that may soon be gone.
    serialize(saved, true);
    detachTree(AttributeRef(saved));
}

// The AI node and the starting record are not part of the saved values; loadDelayedUnit sets both
// again, the latter by the player and UnitName.
bool DelayedUnitInfo::serialize(const ObjectAttributeRef& object, bool loading)
{
    const char* function = placerSaveFunction(loading);
    bindChildValue<BooleanAttribute>(object, "IsCreated", mIsCreated, loading, function);
    bindChildValue<BooleanAttribute>(object, "IsDeployed", mIsDeployed, loading, function);
    bindChildValue<BooleanAttribute>(object, "IsInAirgroup", mIsInAirgroup, loading, function);
    bindChildValue<IntegerAttribute>(object, "PlayerID", mPlayerID, loading, function);
    bindChildValue<StringAttribute>(object, "UnitClass", mUnitClass, loading, function);
    bindChildValue<StringAttribute>(object, "UnitName", mUnitName, loading, function);
    bindChildValue<IntegerAttribute>(object, "UnitType", mUnitType, loading, function);
    return true;
}

// The unit starts as null and is looked up by name inside serialize, so the caller can test mUnit
// as soon as the placement is built.
UnitPlacement::UnitPlacement(const ObjectAttributeRef& saved) : mUnit(nullptr)
{
    serialize(saved, true);
    detachTree(AttributeRef(saved));
}

bool UnitPlacement::serialize(const ObjectAttributeRef& object, bool loading)
{
    const char* function = placerSaveFunction(loading);
    bindChildValue<BooleanAttribute>(object, "IsMoved", mIsMoved, loading, function);
    bindChildValue<BooleanAttribute>(object, "OnCarrier", mOnCarrier, loading, function);
    serializeVector(object, "RelativePosition", mRelativePosition, loading);
    // A pointer can't be bound like the other values, so the unit goes through its name. A null
    // unit is saved as an empty name, which unitNamed turns back into null.
    if (loading)
        mUnit = unitNamed(readChildValue<StringAttribute>(object, "Unit", std::string(), false, function));
    else
        writeChildValue<StringAttribute>(object, "Unit", mUnit != nullptr ? mUnit->getName() : std::string());
    bindChildValue<IntegerAttribute>(object, "UnitNumInFormation", mUnitNumInFormation, loading, function);
    bindChildValue<IntegerAttribute>(object, "UnitType", mUnitType, loading, function);
    bindChildValue<StringAttribute>(object, "UnitZone", mUnitZone, loading, function);
    return true;
}

FormationInfo::FormationInfo(const ObjectAttributeRef& saved) : mParentID(-1), mPlayerID(0)
{
    serialize(saved, true);
    detachTree(AttributeRef(saved));
}

// The formation's own number is not among these values: it is the child's name in
// "FormationsInfo", and loadUnits reads it back from there.
bool FormationInfo::serialize(const ObjectAttributeRef& object, bool loading)
{
    const char* function = placerSaveFunction(loading);
    bindChildValue<StringAttribute>(object, "FormationType", mFormationType, loading, function);
    bindChildValue<IntegerAttribute>(object, "ParentID", mParentID, loading, function);
    bindChildValue<IntegerAttribute>(object, "PlayerID", mPlayerID, loading, function);
    serializeVector(object, "RelativePosition", mRelativePosition, loading);
    return true;
}

// Holds the plain values that save and load treat alike; the collections have separate methods for
// each way. It writes to the section without a null check, so save and load test the section
// first.
void BattlePlacer::serializeState(const ObjectAttributeRef& section, bool loading)
{
    const char* function = placerSaveFunction(loading);
    bindChildValue<IntegerAttribute>(section, "BattlePlacerMode", mBattlePlacerMode, loading, function);
    // Saved battles spell it so.
    bindChildValue<BooleanAttribute>(section, "IsVisble", mIsVisible, loading, function);
    bindChildValue<BooleanAttribute>(section, "IsInitialDeploy", mIsInitialDeploy, loading, function);
    bindChildValue<BooleanAttribute>(section, "IsTimeOff", mIsTimeOff, loading, function);
    bindChildValue<BooleanAttribute>(section, "IsFirstTime", mIsFirstTime, loading, function);
    bindChildValue<BooleanAttribute>(section, "IsMinimapVisible", mIsMinimapVisible, loading, function);
    bindChildValue<BooleanAttribute>(section, "IsCameraFly", mIsCameraFly, loading, function);
    mGameDescriptor.serialize(boundObjectChild(section, "GameDescriptor", function), loading);
    // One child per player, named by number, with the ships and planes inside. The array's size
    // sets the loop, so additional children in a section are not looked at.
    const ObjectAttributeRef counts = boundObjectChild(section, "InitialUnitsCount", function);
    for (std::size_t player = 0; player < mInitialUnitsCount.size(); ++player)
    {
        const ObjectAttributeRef count = boundObjectChild(counts, slotText(player), function);
        bindChildValue<IntegerAttribute>(count, "Ships", mInitialUnitsCount[player].ships, loading, function);
        bindChildValue<IntegerAttribute>(count, "Planes", mInitialUnitsCount[player].planes, loading, function);
    }
    // reinforcementLimits caps the waves with these two, so waves after a load obey the saved
    // battle's maxima.
    bindChildValue<IntegerAttribute>(section, "MaxShipsCount", mMaxShipsCount, loading, function);
    bindChildValue<IntegerAttribute>(section, "MaxPlanesCount", mMaxPlanesCount, loading, function);
}

// Returns false for a null section, while load returns true for one: a battle can go on without a
// placer section, but a save that wrote nothing has to be told apart.
bool BattlePlacer::save(const ObjectAttributeRef& section)
{
    if (!section)
        return false;
    serializeState(section, false);
    // Written as a plain value instead of bound in serializeState, because load does not just set
    // the member: it acts on the key by calling showMinimap.
    writeChildValue<BooleanAttribute>(section, PANELS_OPEN_KEY, mPanelsOpen);
    saveFormations(section);
    writeUnitNames(section, "UndeployedUnits", mUndeployedUnits);
    writeUnitNames(section, "Planes", mPlanes);
    saveAirgroups(section);
    saveStock(section);
    saveUnits(section);
    saveDelayedUnits(section);
    return true;
}

void BattlePlacer::saveFormations(const ObjectAttributeRef& section)
{
    // Removed even when there is no current root, or a section saved to before would bring the old
    // one back.
    section->removeChild("CurrentRootFormation");
    // The tree becomes the sole child of a wrapper object, so loadFormations can fetch it as the
    // first child without knowing its name.
    if (mCurrentRootFormation)
        newCollection(section, "CurrentRootFormation")->addChild(mCurrentRootFormation->share(nullptr, true));
    // Each root's template, by the root's number: a unit added after a load
    // takes the slot its own root gives, as it would have before.
    const ObjectAttributeRef roots = newCollection(section, ROOT_TEMPLATES_KEY);
    for (const auto& [id, tree] : mRootTemplates)
        if (tree)
            ObjectAttributeRef(roots->createChild(ATTR_OBJECT, std::to_string(id)))->addChild(tree->share(nullptr, true));
    // Nested by zone, then by group, with the count as the innermost value; loadFormations walks
    // the same levels.
    const ObjectAttributeRef counts = newCollection(section, "CurrentFormationsCount");
    for (const auto& [zone, groups] : mCurrentFormationsCount)
    {
        const ObjectAttributeRef saved = ObjectAttributeRef(counts->createChild(ATTR_OBJECT, zone));
        for (const auto& [group, count] : groups)
            writeChildValue<IntegerAttribute>(saved, group, count);
    }
}

// The airgroup number is the child's name and the unit's name its value. Links without a unit are
// dropped here, as an empty name could not be resolved on loading.
void BattlePlacer::saveAirgroups(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef links = newCollection(section, "AirgroupsLinks");
    DroppedEntries dropped(SAVE_PLACER, "AirgroupsLinks", "entries without a unit");
    for (const auto& [airgroup, unit] : mAirgroupsLinks)
    {
        if (unit == nullptr)
            dropped.add(std::to_string(airgroup));
        else
            writeChildValue<StringAttribute>(links, std::to_string(airgroup), unit->getName());
    }
    const ObjectAttributeRef airgroups = newCollection(section, "Airgroups");
    // The list's order is kept by the slot number, since the values themselves are the airgroup
    // numbers.
    std::size_t index = 0;
    for (const std::int32_t airgroup : mAirgroups)
        writeChildValue<IntegerAttribute>(airgroups, slotText(index++), airgroup);
}

void BattlePlacer::saveStock(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef quantities = newCollection(section, "UnitsQuantityByPlayer");
    // A player with no stock still gets an empty object, so the number of children equals the
    // number of players, which is what warnBeyondPlayers compares.
    for (std::size_t player = 0; player < mUnitsQuantityByPlayer.size(); ++player)
    {
        const ObjectAttributeRef saved = ObjectAttributeRef(quantities->createChild(ATTR_OBJECT, slotText(player)));
        for (const auto& [path, count] : mUnitsQuantityByPlayer[player])
            writeChildValue<IntegerAttribute>(saved, path, count);
    }
    // Empty names are written as well. Load can then tell a player who had no active area from a
    // save that lacks the areas altogether.
    const ObjectAttributeRef zones = newCollection(section, "ActiveZoneNames");
    for (std::size_t player = 0; player < mActiveZoneNames.size(); ++player)
        writeChildValue<StringAttribute>(zones, slotText(player), mActiveZoneNames[player]);
}

void BattlePlacer::saveUnits(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef formations = newCollection(section, "FormationsInfo");
    for (const auto& [id, info] : mFormationsInfo)
        info->serialize(ObjectAttributeRef(formations->createChild(ATTR_OBJECT, std::to_string(id))), false);
    // An object per formation and in it one per unit, by name as it stands:
    // a name with a dot is one child, not a path.
    const ObjectAttributeRef units = newCollection(section, "Units");
    DroppedEntries dropped(SAVE_PLACER, "Units", "entries without a unit");
    // Several placements can share a formation number, so the formation's object is created at the
    // first one and reused for the rest.
    for (const auto& [formation, placement] : mUnits)
    {
        // Without this check the placement would be saved under an empty name and dropped at the
        // next load anyway; here it is at least reported with its formation.
        if (placement->mUnit == nullptr)
        {
            dropped.add(std::to_string(formation));
            continue;
        }
        const ObjectAttributeRef saved =
            ObjectAttributeRef(units->getChildOrCreate(std::to_string(formation), ATTR_OBJECT));
        // Two units of the same name in one formation would otherwise collide. The load resolves
        // the unit from the "Unit" value inside, so a suffix on the child's name does no harm.
        const std::string name = freeChildName(saved, placement->mUnit->getName());
        placement->serialize(ObjectAttributeRef(saved->createChild(ATTR_OBJECT, name)), false);
    }
}

// Three levels: player, path, record. Records already created are saved too, with their IsCreated
// flag, so a later wave skips them after a load as it did before.
void BattlePlacer::saveDelayedUnits(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef players = newCollection(section, "DelayedUnitsByPlayer");
    for (std::size_t player = 0; player < mDelayedUnitsByPlayer.size(); ++player)
    {
        const ObjectAttributeRef saved = ObjectAttributeRef(players->createChild(ATTR_OBJECT, slotText(player)));
        // Many records may lie under one path. They share the path's object, while freeChildName
        // keeps their own names apart.
        for (const auto& [path, record] : mDelayedUnitsByPlayer[player])
        {
            const ObjectAttributeRef records = ObjectAttributeRef(saved->getChildOrCreate(path, ATTR_OBJECT));
            // The name the record answers to, which a record not asked yet
            // has only in its starting record: the load finds it by it.
            const std::string name = freeChildName(records, record->getUnitName());
            record->serialize(ObjectAttributeRef(records->createChild(ATTR_OBJECT, name)), false);
        }
    }
}

// Fills the members first and touches the areas list and the panels last, since those steps use
// the loaded visibility, deploy flag and zone names. A null section changes nothing and counts as
// success.
bool BattlePlacer::load(const ObjectAttributeRef& section)
{
    if (!section)
        return true;
    // Has to run before showPlacer below, which gets mIsVisible and mIsInitialDeploy from it.
    serializeState(section, true);
    loadFormations(section);
    mUndeployedUnits = readUnitNames(section, "UndeployedUnits");
    mPlanes = readUnitNames(section, "Planes");
    loadAirgroups(section);
    loadStock(section);
    loadUnits(section);
    loadDelayedUnits(section);
    // Filling the areas list makes each player's first area his active one;
    // the areas the battle had chosen stay, and so does a player's none,
    // or the next units would go elsewhere than the saved battle's would.
    // A save from before the areas were saved keeps the list's.
    const std::vector<std::string> chosenZones = mActiveZoneNames;
    // Together with the copy above, this must be taken before fillAreasList overwrites the names.
    // With saved zones "North" and an empty one, player 0 gets "North" back and player 1 again has
    // none; without the key both keep what the list gave them.
    const bool zonesSaved = static_cast<bool>(section->getChild("ActiveZoneNames"));
    fillAreasList();
    showPlacer(mIsVisible, mIsInitialDeploy);
    for (std::size_t player = 0; player < chosenZones.size(); ++player)
        if (zonesSaved || !chosenZones[player].empty())
            mActiveZoneNames[player] = chosenZones[player];
    // Comes after the zone names are put back, or the list would highlight the first area instead
    // of the chosen one.
    if (mIsVisible)
        selectAreaInList(getActiveZoneName(mHost.getUnitHost().getMyPlayerNum()));
    // The panels as the player left them: a section without the key had
    // them closed.
    if (mIsVisible && readChildValue<BooleanAttribute>(section, PANELS_OPEN_KEY, false, false, LOAD_PLACER))
        mHost.showMinimap(false);
    // The members stay as loaded; the section is the caller's to keep and
    // may outlive this placer.
    detachTree(AttributeRef(section));
    return true;
}

// An absent or empty "CurrentRootFormation" leaves the member as it was, while the formation
// counts further down are always cleared and read anew.
void BattlePlacer::loadFormations(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef root = savedCollection(section, "CurrentRootFormation");
    if (root && root->childCount() > 0)
        mCurrentRootFormation = root->childrenBegin()->second->share(nullptr, true);
    // A section without the roots' templates keeps what the battle's tree
    // gave, else the current root's serves every unit.
    if (const ObjectAttributeRef roots = savedCollection(section, ROOT_TEMPLATES_KEY))
    {
        // Cleared inside the condition, so the templates already there survive a section that
        // lacks the key. A section with an empty collection does clear them.
        mRootTemplates.clear();
        forEachSavedObject(roots, ROOT_TEMPLATES_KEY, [this](const std::string& id, const ObjectAttributeRef& saved) {
            if (saved->childCount() > 0)
                mRootTemplates[parseInt(id)] = saved->childrenBegin()->second->share(nullptr, true);
        });
    }
    mCurrentFormationsCount.clear();
    forEachSavedObject(savedCollection(section, "CurrentFormationsCount"), "CurrentFormationsCount",
                       [this](const std::string& zone, const ObjectAttributeRef& groups) {
                           std::map<std::string, std::int32_t>& counts = mCurrentFormationsCount[zone];
                           // Goes over all children, whatever their type; savedCount reads each by
                           // name and turns a negative or oversized count into 0, so the group
                           // stays listed.
                           for (auto it = groups->childrenBegin(); it != groups->childrenEnd(); ++it)
                               counts[it->first] = savedCount(groups, it->first, "CurrentFormationsCount." + zone);
                       });
}

void BattlePlacer::loadAirgroups(const ObjectAttributeRef& section)
{
    // Emptied before the section is looked at, so a save without links leaves none behind from the
    // battle that ran before.
    mAirgroupsLinks.clear();
    if (const ObjectAttributeRef links = savedCollection(section, "AirgroupsLinks"))
    {
        DroppedEntries dropped(LOAD_PLACER, "AirgroupsLinks", "names of no unit");
        for (auto it = links->childrenBegin(); it != links->childrenEnd(); ++it)
        {
            const std::string name =
                readChildValue<StringAttribute>(links, it->first, std::string(), false, LOAD_PLACER);
            // The child's name is the airgroup number. A link whose unit is unknown is not entered
            // at all, so loading puts no null unit into the map.
            if (TLUnit* unit = unitNamed(name))
                mAirgroupsLinks[parseInt(it->first)] = unit;
            else
                dropped.add(name);
        }
    }
    mAirgroups.clear();
    // Reads the slots by number to bring the airgroups back in their saved order.
    if (const ObjectAttributeRef airgroups = savedCollection(section, "Airgroups"))
        for (std::size_t index = 0, count = airgroups->childCount(); index < count; ++index)
            mAirgroups.push_back(readChildValue<IntegerAttribute>(airgroups, slotText(index), 0, false, LOAD_PLACER));
}

// The per-player lists keep one entry for each player, whatever the save
// holds: every user indexes them by player number.
void BattlePlacer::loadStock(const ObjectAttributeRef& section)
{
    // Resized before anything is read, so a missing or short collection leaves empty entries for
    // the remaining players instead of a shorter list.
    mUnitsQuantityByPlayer.assign(PLAYERS, {});
    const ObjectAttributeRef quantities = savedCollection(section, "UnitsQuantityByPlayer");
    for (std::size_t player = 0; player < mUnitsQuantityByPlayer.size(); ++player)
    {
        // Null for a player the save has no object for, and for all players when the whole
        // collection is missing.
        const ObjectAttributeRef saved = savedCollection(quantities, slotText(player));
        if (!saved)
            continue;
        const std::string where = "UnitsQuantityByPlayer." + slotText(player);
        for (auto it = saved->childrenBegin(); it != saved->childrenEnd(); ++it)
            mUnitsQuantityByPlayer[player][it->first] = savedCount(saved, it->first, where);
    }
    warnBeyondPlayers(quantities, "UnitsQuantityByPlayer");
    mActiveZoneNames.assign(PLAYERS, std::string());
    const ObjectAttributeRef zones = savedCollection(section, "ActiveZoneNames");
    // The test for null sits in the loop condition: without saved zones the names stay empty, and
    // load then keeps those fillAreasList gives.
    for (std::size_t player = 0; zones && player < mActiveZoneNames.size(); ++player)
        mActiveZoneNames[player] =
            readChildValue<StringAttribute>(zones, slotText(player), std::string(), false, LOAD_PLACER);
    warnBeyondPlayers(zones, "ActiveZoneNames");
}

// Compares the number of children alone and not their names: PLAYERS entries pass silently, one
// more is logged. A null collection passes too, so the loaders call it without a check.
void BattlePlacer::warnBeyondPlayers(const ObjectAttributeRef& collection, const std::string& name)
{
    if (collection && collection->childCount() > static_cast<std::size_t>(PLAYERS))
        logWarning(LOAD_PLACER, "'" + name + "' holds " + std::to_string(collection->childCount()) +
                                    " entries; those after player " + std::to_string(PLAYERS - 1) + " are left out");
}

void BattlePlacer::loadUnits(const ObjectAttributeRef& section)
{
    // Formations and placements are both cleared first; an entry that fails to load is then simply
    // absent, not an older one left in place.
    mFormationsInfo.clear();
    forEachSavedObject(savedCollection(section, "FormationsInfo"), "FormationsInfo",
                       [this](const std::string& id, const ObjectAttributeRef& saved) {
                           mFormationsInfo[parseInt(id)] = SharedRef<FormationInfo>(new FormationInfo(saved));
                       });
    mUnits.clear();
    // Declared outside both lambdas and captured by reference, so the unknown units of all
    // formations end up in one log line.
    DroppedEntries dropped(LOAD_PLACER, "Units", "names of no unit");
    forEachSavedObject(savedCollection(section, "Units"), "Units",
                       [this, &dropped](const std::string& id, const ObjectAttributeRef& formation) {
                           forEachSavedObject(formation, "Units." + id,
                                              [&](const std::string& name, const ObjectAttributeRef& saved) {
                                                  // The placement has to be built before it can be
                                                  // judged, as its constructor looks the unit up. One
                                                  // without a unit is released at the end of the
                                                  // lambda, which works because the constructor has
                                                  // already detached it from the section.
                                                  SharedRef<UnitPlacement> placement(new UnitPlacement(saved));
                                                  if (placement->mUnit != nullptr)
                                                      mUnits.emplace(parseInt(id), placement);
                                                  else
                                                      dropped.add(name);
                                              });
                       });
}

// Walks player, path and record as saveDelayedUnits wrote them. The record's child name is
// ignored, as it may carry a "#2" suffix; the path is kept because it is the key in the player's
// list.
void BattlePlacer::loadDelayedUnits(const ObjectAttributeRef& section)
{
    mDelayedUnitsByPlayer.assign(PLAYERS, {});
    const ObjectAttributeRef players = savedCollection(section, "DelayedUnitsByPlayer");
    for (std::int32_t player = 0; player < PLAYERS; ++player)
    {
        const std::string where = "DelayedUnitsByPlayer." + slotText(static_cast<std::size_t>(player));
        forEachSavedObject(savedCollection(players, slotText(static_cast<std::size_t>(player))), where,
                           [&](const std::string& path, const ObjectAttributeRef& records) {
                               forEachSavedObject(records, where + "." + path,
                                                  [&](const std::string&, const ObjectAttributeRef& saved) {
                                                      loadDelayedUnit(player, path, saved);
                                                  });
                           });
    }
    warnBeyondPlayers(players, "DelayedUnitsByPlayer");
}

// A record filed under another player would stop the deployment that
// checks the lists; it is left out.
void BattlePlacer::loadDelayedUnit(std::int32_t player, const std::string& path, const ObjectAttributeRef& saved)
{
    // The fallback of -1 matches no player, so a record without an owner is left out as well.
    // collectCandidates raises an error on a foreign owner, and a single such record would stop
    // the player's whole wave.
    const std::int32_t owner = readChildValue<IntegerAttribute>(saved, "PlayerID", -1, false, LOAD_PLACER);
    if (owner != player)
    {
        logWarning(LOAD_PLACER, "a record of '" + path + "' under player " + std::to_string(player) +
                                    " is of player " + std::to_string(owner) + "; left out");
        return;
    }
    // Built after the owner check, so a rejected record leaves no unused AI node among the
    // player's roots.
    SharedRef<DelayedUnitInfo> record(new DelayedUnitInfo(saved));
    // Each record gets a node of its own, appended to the player's roots, since nodes are not
    // saved with the record. It stays null for a player without AI data.
    record->mAINode = newPlayerNode(mHost.getUnitHost(), player);
    // Needs mUnitName, which the constructor has read by now. This lookup is why saveDelayedUnits
    // asks for the name before it writes the record. Reinforcement scoring reads AirgroupId from
    // the result and takes a carrier without it as having no airgroup.
    record->mInfo = findUnitRecordOfPlayer(player, record->mUnitName);
    mDelayedUnitsByPlayer[static_cast<std::size_t>(player)].emplace(path, record);
}
