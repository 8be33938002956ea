/*
 * Burns the fuel of a formation's units for a span of minutes and deals with those that run dry.
 * Ships and airplanes part ways at once: a dry ship turns the march into fuelling, while a dry
 * airplane is taken out of its formation and destroyed. After the airplanes have burned, the
 * formation's parameters are refreshed, and a formation left without units is destroyed.
 */
#include "SLFuelManager.h"

#include "Log.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TextConvert.h"
#include "ValueText.h"

#include <algorithm>

namespace
{
SharedRef<SLUnit> findBurningUnit(std::int32_t id)
{
    return theSLUnitManager != nullptr ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
}

std::string burningFormationName(const SLFormation& formation)
{
    return utf16ToUtf8(formation.getDisplayName(false));
}
}

void SLFuelManager::expendFuel(float minutes)
{
    const float speed = mFormation->getSpeed();
    if (mFormation->getKind() != FK_AIR)
    {
        // A ship formation with any other task burns nothing; no unit is lost on this path, so
        // there is nothing to settle after it.
        if (mFormation->getTask() == FT_MARCH)
            burnShips(minutes, speed);
        return;
    }
    burnAirplanes(minutes, speed);
    settleAfterBurning();
}

// The air groups aboard ride along without burning.
void SLFuelManager::burnShips(float minutes, float speed)
{
    std::vector<std::int32_t> ids;
    mFormation->collectNonAirUnitIds(ids);
    for (std::int32_t id : ids)
    {
        const SharedRef<SLUnit> unit = findBurningUnit(id);
        // A false result means the unit ran dry. The loop ends at the first such ship, so ships
        // later in the list burn nothing for this period.
        if (!unit || unit->expendFuel(minutes, speed))
            continue;
        // Saved before the task is overwritten, so that endFueling can bring the march back.
        mPreviousTask = mFormation->getTask();
        mFormation->setTask(FT_FUELING_IN_MARCH);
        return;
    }
}

void SLFuelManager::burnAirplanes(float minutes, float speed)
{
    // Lost airplanes leave the list being walked.
    const std::vector<std::int32_t> ids = mFormation->getAllUnits();
    // Bounded by both the list and the count that update() stored: 5 ids with a stored count of 4
    // walk 4, and a count still at 0 walks none.
    const std::size_t count = std::min(ids.size(), static_cast<std::size_t>(std::max(mUnitCount, 0)));
    for (std::size_t index = 0; index < count; ++index)
    {
        const SharedRef<SLUnit> unit = findBurningUnit(ids[index]);
        if (!unit)
        {
            logInfo("SLFuelManager::expendFuel",
                    "unit.getPtr()==0 in SLFuelManager::expendFuel " + formatInt(ids[index]) + "FormName: "
                        + burningFormationName(*mFormation) + " FormId:" + formatInt(mFormation->getId()) + " ");
            continue;
        }
        if (!unit->expendFuel(minutes, speed))
            loseDryAirplane(*unit);
    }
}

void SLFuelManager::loseDryAirplane(SLUnit& unit)
{
    // The id is kept for the two calls that follow. Crew losses are applied while the unit still
    // belongs to its formation, then it leaves that formation, and only then is it destroyed.
    const std::int32_t id = unit.getId();
    unit.applyCrewLosses();
    // The holder is asked of the unit itself, because the flat list also contains units of child
    // formations.
    if (SLFormation* holder = unit.getFormation())
        holder->removeUnit(id, false);
    theSLUnitManager->destroyUnit(id, "SLFuelManager::expendFuel(),  FormName: " + burningFormationName(*mFormation)
                                          + " FormId: " + formatInt(mFormation->getId()) + "  ");
}

void SLFuelManager::settleAfterBurning()
{
    // A remote child also refreshes its remote parent, even when no airplane was lost.
    if (mFormation->isRemoteChild())
        if (SLFormation* parent = mFormation->getRemoteParent())
            parent->updateRootParams();
    mFormation->updateParams();
    if (!mFormation->getAllUnits().empty() || theSLFormationManager == nullptr)
        return;
    theSLFormationManager->destroyFormation(mFormation->getId(), true);
    logInfo("SLDestroyFormationWithDelay", "SLFuelManager::expendFuel in mFormation->getAllUnits().empty()");
}
