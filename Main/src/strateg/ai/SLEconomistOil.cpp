#include "SLEconomist.h"

#include "CargoHold.h"
#include "CargoOrder.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

namespace
{
float heldLiquid(const CargoHold* hold)
{
    return hold != nullptr && hold->getType() == CargoHold::LIQUID
               ? hold->getCapacityLimit() - static_cast<float>(hold->getCapacity())
               : 0.0f;
}
}

SLBase* SLEconomist::findOilSupplyBase() const
{
    if (theSLBaseManager == nullptr)
        return nullptr;
    SLBase* chosen = nullptr;
    float recorded = 0.0f;
    for (const auto& [id, base] : theSLBaseManager->getBases())
    {
        if (base->getPlayerId() != mPlayer.getId() || !base->isMetropoly())
            continue;
        const float stock = base->getResourceAmount(CargoOrder::OIL);
        const float reserve = base->hasOptions(SLBase::FUEL_LEVEL_OPT) ? base->getFuelLevel() : 0.0f;
        // The bar rises to the whole stock of the base taken, not to what it
        // can spare, so a later base must spare more than the other holds.
        if (stock - reserve > recorded)
        {
            chosen = base.get();
            recorded = stock;
        }
    }
    return chosen;
}

float SLEconomist::getTotalOil() const
{
    float oil = 0.0f;
    if (theSLBaseManager != nullptr)
        for (const auto& [id, base] : theSLBaseManager->getBases())
            if (base->getPlayerId() == mPlayer.getId())
                oil += heldLiquid(base->getCargoStore(CargoHold::LIQUID));
    if (theSLUnitManager == nullptr)
        return oil;
    // The register holds child formations too: each counts its own units.
    for (const SLFormation* formation : mPlayer.getArmedForces().getFormations().getTargetsAs<SLFormation>())
        for (std::int32_t unitId : formation->getUnitsId())
            if (const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(unitId))
                oil += heldLiquid(unit->getCargoHold());
    return oil;
}
