/*
 * Writes a base into a save tree and reads it back. Both directions share exchangeSavedValues for
 * the plain values, while links to formations and persons are stored as ids and names and the
 * owned parts save themselves under the same section. Optional entries are left out when empty, so
 * loading has to take their absence as none. Loading restores the plain values first, since the
 * enemy finder needs the player id, then the links, the owned parts and the mortality processes.
 */
#include "SLBase.h"

#include "CargoHold.h"
#include "CargoManager.h"
#include "Log.h"
#include "SLBaseBuilder.h"
#include "SLBaseMarker.h"
#include "SLCommander.h"
#include "SLDocker.h"
#include "SLEnemyFinder.h"
#include "SLIdLists.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLNumberedChildren.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLReinforcementPlanner.h"
#include "SLScoutManager.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <map>

namespace
{
const char* const BASE_SAVE = "SLBase::save";
const char* const BASE_LOAD = "SLBase::load";
// Written after each name, the last one too, as in "first/second/"; a person's name must not
// contain it.
const char PERSON_SEPARATOR = '/';
}

// Copied, never bound: a save tree kept after writing (a quick save, a
// battle's hand-over) must not change with the base, nor the base with it.
void SLBase::exchangeSavedValues(const ObjectAttributeRef& section, bool loading)
{
    // One list serves saving and loading, so the two cannot drift apart. The keys are part of the
    // save format: corrected spellings would no longer find the values in existing saves.
    exchangeChildValue<IntegerAttribute>(section, "PlayerId", mPlayerId, loading);
    exchangeChildValue<IntegerAttribute>(section, "ZoneId", mZoneId, loading);
    exchangeChildValue<IntegerAttribute>(section, "BattleId", mBattleId, loading);
    exchangeChildValue<BooleanAttribute>(section, "IsMetropoly", mIsMetropoly, loading);
    exchangeChildValue<IntegerAttribute>(section, "SoldersCount", mSoldersCount, loading);
    exchangeChildValue<IntegerAttribute>(section, "EngineersCount", mEngineersCount, loading);
    exchangeChildValue<IntegerAttribute>(section, "BuilingPosA", mBuilingPosA, loading);
    exchangeChildValue<IntegerAttribute>(section, "BuilingPosD", mBuilingPosD, loading);
    exchangeChildValue<IntegerAttribute>(section, "BuilingUpgPosA", mBuilingUpgPosA, loading);
    exchangeChildValue<IntegerAttribute>(section, "BuilingUpgPosD", mBuilingUpgPosD, loading);
    exchangeChildValue<BooleanAttribute>(section, "IsFirstUpdate", mIsFirstUpdate, loading);
    exchangeChildValue<FloatAttribute>(section, "MaxAirplaneWeight", mMaxAirplaneWeight, loading);
    exchangeChildValue<FloatAttribute>(section, "FuelLevel", mFuelLevel, loading);
    exchangeChildValue<FloatAttribute>(section, "MoneyLevel", mMoneyLevel, loading);
    exchangeChildValue<IntegerAttribute>(section, "Options", mOptions, loading);
    exchangeChildValue<IntegerAttribute>(section, "LastBattleTime", mLastBattleTime, loading);
}

// False means that there was no parent or that an owned part failed; in the second case the
// half-filled section stays in the parent.
bool SLBase::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
    {
        logError(BASE_SAVE, "no parent node for base " + formatInt(mId));
        return false;
    }
    const std::string name = formatInt(mId);
    // An older section under this id must go first: entries written only when needed, such as
    // SkipAutoBuild, would otherwise survive from the previous save.
    parent->removeChild(name);
    const ObjectAttributeRef section(parent->createChild(ATTR_OBJECT, name));
    // The cast is needed because the function also loads; with false the members are only read.
    const_cast<SLBase*>(this)->exchangeSavedValues(section, false);
    if (!mFormations.empty())
        section->addChild(saveFormationIdList(mFormations, "Formations"));
    if (!mRegFormations.empty())
        section->addChild(saveFormationIdList(mRegFormations, "RegFormations"));
    // The set puts the ids in ascending order. The "_" must match the separator loadLinks reads
    // with.
    if (!mUnformedUnits.empty())
        section->addChild(
            makeIdListAttribute("UnformedUnits", std::set<int>(mUnformedUnits.begin(), mUnformedUnits.end()), "_"));
    // A script's skipped building pass still pending: a game loaded before
    // that pass must skip it too, or its bases build a pass early.
    if (mSkipAutoBuild)
        writeChildValue<BooleanAttribute>(section, "SkipAutoBuild", true);
    if (!saveOwnedParts(section))
        return false;
    saveMortalityProcesses(section);
    return true;
}

bool SLBase::saveOwnedParts(const ObjectAttributeRef& section) const
{
    if (!mCargoManager->save(section) || !mDocker->save(section))
        return false;
    if (!mDryStore->save(section, "DryStore") || !mLiquidStore->save(section, "LiquidStore"))
        return false;
    if (!mMen->save(section))
        return false;
    std::string persons;
    // Only names are stored; the persons themselves belong to the person manager.
    for (const SLPerson* person : mPersons.getTargetsAs<SLPerson>())
        persons += person->getName() + PERSON_SEPARATOR;
    if (!persons.empty())
        writeChildValue<StringAttribute>(section, "Persons", persons);
    const std::string buildingsName = "Buildings";
    // The buildings go in as a copy under a fixed name, so later work on the base does not reach
    // the saved tree.
    section->addChild(shareAttribute(AttributeRef(mBuildings), &buildingsName, true));
    if (!mBuilder->save(section))
        return false;
    const std::string owner = theSLMainAI != nullptr ? theSLMainAI->getPlayerName(mPlayerId) : std::string();
    // Built from the owner's name in the same way as setPlayerId does, not asked from the marker.
    writeChildValue<StringAttribute>(section, "BasePict", "SL/BasePict_" + owner);
    mScoutManager->save(section);
    mCommander->save(section);
    return mPlanner->save(section);
}

