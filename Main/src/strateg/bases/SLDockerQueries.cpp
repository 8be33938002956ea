/*
 * Answers questions about the docks' job list without changing it, apart from `fitLoadingJobs`,
 * which shortens queued loading jobs. The methods walk `mDOrders` and sum the jobs that match an
 * order type, a cargo kind and name, or a unit. The "queued" methods give that sum itself, while
 * the "free" ones start from what a hold contains and subtract the sum. `getLoadingEstimate` works
 * from another source: it joins the unit queue `mPQueue` with the cargo lists of the formations.
 * Nothing is cached, so a result holds until the next change of the queues or holds.
 */
#include "SLDocker.h"

#include "SLBase.h"
#include "SLDockerHelpers.h"
#include "SLFormation.h"

#include <algorithm>
#include <limits>

namespace
{
const float PIECE_ESTIMATE_FACTOR = 36.0f;

// A store of no capacity reserves nothing; a hold without limit counts.
bool countsReservations(const CargoHold& hold, float smallestCapacity)
{
    // With `smallestCapacity` 1, a dry store limited to 0.5 is refused, while a limit of -1 passes
    // because a negative limit stands for no limit. Temporary holds pass whatever their limit is.
    return hold.getType() == CargoHold::TEMPORARY || hold.getCapacityLimit() < 0.0f
        || hold.getCapacityLimit() >= smallestCapacity;
}

bool isJobOf(const DockOrder& order, std::int32_t orderType, const std::string& kind, const std::string& name)
{
    return order.Type == orderType && order.Cargo.mType == kind && order.Cargo.mId == name;
}
}

float SLDocker::getQueuedStoreAmount(const CargoHold& hold, const std::string& kind, const std::string& name,
                                     std::int32_t orderType) const
{
    // The hold decides just whether reservations count here; the jobs themselves are not tied to
    // it, so the sum covers matching jobs of whichever unit they belong to.
    if (!countsReservations(hold, 1.0f))
        return 0.0f;
    float amount = 0.0f;
    for (const DockOrder& order : mDOrders)
        if (isJobOf(order, orderType, kind, name))
            amount += order.Cargo.mWeight;
    return amount;
}

std::int32_t SLDocker::getQueuedStoreCount(const CargoHold& hold, const std::string& kind, const std::string& name,
                                           std::int32_t orderType) const
{
    if (!countsReservations(hold, 1.0f))
        return 0;
    std::int32_t count = 0;
    // Bulk and piece jobs can share a kind and name, so `mIsInt` is tested before `mAmount` is
    // used; a bulk job adds nothing to a count.
    for (const DockOrder& order : mDOrders)
        if (order.Cargo.mIsInt && isJobOf(order, orderType, kind, name))
            count += order.Cargo.mAmount;
    return count;
}

float SLDocker::getQueuedStoreAmount(std::int32_t store, const std::string& kind, const std::string& name) const
{
    const CargoHold* hold = mBase.getCargoStore(store);
    return hold != nullptr ? getQueuedStoreAmount(*hold, kind, name, DockOrder::INTO_UNIT) : 0.0f;
}

std::int32_t SLDocker::getQueuedStoreCount(const std::string& kind, const std::string& name) const
{
    return getQueuedStoreCount(*mBase.getCargoStore(CargoHold::DRY), kind, name, DockOrder::INTO_UNIT);
}

void SLDocker::addLoadingJobs(CargoHold& hold) const
{
    for (const DockOrder& order : mDOrders)
    {
        if (order.Type != DockOrder::INTO_UNIT)
            continue;
        // Pieces have to go in through `addCount` and bulk through `add`, since a hold keeps a
        // record in one of the two forms and refuses the other. The hold may also cut what it
        // takes to its own free weight.
        if (order.Cargo.mIsInt)
            hold.addCount(order.Cargo.mType, order.Cargo.mId, order.Cargo.mAmount);
        else
            hold.add(order.Cargo.mType, order.Cargo.mId, order.Cargo.mWeight);
    }
}

