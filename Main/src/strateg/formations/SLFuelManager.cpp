/*
 * Decides when a formation burns fuel, when it takes fuel, and which task it returns to
 * afterwards. On a base it only refuels; at sea it burns first, then an idle formation switches to
 * fuelling, and a fuelling one is supplied in the same pass. mPreviousTask carries the interrupted
 * task from the start of fuelling to its end. The oil total and the transport flag are recounted
 * from the units' holds on request.
 */
#include "SLFuelManager.h"

#include "CargoHold.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

SLFuelManager::SLFuelManager(SLFormation* owner) : mFormation(owner) {}

namespace
{
// The period a formation's fuel is reckoned over at this counter minute; 0
// when this is not its minute.
float fuelPeriodAt(const SLFormation& formation, std::uint32_t counter)
{
    // The result equals the gap between two due minutes, so each call covers the time since the
    // last one: a ship formation at counter 120 reckons 60 minutes, an air formation at 130
    // reckons 10.
    if (formation.getKind() == FK_AIR)
        return counter % 10 == 0 ? 10.0f : 0.0f;
    return counter % 60 == 0 ? 60.0f : 0.0f;
}

bool isLocalFormationInMission(const SLFormation& formation)
{
    return SLLevelHost::get()->isMissionMode() && theSLMainAI != nullptr
           && formation.getPlayerId() == theSLMainAI->getMyPlayerId();
}
}

void SLFuelManager::update(std::uint32_t counter)
{
    if (mFormation->getBattleId() != SLFormation::invalid_battle_id)
        return;
    const float period = fuelPeriodAt(*mFormation, counter);
    if (period == 0.0f || isLocalFormationInMission(*mFormation))
        return;
    // Taken before burning, because burnAirplanes uses it as the limit of its walk.
    mUnitCount = static_cast<std::int32_t>(mFormation->getAllUnits().size());
    if (mUnitCount == 0)
        return;
    if (mFormation->getBaseId() != -1)
    {
        refuelFromBase(period);
        return;
    }
    expendFuel(period);
    startFueling();
    // Read only now, since both calls above can change the task; a march stopped by a dry ship is
    // refuelled in this same pass.
    const std::int32_t task = mFormation->getTask();
    if (task == FT_FUELING_IN_MARCH || task == FT_FUELING_FROM_ESCORT)
        refuelInMarsh(period);
}

bool SLFuelManager::startFueling()
{
    if (mFormation->getTask() != FT_NONE)
        return false;
    mPreviousTask = FT_NONE;
    mFormation->setTask(FT_FUELING_IN_MARCH);
    return true;
}

void SLFuelManager::endFueling()
{
    mFormation->setTask(mPreviousTask);
    // Going idle also clears the role, whereas a resumed march keeps it as long as a GoToPoint
    // order exists.
    if (mPreviousTask == FT_NONE)
        mFormation->setRole(0);
    else if (mPreviousTask == FT_MARCH && mFormation->findAction("GoToPoint") == nullptr)
    {
        mFormation->setTask(FT_NONE);
        mFormation->setRole(0);
    }
}

void SLFuelManager::refuelUnits(const std::vector<SharedRef<SLUnit>>& units)
{
    float allowance = 50.0f;
    for (const SharedRef<SLUnit>& unit : units)
        if (unit)
            unit->refuel(10.0, &allowance);
}

float SLFuelManager::updateSupplies()
{
    // Starting afresh discards whatever setOilTotal and addOil had put in. Only tankers add oil; a
    // single transport with cargo is enough to set the flag.
    mOilTotal = 0.0f;
    mLoadedTransport = false;
    const std::int32_t tankerType = getUnitsTypeNum("Tanker");
    const std::int32_t transportType = getUnitsTypeNum("Transport");
    for (std::int32_t id : mFormation->getAllUnits())
    {
        const SharedRef<SLUnit> unit =
            theSLUnitManager != nullptr ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
        if (!unit || unit->getCargoHold() == nullptr)
            continue;
        if (unit->getUnitTypeNumber() == tankerType)
            mOilTotal += unit->getCargoHold()->getAmount("Resources", "Oil");
        else if (unit->getUnitTypeNumber() == transportType && !unit->getCargoHold()->isEmpty())
            mLoadedTransport = true;
    }
    return mOilTotal;
}
