/*
 * Runs the periodic work of a formation lying in a base. updateOnBase acts on every tenth minute
 * and uses the minute to choose between manning and rearming for the computer's formations, rest
 * for either side, and automatic training for the local player's. Rest and training run as
 * parallel actions, which startParallelAction creates by name and attaches to the formation.
 */
#include "SLFormation.h"

#include "CargoHold.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationAction.h"
#include "SLFormationActionFactory.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLUnit.h"

#include <OgreExt/Math.h>

namespace
{
constexpr int ON_BASE_SOLDIERS = 2;
constexpr int ON_BASE_ENGINEERS = 3;

const char* trainingActionName(std::uint32_t activity)
{
    switch (activity)
    {
    case ActivityTheoryTraining:
        return "TheoryTraining";
    case ActivityShootingTraining:
        return "ShootingTraining";
    case ActivityHardTraining:
        return "HardTraining";
    default:
        return nullptr;
    }
}
}

bool SLFormation::startParallelAction(const std::string& name)
{
    // An action already running counts as started, so repeated calls never stack a second one of
    // the same name.
    if (findParallelAction(name) != nullptr)
        return true;
    std::unique_ptr<SLFormationAction> action = theSLFormationActionFactory().create(name);
    if (!action)
    {
        logError("SLFormation::startParallelAction", "no order of the type '" + name + "' can be made");
        return false;
    }
    action->setActor(this);
    addParallelAction(std::move(action));
    return true;
}

bool SLFormation::startTraining(std::uint32_t activity)
{
    const char* name = trainingActionName(activity);
    if (name == nullptr || !canPerform(activity) || !startParallelAction(name))
        return false;
    setUnitsStatus(std::string("IDS_") + name, false);
    return true;
}

void SLFormation::updateOnBase(std::uint32_t minute)
{
    if (minute % 10 != 0)
        return;
    SLBase* base = mBaseId != -1 && theSLBaseManager != nullptr ? theSLBaseManager->getBase(mBaseId) : nullptr;
    if (base == nullptr)
        return;
    const bool local = theSLMainAI != nullptr && getPlayerId() == theSLMainAI->getMyPlayerId();
    // Manning takes the whole turn. At minute 300 a computer formation is supplied and may rest,
    // but at minute 2100, which is also a multiple of 70, it is only manned.
    if (minute % 70 == 0 && !local)
    {
        manComputerUnits(*base);
        return;
    }
    // The computer's formations are rearmed by the base's docks; one that
    // is loading cargo keeps the docks for that.
    if (minute % 300 == 0 && !local && mTask != FT_LOADING)
        base->supplyFormation(*this);
    if (minute % 100 != 0)
        return;
    if (canPerform(ActivityRest) && startParallelAction("Rest"))
        setUnitsStatus("Rest", true);
    // The hardest training is tried first, and each refusal falls through to an easier kind.
    if (local && mParentFormation == -1 && base->hasOptions(SLBase::AUTO_TRAINING_OPT) && base->isMoneyAboveLevel())
        if (!startTraining(ActivityHardTraining) && !startTraining(ActivityShootingTraining))
            startTraining(ActivityTheoryTraining);
}

void SLFormation::manComputerUnits(SLBase& base)
{
    bool refuel = false;
    if (mParentFormation == -1 && mRole == 1)
    {
        const CargoHold* liquid = base.getCargoStore(CargoHold::LIQUID);
        // Decided once for the whole formation: with less than 500 oil in the base there is a one
        // in four chance that all its ships are filled up, and nothing is drawn from the store
        // here.
        refuel = liquid != nullptr && liquid->getAmount("Resources", "Oil") < 500.0f &&
                 OgreExt::Math::UnitRandom() < 0.25f;
    }
    for (const SharedRef<SLUnit>& unit : lookUpAllUnits())
    {
        const bool ship = !unit->isAirplane();
        // Asked again for each unit, because units manned earlier in the loop may have brought the
        // count down to 400.
        if (base.getMen().getKindCount(ON_BASE_ENGINEERS) > 400)
            unit->takeMen(base.getMen(), false, ON_BASE_ENGINEERS, ship ? 20 : 0);
        unit->takeMen(base.getMen(), false, ON_BASE_SOLDIERS, ship ? 10000 : 0);
        if (refuel && ship)
            unit->setFuel(unit->getMaxFuel());
    }
}