void SLDocker::fitLoadingJobs(CargoHold& shortage)
{
    // The shortage is used up in queue order, so the earliest jobs lose their cargo first. With
    // pieces short by 5 and jobs of 3 and 4, the first job drops to 0, the second to 2, and the
    // shortage ends at 0. Emptied jobs stay in the queue.
    for (DockOrder& order : mDOrders)
    {
        if (order.Type != DockOrder::INTO_UNIT)
            continue;
        CargoRecord& cargo = order.Cargo;
        if (cargo.mIsInt)
        {
            const std::int32_t given = std::min(cargo.mAmount, shortage.getCount(cargo.mType, cargo.mId));
            cargo.mAmount -= given;
            shortage.takeCount(cargo.mType, cargo.mId, given);
            // The weight is derived from the count, so it has to be set again after each cut; the
            // sums that read `mWeight` would otherwise still see the old load.
            cargo.mWeight = static_cast<float>(cargo.mAmount) * cargo.mOneWeight;
            continue;
        }
        // Bulk cargo has no count to keep in step, so cutting the weight is enough.
        const float given = std::min(cargo.mWeight, shortage.getAmount(cargo.mType, cargo.mId));
        cargo.mWeight -= given;
        shortage.take(cargo.mType, cargo.mId, given);
    }
}

float SLDocker::getFormationFreeAmount(const SLFormation& formation, const CargoHold& hold, const std::string& kind,
                                       const std::string& name, std::int32_t orderType) const
{
    if (!countsReservations(hold, 1.0f))
        return 0.0f;
    const std::vector<std::int32_t>& units = formation.getAllUnits();
    float amount = hold.getAmount(kind, name);
    // Jobs of units outside the formation are passed over, as they do not claim this formation's
    // goods. The result is not cut at 0: 10 held and 15 queued give -5.
    for (const DockOrder& order : mDOrders)
        if (isJobOf(order, orderType, kind, name) && std::find(units.begin(), units.end(), order.Unit) != units.end())
            amount -= order.Cargo.mWeight;
    return amount;
}

std::int32_t SLDocker::getFormationFreeCount(const SLFormation& formation, const CargoHold& hold,
                                             const std::string& kind, const std::string& name,
                                             std::int32_t orderType) const
{
    if (!countsReservations(hold, 1.0f))
        return 0;
    const std::vector<std::int32_t>& units = formation.getAllUnits();
    std::int32_t count = hold.getCount(kind, name);
    // Counts follow the same rule as the amounts above, but bulk jobs are left out because their
    // `mAmount` says nothing about pieces.
    for (const DockOrder& order : mDOrders)
        if (order.Cargo.mIsInt && isJobOf(order, orderType, kind, name)
            && std::find(units.begin(), units.end(), order.Unit) != units.end())
            count -= order.Cargo.mAmount;
    return count;
}

float SLDocker::getUnitFreeAmount(const SLUnit& unit, const std::string& kind, const std::string& name,
                                  std::int32_t orderType) const
{
    const CargoHold* hold = unit.getCargoHold();
    // The threshold is lower than for pieces: a unit hold limited to 0.5 still answers for bulk
    // amounts here, while `getUnitFreeCount` gives 0 for it.
    if (hold == nullptr || !countsReservations(*hold, 0.01f))
        return 0.0f;
    float amount = hold->getAmount(kind, name);
    for (const DockOrder& order : mDOrders)
        if (order.Unit == unit.getId() && isJobOf(order, orderType, kind, name))
            amount -= order.Cargo.mWeight;
    return amount;
}

std::int32_t SLDocker::getUnitFreeCount(const SLUnit& unit, const std::string& kind, const std::string& name,
                                        std::int32_t orderType) const
{
    const CargoHold* hold = unit.getCargoHold();
    if (hold == nullptr || !countsReservations(*hold, 1.0f))
        return 0;
    std::int32_t count = hold->getCount(kind, name);
    for (const DockOrder& order : mDOrders)
        if (order.Unit == unit.getId() && order.Cargo.mIsInt && isJobOf(order, orderType, kind, name))
            count -= order.Cargo.mAmount;
    return count;
}

