/*
 * Keeps the ids of the scouts that are out in step with the scouting flag and status on their
 * units, and saves and loads that state with the ring's figures. Releasing a unit and dropping its
 * id are separate steps: clearing does both for the whole set, removal for one id. Formations
 * update their problems only after the flags have changed.
 */
#include "SLScoutManager.h"

#include "Log.h"
#include "SLFormation.h"
#include "SLIdLists.h"
#include "SLStrategMap.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>

namespace
{
// The speed factor a manager gets when no map has a scale yet.
const float SCOUT_SPEED_FACTOR_WITHOUT_MAP = 325.5088f;
}

// The base pointer stays null here, as the formation pointer does in the other constructor; the
// ring code tells the kind of owner by which one is set.
SLScoutManager::SLScoutManager(SLFormation* ownerFormation)
    : mOwnerFormation(ownerFormation), mSpeedFactor(initialSpeedFactor())
{
}

SLScoutManager::SLScoutManager(SLBase* ownerBase) : mOwnerBase(ownerBase), mSpeedFactor(initialSpeedFactor()) {}

// Sixty divided by the map's scale, so a scale of 0.2 gives about 300. Multiplying a ring speed in
// map units per minute by it gives back the unit's own hourly speed.
float SLScoutManager::initialSpeedFactor()
{
    if (!theSLStrategMap || theSLStrategMap->getScale() <= 0.0f)
        return SCOUT_SPEED_FACTOR_WITHOUT_MAP;
    return 60.0f / theSLStrategMap->getScale();
}

// Touches neither the set nor the formation's problems; both are left to the callers. A unit that
// is gone is passed over.
void SLScoutManager::releaseScoutUnit(std::int32_t unitId)
{
    const SLUnitManager::UnitRef unit = theSLUnitManager ? theSLUnitManager->getUnit(unitId) : SLUnitManager::UnitRef();
    if (!unit)
        return;
    unit->setProblem(SCOUTING_PROBLEM, false);
    unit->setStatus("");
}

void SLScoutManager::clearScouts()
{
    // Releasing leaves the set alone, which this loop relies on; removeScout would erase the id
    // the loop stands on.
    for (std::int32_t id : mScouts)
        releaseScoutUnit(id);
    mScouts.clear();
    mScoutRange = 0.0f;
    if (mOwnerFormation)
        mOwnerFormation->updateProblems(0);
}

void SLScoutManager::removeScout(std::int32_t unitId)
{
    mScouts.erase(unitId);
    const SLUnitManager::UnitRef unit = theSLUnitManager ? theSLUnitManager->getUnit(unitId) : SLUnitManager::UnitRef();
    if (!unit)
        return;
    // The flag has to go before the formation updates its problems below.
    releaseScoutUnit(unitId);
    if (SLFormation* formation = SLFormation::find(unit->getFormationId()))
        formation->updateProblems(0);
}

void SLScoutManager::removeScouts(const SLFormation& formation)
{
    for (std::int32_t id : formation.getAllUnits())
        removeScout(id);
}

namespace
{
const char* const SCOUT_MANAGER_LOAD = "SLScoutManager::load";
const char* const SCOUT_MANAGER_SECTION = "ScoutManager";

// A saved distance or speed that is no finite number keeps the member's value.
void loadScoutFloat(const ObjectAttributeRef& section, const char* name, float& member)
{
    const double value = readChildValue<FloatAttribute>(section, name, member, false, SCOUT_MANAGER_LOAD);
    // A NaN range would fail both the turning test and the homecoming test in updateScouts, so the
    // ring would never end.
    if (std::isfinite(value))
        member = static_cast<float>(value);
    else
        logWarning(SCOUT_MANAGER_LOAD, std::string("'") + name + "' is no number; it is skipped");
}

// Replaces the set, never merges into it. A missing list leaves the set alone, which on a new
// manager means empty, the very case in which save writes no list.
void loadScoutIdList(const ObjectAttributeRef& section, const char* name, std::set<std::int32_t>& ids)
{
    const AttributeRef list = section->getChild(name);
    if (!list)
        return;
    if (list->typeCode() != ATTR_STRING)
    {
        logWarning(SCOUT_MANAGER_LOAD, std::string("'") + name + "' is " + list->typeName() + ", not string; it is skipped");
        return;
    }
    std::set<int> read;
    readIdListAttribute(list, read, "_");
    ids.clear();
    ids.insert(read.begin(), read.end());
}
}

bool SLScoutManager::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
        return false;
    // Lists of empty sets are not written, so an old section left in place would keep its outdated
    // ids.
    parent->removeChild(SCOUT_MANAGER_SECTION);
    const ObjectAttributeRef section = getChildObject(parent, SCOUT_MANAGER_SECTION, true);
    writeChildValue<FloatAttribute>(section, "ScoutRange", mScoutRange);
    writeChildValue<FloatAttribute>(section, "MaxScoutRange", mMaxScoutRange);
    // The sign matters: a negative speed is a ring on its way home, and it goes on shrinking after
    // loading.
    writeChildValue<FloatAttribute>(section, "ScoutSpeed", mScoutSpeed);
    writeChildValue<IntegerAttribute>(section, "Period", mPeriod);
    writeChildValue<BooleanAttribute>(section, "IsEnable", mIsEnable);
    if (!mScouts.empty())
        section->addChild(makeIdListAttribute("Scouts", std::set<int>(mScouts.begin(), mScouts.end()), "_"));
    if (!mScoutedEnemies.empty())
        section->addChild(
            makeIdListAttribute("ScoutedEnemies", std::set<int>(mScoutedEnemies.begin(), mScoutedEnemies.end()), "_"));
    return true;
}

bool SLScoutManager::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section = !parent ? ObjectAttributeRef() : objectChild(parent, SCOUT_MANAGER_SECTION, false, SCOUT_MANAGER_LOAD);
    if (!section)
    {
        logWarning(SCOUT_MANAGER_LOAD, "no readable 'ScoutManager' section; the scouts keep what they had");
        return true;
    }
    loadScoutFloat(section, "ScoutRange", mScoutRange);
    loadScoutFloat(section, "MaxScoutRange", mMaxScoutRange);
    loadScoutFloat(section, "ScoutSpeed", mScoutSpeed);
    const std::int32_t period = readChildValue<IntegerAttribute>(section, "Period", mPeriod, false, SCOUT_MANAGER_LOAD);
    // The sending minute is found by dividing by the period.
    mPeriod = std::max(period, 1);
    // Tests the value as read, since the member is already raised to 1: a saved 0 is logged and
    // becomes 1.
    if (period < 1)
        logWarning(SCOUT_MANAGER_LOAD, "'Period' " + std::to_string(period) + " is below 1; it is taken as 1");
    mIsEnable = readChildValue<BooleanAttribute>(section, "IsEnable", mIsEnable, false, SCOUT_MANAGER_LOAD);
    // Only ids come back. The units are looked up at each ring step, and their scouting flag is
    // not set here.
    loadScoutIdList(section, "Scouts", mScouts);
    loadScoutIdList(section, "ScoutedEnemies", mScoutedEnemies);
    return true;
}
