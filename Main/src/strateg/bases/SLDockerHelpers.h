#pragma once

// What the docks' sources share: unit lookups, the hold and store tests and
// the countdown of a piece under way.

#include "CargoHold.h"
#include "CargoOrder.h"
#include "SLBase.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <cmath>
#include <limits>

inline constexpr float NO_PIECE_UNDER_WAY = -100.0f;
inline constexpr const char* STATUS_NONE = "IDS_FT_None";
inline constexpr const char* STATUS_LOADING = "IDS_FT_Loading";
inline constexpr const char* STATUS_UNLOADING = "IDS_FT_Unloading";
inline constexpr const char* STATUS_LOADING_UNLOADING = "IDS_Status_Loading_Unloading";

inline SharedRef<SLUnit> findDockUnit(std::int32_t unitId)
{
    return theSLUnitManager != nullptr ? theSLUnitManager->getUnit(unitId) : SharedRef<SLUnit>();
}

// Loading, unloading or both.
inline bool isAtDockWork(const SLUnit& unit)
{
    return unit.isLoadingCargo() || unit.getStatusKey() == STATUS_LOADING_UNLOADING;
}

// A hold without limit shows a negative free weight, yet has room for
// anything.
inline double freeWeight(const CargoHold& hold)
{
    return hold.getCapacity() < 0.0 ? std::numeric_limits<double>::max() : hold.getCapacity();
}

// The weight aboard.
inline double carriedWeight(const CargoHold& hold)
{
    return hold.getCapacityLimit() < 0.0f ? hold.getUsedWeight()
                                          : double(hold.getCapacityLimit()) - hold.getCapacity();
}

// A base store of no capacity stands for one not built; a hold of another
// kind than dry or liquid has no store.
inline CargoHold* dockStoreFor(const SLBase& base, const CargoHold& hold)
{
    if (hold.getType() != CargoHold::DRY && hold.getType() != CargoHold::LIQUID)
        return nullptr;
    return base.getCargoStore(hold.getType());
}

// One step of the piece under way in `hold`: a new piece starts its
// countdown at its weight; true when the piece is due to move now.
inline bool countDownPiece(CargoHold& hold, float oneWeight, float step)
{
    if (hold.getDockerDalay() <= NO_PIECE_UNDER_WAY)
    {
        hold.setDockerDalay(oneWeight);
        return false;
    }
    const float left = hold.getDockerDalay() - step;
    hold.setDockerDalay(left);
    if (!(std::fabs(left) <= 1.1920929e-7f || left <= 0.0f))
        return false;
    hold.setDockerDalay(NO_PIECE_UNDER_WAY);
    return true;
}

// The hold an order loads into: oil a liquid hold, other goods a dry one.
// People travel in the crews, and finished orders or orders without room at
// the destination are not loaded.
inline bool orderFitsHold(const CargoOrder& order, const CargoHold& hold)
{
    if (order.isMen() || order.Status == CargoOrder::DONE || order.Status == CargoOrder::NO_ROOM)
        return false;
    return order.isOil() ? hold.getType() == CargoHold::LIQUID : hold.getType() == CargoHold::DRY;
}
