/*
 * Makes, breaks up and merges the formations at a base. form() gets a new formation from the
 * owner's armed forces, enters it into the base and fills it from the units that have no
 * formation. disbandFormation() goes the other way: it hands the units back to the base before the
 * formation is destroyed. joinFormations() merges one root formation into another at the same
 * base. Units are held by id and looked up when needed, and an id that finds no unit is skipped.
 */
#include "SLBase.h"

#include "CargoDocks.h"
#include "CargoManager.h"
#include "Log.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "ValueText.h"

#include <vector>

namespace
{
SharedRef<SLUnit> formingUnit(std::int32_t unitId)
{
    return theSLUnitManager != nullptr ? theSLUnitManager->getUnit(unitId) : SharedRef<SLUnit>();
}

// The manager is not checked here: the unit passed in came from formingUnit(), which needs it.
const std::string& formingTypeName(const SLUnit& unit)
{
    return theSLUnitManager->getTypeName(unit.getUnitTypeNumber());
}
}

// A null `unitIds` offers every unformed unit. Units that find no place stay unformed, so the
// formation returned may be partly filled or empty.
SLFormation* SLBase::form(const std::string& formationType, const std::set<std::int32_t>* unitIds)
{
    SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mPlayerId) : nullptr;
    SLFormation* formation = owner != nullptr ? owner->getArmedForces().addNewFormation(formationType) : nullptr;
    if (formation == nullptr)
    {
        // A missing main AI or owner ends here too, not just an unknown type.
        SLLevelHost::get()->logMessage("WARNING Invalid formType in SLBase::form(" + formationType + ")");
        return nullptr;
    }
    // Made here, it has not arrived: what the planner does for arrivals
    // would fill it beyond the units asked for.
    mForming = true;
    formation->enterBase(mId, false);
    mForming = false;
    placeUnformedUnits(*formation, unitIds);
    return formation;
}

// Ships first: the aircraft may need their carriers' places.
void SLBase::placeUnformedUnits(SLFormation& formation, const std::set<std::int32_t>* unitIds)
{
    // Both lists are filled before any unit is placed, so that removeUnformedUnit() is not called
    // while mUnformedUnits is being walked.
    std::vector<SharedRef<SLUnit>> ships;
    std::vector<SharedRef<SLUnit>> aircraft;
    for (std::int32_t id : mUnformedUnits)
    {
        // An id not asked for gives an empty reference, just like an id without a unit, so one
        // check drops both.
        const SharedRef<SLUnit> unit = unitIds == nullptr || unitIds->count(id) != 0 ? formingUnit(id)
                                                                                    : SharedRef<SLUnit>();
        if (unit)
            (unit->getKind() == SLUnit::KIND_SHIP ? ships : aircraft).push_back(unit);
    }
    std::vector<SharedRef<SLUnit>> placedAircraft;
    for (auto* list : {&ships, &aircraft})
        for (const SharedRef<SLUnit>& unit : *list)
        {
            // A refused unit is skipped before removeUnformedUnit() and so stays available for
            // another formation.
            if (!formation.placeUnitByContents(formingTypeName(*unit), unit->getId(), false))
                continue;
            removeUnformedUnit(unit->getId());
            if (list == &aircraft)
                placedAircraft.push_back(unit);
        }
    formation.updateParams();
    formation.updateProblems(0);
    for (const SharedRef<SLUnit>& unit : placedAircraft)
        mDocks->supplyUnit(unit.get(), 0, false);
    // Worked out a second time, since the aircraft were supplied after the first update.
    formation.updateParams();
    formation.updateProblems(0);
}

// Ties to scouts, docks, cargo and the base's lists are cut first, then the units go back to the
// base, and the formation is destroyed last.
void SLBase::disbandFormation(SLFormation* formation, bool withDelay)
{
    if (formation == nullptr)
        return;
    formation->releaseScouts();
    mDocks->removeFormation(*formation);
    mDocks->removeFormationDockOrders(*formation);
    mCargoManager->onFormationDisbanded(formation->getRootFormation());
    formation->detach(&mFormations);
    formation->detach(&mRegFormations);
    const bool isChild = formation->getParentFormation() != -1;
    // The root is kept by id and looked up again at the end, after the formation itself may be
    // gone. For a root formation it stays -1.
    const std::int32_t rootId = isChild ? formation->getRootFormationId() : -1;
    // A broken chain of ancestors leaves nothing sound to update; the
    // units stay in the formation.
    if (isChild && rootId == -1)
        return;
    releaseFormationUnits(*formation);
    formation->updateRootParams();
    // A transport formation loses its units and its place in the lists but is not destroyed here.
    if (!isTransportFormation(*formation) && theSLFormationManager != nullptr)
    {
        const std::string text = "SLBase::disbandFormation " + formatInt(formation->getId());
        if (withDelay)
            destroyFormationWithDelay(formation->getId(), text);
        else
        {
            logInfo("SLDestroyFormation", text);
            theSLFormationManager->destroyFormation(formation->getId(), false);
        }
    }
    if (rootId == -1)
        return;
    if (SLFormation* root = SLFormation::find(rootId))
        root->updateParams();
    else
        logWarning("SLBase::disbandFormation", "Very big Bug SLBase::disbandFormation");
}

void SLBase::releaseFormationUnits(SLFormation& formation)
{
    // A set of its own, because removeUnit() takes ids out of the formation while the loop runs.
    const std::set<std::int32_t> unitIds = formation.getUnitsId();
    for (std::int32_t id : unitIds)
    {
        const SharedRef<SLUnit> unit = formingUnit(id);
        if (!unit)
            continue;
        unit->joinBase(*this);
        unit->setAirgroupId(-1);
        formation.removeUnit(id, false);
    }
}

// Both formations must stand at this base, differ, and the joining one must be a root; otherwise
// nothing changes and the result is false. True means that the join was tried, not that it emptied
// the joining formation.
bool SLBase::joinFormations(SLFormation* target, SLFormation* joining)
{
    if (target == nullptr || joining == nullptr || joining->getParentFormation() != -1
        || target->getBaseId() != mId || joining->getBaseId() != mId || target->getId() == joining->getId())
        return false;
    // Kept because the join may end the formation: afterwards it is found by id and `joining` is
    // not used again.
    const std::int32_t joiningId = joining->getId();
    removeFormation(joiningId);
    joining->setRegBaseId(-1);
    joining->setBaseId(-1);
    target->joinFormation(joining);
    target->updateProblems(0);
    // A join that left the formation whole and a root puts it back here.
    SLFormation* left = SLFormation::find(joiningId);
    if (left != nullptr && left->getParentFormation() == -1)
        addFormation(joiningId, false);
    return true;
}

bool SLBase::isTransportFormation(const SLFormation& formation)
{
    return formation.isTransportFormation();
}

void SLBase::destroyFormationWithDelay(std::int32_t formationId, const std::string& text)
{
    // Without a manager nothing is destroyed, so nothing is logged either.
    if (theSLFormationManager == nullptr)
        return;
    theSLFormationManager->destroyFormation(formationId, true);
    logInfo("SLDestroyFormationWithDelay", text);
}