void SLBase::saveMortalityProcesses(const ObjectAttributeRef& section) const
{
    if (mMortalityProcesses.empty())
        return;
    const ObjectAttributeRef processes(section->createChild(ATTR_OBJECT, "MortalityProcesses"));
    for (std::size_t i = 0; i < mMortalityProcesses.size(); ++i)
    {
        // The index is the name of the node, which lets loading put the processes back in order.
        const ObjectAttributeRef node(processes->createChild(ATTR_OBJECT, formatInt(static_cast<int>(i))));
        mMortalityProcesses[i]->exchange(node, false);
    }
}

// A missing section leaves the base untouched. A part that fails later gives false too, but what
// was read before it has already replaced the old state.
bool SLBase::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section =
        parent ? objectChild(parent, formatInt(mId), false, BASE_LOAD) : ObjectAttributeRef();
    if (!section)
        return false;
    exchangeSavedValues(section, true);
    // An absent entry reads as false, which also clears a flag the base had before loading.
    mSkipAutoBuild = readChildValue<BooleanAttribute>(section, "SkipAutoBuild", false, false, BASE_LOAD);
    // The finder is not saved; it would take the base's own formations for
    // enemies.
    mEnemyFinder->setPlayerId(mPlayerId);
    loadLinks(section);
    if (!loadOwnedParts(section))
        return false;
    loadMortalityProcesses(section);
    return true;
}

void SLBase::loadLinks(const ObjectAttributeRef& section)
{
    // The links are replaced, not added to: without this, formations linked before loading would
    // stay beside the saved ones.
    mFormations.unlinkAll();
    mRegFormations.unlinkAll();
    loadFormationIdList(section->getChild("Formations"), mFormations);
    loadFormationIdList(section->getChild("RegFormations"), mRegFormations);
    std::set<int> units;
    readIdListAttribute(section->getChild("UnformedUnits"), units, "_");
    mUnformedUnits.insert(units.begin(), units.end());
}

bool SLBase::loadOwnedParts(const ObjectAttributeRef& section)
{
    // The docks' loading entries name the cargo manager's orders.
    if (!mCargoManager->load(section) || !mDocker->load(section))
        return false;
    if (!mDryStore->load(section, "DryStore") || !mLiquidStore->load(section, "LiquidStore"))
        return false;
    if (!mMen->load(section))
        return false;
    // Neither of these two reports failure; what they cannot find is logged and the load goes on.
    loadPersons(section);
    loadBuildings(section);
    if (!mBuilder->load(section))
        return false;
    // A record without a picture keeps the one the base has.
    const std::string picture = readChildValue<StringAttribute>(section, "BasePict", std::string(), false, BASE_LOAD);
    // Given after the plain values, the picture comes from the record and is not derived from the
    // player id just loaded.
    if (!picture.empty())
        mMarker->setPicture(picture);
    return mScoutManager->load(section) && mCommander->load(section) && mPlanner->load(section);
}

void SLBase::loadPersons(const ObjectAttributeRef& section)
{
    mPersons.unlinkAll();
    const std::string names = readChildValue<StringAttribute>(section, "Persons", std::string(), false, BASE_LOAD);
    // The names are looked up in the person manager, so its persons must exist before the bases
    // are loaded.
    for (const std::string& name : splitList(names, PERSON_SEPARATOR))
    {
        SLPerson* person = theSLPersonManager != nullptr ? theSLPersonManager->getPerson(name) : nullptr;
        if (person == nullptr)
            logWarning(BASE_LOAD, "base " + formatInt(mId) + " names the person '" + name
                                      + "', who does not exist; skipped");
        mPersons.link(person);
    }
}

// The base works on its own copy: the loaded tree may be read again.
void SLBase::loadBuildings(const ObjectAttributeRef& section)
{
    const std::string name = "Buildings";
    const ObjectAttributeRef saved = objectChild(section, name, false, BASE_LOAD);
    if (!saved)
        logWarning(BASE_LOAD, "base " + formatInt(mId) + " has no 'Buildings'; it has none");
    // Without saved buildings an empty object is made, so that mBuildings can still be searched
    // and saved.
    mBuildings = saved ? ObjectAttributeRef(shareAttribute(AttributeRef(saved), &name, true)) : makeObjectAttribute(name);
}

void SLBase::loadMortalityProcesses(const ObjectAttributeRef& section)
{
    // Cleared before the early return, because a base without processes is saved without this
    // node.
    mMortalityProcesses.clear();
    const ObjectAttributeRef processes = objectChild(section, "MortalityProcesses", false, BASE_LOAD);
    if (!processes)
        return;
    // In the order they were saved: the step sums their shares in that order.
    for (const ObjectAttributeRef& node : numberedObjects(processes, BASE_LOAD))
    {
        auto process = std::make_unique<SLMortalityProcess>();
        // The same exchange as in saving, with the flag turned round; the list then owns the
        // process.
        process->exchange(node, true);
        mMortalityProcesses.push_back(std::move(process));
    }
}
