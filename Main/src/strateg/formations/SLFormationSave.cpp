/*
 * Writes a formation into a saved tree, reads it back, and makes the separate record that
 * describes it for a battle. Saving and loading share exchangeSavedValues, so a plain value is
 * named in one place for both directions. Links to other formations are saved as ids and looked up
 * on loading, which means that those formations must exist before load runs. Links that cannot be
 * restored are skipped with a log entry, while a missing section or a failing enemy finder or
 * scout manager makes load return false.
 */
#include "SLFormation.h"

#include "Log.h"
#include "SLEnemyFinder.h"
#include "SLFormationManager.h"
#include "SLFuelManager.h"
#include "SLIdLists.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLScoutManager.h"
#include "SLStrategMap.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "StringUtils.h"
#include "TreeValues.h"

#include <vector>

namespace
{
const char* const FORMATION_LOAD = "SLFormation::load";
// Lies outside any real longitude or latitude, so it cannot be taken for a position.
const float NO_GEO_POSITION = -1000.0f;

std::string formationSectionName(std::int32_t id)
{
    return "Formation" + intToString(id);
}

std::string battleRecordName(std::int32_t id)
{
    // Differs from the save section by the underscore: formation 12 is saved as "Formation12" but
    // appears in battle records as "Formation_12".
    return "Formation_" + intToString(id);
}

// The ids of a saved list; a list of another type is a damaged save.
std::set<int> readSavedIdList(const ObjectAttributeRef& section, const char* name)
{
    // A set, so an id repeated in the save counts once and the ids come out in rising order.
    std::set<int> ids;
    const AttributeRef list = section->getChild(name);
    if (list && list->typeCode() != ATTR_STRING)
        logWarning(FORMATION_LOAD, std::string("'") + name + "' is " + list->typeName() + ", not string; it is skipped");
    else
        readIdListAttribute(list, ids, "_");
    return ids;
}
}

// Values are copied, never bound: a saved tree kept after the formation is
// gone must not reach into it.
void SLFormation::exchangeSavedValues(const ObjectAttributeRef& section, bool loading)
{
    exchangeChildValue<IntegerAttribute>(section, "BattleId", mBattleId, loading);
    exchangeChildValue<IntegerAttribute>(section, "ParentFormation", mParentFormation, loading);
    exchangeChildValue<IntegerAttribute>(section, "ParentUnitId", mParentUnitId, loading);
    exchangeChildValue<IntegerAttribute>(section, "CarrierId", mCarrierId, loading);
    exchangeChildValue<IntegerAttribute>(section, "StaffCount", mStaffCount, loading);
    exchangeChildValue<BooleanAttribute>(section, "IsRemoteChild", mIsRemoteChild, loading);
    exchangeChildValue<BooleanAttribute>(section, "IsAirAttackEnable", mIsAirAttackEnable, loading);
    exchangeChildValue<IntegerAttribute>(section, "LastBattleTime", mLastBattleTime, loading);
    // The fuel manager is reached through a getter and a setter, so the value passes through a
    // local; when saving, the same value is simply set back.
    std::int32_t previousTask = mFuelManager->getPreviousTask();
    exchangeChildValue<IntegerAttribute>(section, "FM_PreviousTask", previousTask, loading);
    mFuelManager->setPreviousTask(previousTask);
    // Which unit fills up next from a base short of oil: a loaded game must
    // go on with the same one.  An older save without it starts at the first.
    std::int32_t baseIndex = mFuelManager->getBaseIndex();
    if (!loading || section->getChild("FM_BaseIndex"))
        exchangeChildValue<IntegerAttribute>(section, "FM_BaseIndex", baseIndex, loading);
    mFuelManager->setBaseIndex(baseIndex);
}

bool SLFormation::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
    {
        logError("SLFormation::save", "no parent node for formation " + intToString(mId));
        return false;
    }
    const std::string name = formationSectionName(mId);
    const ObjectAttributeRef section = makeObjectAttribute(name);
    MovableFormation::save(section);
    // A section left by an earlier save into the same tree is dropped first, so that each
    // formation has one section.
    parent->removeChild(name);
    parent->addChild(AttributeRef(section));
    // The shared exchange function is not const because loading goes through it too; the cast lets
    // a const save use it for writing.
    SLFormation& self = const_cast<SLFormation&>(*this);
    self.exchangeSavedValues(section, false);
    // Empty lists are not written at all, here and for the children and escorts below.
    if (!mUnitsId.empty())
        section->addChild(makeIdListAttribute("Units", std::set<int>(mUnitsId.begin(), mUnitsId.end()), "_"));
    if (mChildren->size() != 0)
        section->addChild(saveFormationIdList(*mChildren, "ChildFormations"));
    // The escorts whose tanks it refuels from at sea; left to come back as
    // each escort next comes alongside, a loaded game would refuel from
    // others in the meantime.
    if (!self.mFuelManager->getEscorts().empty())
        section->addChild(saveFormationIdList(self.mFuelManager->getEscorts(), "FM_Escorts"));
    mEnemyFinder->save(section);
    if (const SLPerson* commander = self.mCommander.getAs<SLPerson>())
        writeChildValue<StringAttribute>(section, "Commander", commander->getName());
    const SLFormation* remoteParent = getRemoteParent();
    // -1 stands for no remote parent, and load reads a missing value the same way.
    writeChildValue<IntegerAttribute>(section, "RemoteParentId", remoteParent ? remoteParent->getId() : -1);
    mScoutManager->save(section);
    return true;
}

