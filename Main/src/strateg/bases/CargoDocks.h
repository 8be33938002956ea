#pragma once

#include "CargoOrder.h"
#include "SharedRef.h"

#include <cstdint>
#include <string>

class CargoHold;
class SLFormation;
class SLUnit;

// What a base's cargo manager and stores ask of the base's docks, where
// transporters load and unload and units are supplied.  The docks put
// themselves on the base; a base without docks loads, unloads and reserves
// nothing.  Main thread only.
class CargoDocks
{
public:
    virtual ~CargoDocks() = default;

    // The formation starts loading the orders of the list; false when it
    // cannot (no unit of a kind the orders need).
    virtual bool startLoading(SLFormation& formation, const SharedRef<CargoOrderList>& orders) = 0;
    virtual bool startUnloading(SLFormation& formation) = 0;
    // A new order for a destination whose transporters may be loading now.
    virtual void onOrderAdded(const CargoOrder& order) = 0;
    // Units of the formation still at work at the docks; 0 when none or
    // the docks do not know it.
    virtual std::int32_t getFormationCount(std::int32_t formationId) const = 0;
    // Every loading job of the formation ends.
    virtual void removeFormation(SLFormation& formation) = 0;
    // Every dock order of the formation's units ends.
    virtual void removeFormationDockOrders(const SLFormation& formation) = 0;
    // A battle at the base stops the docks until it ends.
    virtual void setPause(bool paused) = 0;

    // What the loading jobs have put aside of a good in the store (0 dry,
    // 1 liquid): weight for bulk goods, pieces for counted ones.
    virtual float getQueuedStoreAmount(std::int32_t store, const std::string& kind, const std::string& name) const = 0;
    virtual std::int32_t getQueuedStoreCount(const std::string& kind, const std::string& name) const = 0;
    // Adds the goods of every loading job to `hold`.
    virtual void addLoadingJobs(CargoHold& hold) const = 0;
    // The loading jobs give up what `shortage` lacks, in their order; what
    // they give up leaves `shortage`.
    virtual void fitLoadingJobs(CargoHold& shortage) = 0;
    // One supply step of a unit: 0 its hold and rack, 1 ammunition, 2 fuel;
    // false for no unit or a step that does not apply to it.
    virtual bool supplyUnit(SLUnit* unit, std::int32_t what, bool refresh) = 0;
    // Run by the base every strategic minute; the docks keep their own
    // cadence.
    virtual void update() = 0;
};