float SLDocker::getQueuedAmount(std::int32_t unitId, std::int32_t orderType, const std::string& name) const
{
    float amount = 0.0f;
    for (const DockOrder& order : mDOrders)
    {
        // An empty `name` matches cargo of any name, which lets a caller ask for the whole weight
        // queued for a unit. The cargo kind is not compared.
        if (order.Unit != unitId || order.Type != orderType || (!name.empty() && order.Cargo.mId != name))
            continue;
        // The weight of pieces is worked out from count and unit weight instead of being read from
        // `mWeight`: 4 pieces of 1.5 give 6.
        amount += order.Cargo.mIsInt ? static_cast<float>(order.Cargo.mAmount) * order.Cargo.mOneWeight
                                     : order.Cargo.mWeight;
    }
    return amount;
}

float SLDocker::getQueuedUnloadWeight() const
{
    float amount = 0.0f;
    for (const DockOrder& order : mDOrders)
        if (order.Type == DockOrder::OUT_OF_UNIT)
            amount += order.Cargo.mIsInt ? static_cast<float>(order.Cargo.mAmount) * order.Cargo.mOneWeight
                                         : order.Cargo.mWeight;
    return amount;
}

std::string SLDocker::getUnitStatusKey(std::int32_t unitId) const
{
    bool loads = false;
    bool unloads = false;
    for (const DockOrder& order : mDOrders)
    {
        if (order.Unit != unitId)
            continue;
        // Both flags are gathered over the whole list before choosing, because a unit can have
        // jobs in both directions and then needs the combined status.
        loads = loads || order.Type == DockOrder::INTO_UNIT;
        unloads = unloads || order.Type == DockOrder::OUT_OF_UNIT;
    }
    if (loads && unloads)
        return STATUS_LOADING_UNLOADING;
    return loads ? STATUS_LOADING : unloads ? STATUS_UNLOADING : STATUS_NONE;
}

float SLDocker::getLoadingEstimate(std::int32_t unitId) const
{
    const SharedRef<SLUnit> unit = findDockUnit(unitId);
    const CargoHold* hold = unit ? unit->getCargoHold() : nullptr;
    const auto entry = std::find_if(mPQueue.begin(), mPQueue.end(), [unitId](const UnitOrder& queued) {
        return queued.Unit == unitId && queued.Work == UnitOrder::LOADING;
    });
    // A missing queue entry yields an empty list reference and so the early return below; this is
    // what makes it valid to use `entry` in the later loop.
    const OrderListRef list = entry != mPQueue.end() ? getFormationOrders(entry->Formation) : OrderListRef();
    if (hold == nullptr || !list)
        return 0.0f;
    double total = 0.0;
    for (const CargoOrder& order : *list)
        if (orderFitsHold(order, *hold))
            total += order.isPieces() && order.CargoQuantity > 0 ? order.CargoWeight * PIECE_ESTIMATE_FACTOR
                                                                 : order.CargoWeight;
    std::int32_t carriers = 0;
    double free = 0.0;
    for (const UnitOrder& queued : mPQueue)
    {
        // The carriers sharing the load are those of the same formation that are also queued for
        // loading. Units no longer found and holds of another type drop out in the test below.
        const SharedRef<SLUnit> other = queued.Formation == entry->Formation && queued.Work == UnitOrder::LOADING
                                            ? findDockUnit(queued.Unit)
                                            : SharedRef<SLUnit>();
        const CargoHold* otherHold = other ? other->getCargoHold() : nullptr;
        if (otherHold == nullptr || otherHold->getType() != hold->getType())
            continue;
        ++carriers;
        // Adding up very large free weights could overflow to infinity, so the sum is held at the
        // largest finite double.
        free = std::min(std::numeric_limits<double>::max(), free + freeWeight(*otherHold));
    }
    // No fitting carrier left: nothing to estimate rather than a division by 0.
    if (carriers == 0)
        return 0.0f;
    // Each carrier gets an equal part of what can really be shipped: with 300 ordered and two
    // carriers having 100 and 80 free, the estimate is 180 / 2 = 90.
    return static_cast<float>(std::min(total, free) / carriers);
}
