/*
 * Counts down the ammunition and modification changes of a formation's own units. On minutes that
 * are a multiple of a change's step, the length of that step is taken off the time of the units
 * still changing. updateProblems then brings the formation's flags up to date, and the end of the
 * modifications is reported once the root formation has none left.
 */
#include "SLFormation.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLMessageManager.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

namespace
{
constexpr std::uint32_t AMMO_CHANGE_STEP = 20;
constexpr std::uint32_t MODIFICATION_CHANGE_STEP = 70;
}

void SLFormation::updateUnitChanges(std::uint32_t minute)
{
    // The time taken off equals the step, so the countdown keeps pace only if the caller does not
    // skip these minutes: a jump from 19 to 21 loses 20 minutes of work.
    if (minute % AMMO_CHANGE_STEP == 0 && (mProblems & ProblemAmmoChange) != 0)
    {
        for (const SharedRef<SLUnit>& unit : lookUpOwnUnits())
            if (unit->isAirplane() && (unit->getProblems() & ProblemAmmoChange) != 0)
                unit->setAmmoChangeTime(unit->getPreparationTime() - static_cast<std::int32_t>(AMMO_CHANGE_STEP));
        updateProblems(1);
    }
    // A unit with 100 minutes left goes to 30 at minute 70, and if still changing at minute 140
    // its setter is handed -40.
    if (minute % MODIFICATION_CHANGE_STEP == 0 && (mProblems & ProblemModificationChange) != 0)
    {
        for (const SharedRef<SLUnit>& unit : lookUpOwnUnits())
            if ((unit->getProblems() & ProblemModificationChange) != 0)
                unit->setModificationChangeTime(unit->getUpgradeTime() -
                                                static_cast<std::int32_t>(MODIFICATION_CHANGE_STEP));
        updateProblems(1);
        // The flag was set on the way in, so finding it clear now means that this step finished
        // the work, and the report is not repeated later.
        if ((mProblems & ProblemModificationChange) == 0)
            reportModificationsDone();
    }
}

void SLFormation::reportModificationsDone() const
{
    const SLFormation* root = getRootFormation();
    // A part that is done early stays silent while the root formation still has the flag.
    if (root == nullptr || (root->getProblems() & ProblemModificationChange) != 0 || theSLMessageManager == nullptr)
        return;
    const SLBase* base =
        theSLBaseManager != nullptr && root->getBaseId() != -1 ? theSLBaseManager->getBase(root->getBaseId()) : nullptr;
    theSLMessageManager->postMessage("IDS_MSG_OnUnitsUpgradeComplete", root->getDisplayName(true),
                                     base != nullptr ? base->getDisplayName() : StringW());
}

std::vector<SharedRef<SLUnit>> SLFormation::lookUpOwnUnits() const
{
    std::vector<SharedRef<SLUnit>> units;
    if (theSLUnitManager == nullptr)
        return units;
    // Ids without a unit are left out, so callers can use the entries without a test.
    for (std::int32_t id : mUnitsId)
        if (SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id))
            units.push_back(unit);
    return units;
}
