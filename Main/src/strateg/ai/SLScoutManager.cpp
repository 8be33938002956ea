#include "SLScoutManager.h"

#include "SLFormation.h"
#include "SLStrategMap.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

namespace
{
// The speed factor a manager gets when no map has a scale yet.
const float SCOUT_SPEED_FACTOR_WITHOUT_MAP = 325.5088f;
}

SLScoutManager::SLScoutManager(SLFormation* ownerFormation)
    : mOwnerFormation(ownerFormation), mSpeedFactor(initialSpeedFactor())
{
}

SLScoutManager::SLScoutManager(SLBase* ownerBase) : mOwnerBase(ownerBase), mSpeedFactor(initialSpeedFactor()) {}

float SLScoutManager::initialSpeedFactor()
{
    if (!theSLStrategMap || theSLStrategMap->getScale() <= 0.0f)
        return SCOUT_SPEED_FACTOR_WITHOUT_MAP;
    return 60.0f / theSLStrategMap->getScale();
}

void SLScoutManager::releaseScoutUnit(std::int32_t unitId)
{
    const SLUnitManager::UnitRef unit = theSLUnitManager ? theSLUnitManager->getUnit(unitId) : SLUnitManager::UnitRef();
    if (unit)
        unit->setProblem(SCOUTING_PROBLEM, false);
}

void SLScoutManager::clearScouts()
{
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
    unit->setProblem(SCOUTING_PROBLEM, false);
    if (SLFormation* formation = SLFormation::find(unit->getFormationId()))
        formation->updateProblems(0);
}

void SLScoutManager::removeScouts(const SLFormation& formation)
{
    for (std::int32_t id : formation.getAllUnits())
        removeScout(id);
}