bool SLFormation::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section =
        parent ? objectChild(parent, formationSectionName(mId), false, FORMATION_LOAD) : ObjectAttributeRef();
    if (!section)
        return false;
    // From here on the formation is being changed. A false return further down leaves the values
    // read so far in place and skips updateProblems.
    exchangeSavedValues(section, true);
    MovableFormation::load(section);
    // The ids are added to those already held; nothing in this function empties the set first.
    for (int id : readSavedIdList(section, "Units"))
        mUnitsId.insert(id);
    loadChildFormations(section);
    loadEscorts(section);
    if (!mEnemyFinder->load(section))
        return false;
    loadCommander(section);
    const std::int32_t remoteParentId =
        readChildValue<IntegerAttribute>(section, "RemoteParentId", -1, false, FORMATION_LOAD);
    // An id of -1, the formation's own id or an unknown one all leave it without a remote parent.
    mRemoteParent.setTarget(remoteParentId != -1 && remoteParentId != mId ? find(remoteParentId) : nullptr);
    if (!mScoutManager->load(section))
        return false;
    updateProblems(0);
    return true;
}

void SLFormation::loadEscorts(const ObjectAttributeRef& section)
{
    TrackedObject& escorts = mFuelManager->getEscorts();
    // The saved list replaces the present escorts, so a save without one leaves none.
    escorts.unlinkAll();
    for (int id : readSavedIdList(section, "FM_Escorts"))
    {
        SLFormation* escort = find(id);
        if (escort != nullptr && escort != this)
            escorts.link(escort);
        else
            logWarning(FORMATION_LOAD, "formation " + intToString(mId) + " names the escort " + intToString(id)
                                           + ", which is no other formation; it is skipped");
    }
}

void SLFormation::loadChildFormations(const ObjectAttributeRef& section)
{
    for (int id : readSavedIdList(section, "ChildFormations"))
    {
        SLFormation* child = find(id);
        if (!child)
        {
            logWarning(FORMATION_LOAD, "formation " + intToString(mId) + " names the child formation "
                                           + intToString(id) + ", which does not exist; it is skipped");
            continue;
        }
        // A damaged save may close a loop; every walk down the tree would
        // then run without end.
        if (child == this || isBelow(*child))
        {
            logError(FORMATION_LOAD, "formation " + intToString(mId) + " would hold formation " + intToString(id)
                                         + ", which holds it; the link is skipped");
            continue;
        }
        mChildren->link(child);
    }
}

// Whether this formation hangs in the tree below `ancestor`, by the links
// of children; every formation is visited once.
bool SLFormation::isBelow(const SLFormation& ancestor) const
{
    // Walks the tree with its own stack instead of recursion. The set of visited formations ends
    // the walk even if the links already contain a loop.
    std::vector<const SLFormation*> open{&ancestor};
    std::set<const SLFormation*> seen{&ancestor};
    while (!open.empty())
    {
        const SLFormation* next = open.back();
        open.pop_back();
        for (const SLFormation* child : next->getChildren())
        {
            // Tested for each link before the visited check, so the search stops at the first link
            // that leads here.
            if (child == this)
                return true;
            if (seen.insert(child).second)
                open.push_back(child);
        }
    }
    return false;
}

void SLFormation::loadCommander(const ObjectAttributeRef& section)
{
    // Cleared first, so a save that names no commander leaves the formation without one.
    mCommander.setTarget(nullptr);
    const AttributeRef name = section->getChild("Commander");
    if (!name)
        return;
    // Commanders are saved by name and not by id, so a person who can no longer be found under
    // that name is lost to the formation.
    SLPerson* person = theSLPersonManager ? theSLPersonManager->getPerson(name->toString()) : nullptr;
    if (!person)
        logWarning(FORMATION_LOAD, "formation " + intToString(mId) + " had the commander '" + name->toString()
                                       + "', who does not exist; it has none");
    mCommander.setTarget(person);
}

// Builds the record by recursion, with each child's full record nested inside its parent's. Only a
// formation without a parent carries a position and a course; a child names its parent's record
// instead, so one below formation 7 holds "Formation_7".
ObjectAttributeRef SLFormation::writeBattleInfo() const
{
    const ObjectAttributeRef record = makeObjectAttribute(battleRecordName(mId));
    if (mParentFormation == -1)
    {
        float longitude = NO_GEO_POSITION;
        float latitude = NO_GEO_POSITION;
        // Without a map the position cannot be converted, and both coordinates keep the marker
        // value.
        if (theSLStrategMap)
            theSLStrategMap->mapToGeo(Ogre::Vector2(mPosX, mPosY), longitude, latitude);
        writeChildValue<FloatAttribute>(record, "GeoPosX", longitude);
        writeChildValue<FloatAttribute>(record, "GeoPosY", latitude);
        writeChildValue<FloatAttribute>(record, "Course", mCourse);
    }
    else
        writeChildValue<StringAttribute>(record, "ParentFormation", battleRecordName(mParentFormation));
    writeChildValue<StringAttribute>(record, "Name", getFormationTypeName());
    const ObjectAttributeRef children = getChildObject(record, "Formations", true);
    for (const SLFormation* child : getChildren())
        children->addChild(AttributeRef(child->writeBattleInfo()));
    const ObjectAttributeRef units = getChildObject(record, "Units", true);
    // An id whose unit no longer exists is left out of the record.
    for (std::int32_t id : mUnitsId)
        if (const SharedRef<SLUnit> unit = theSLUnitManager ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>())
            units->addChild(AttributeRef(unit->writeBattleInfo()));
    return record;
}
