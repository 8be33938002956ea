#include "SLEconomist.h"

#include "CargoOrder.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLPlayer.h"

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
