/*
 * Moves fuel into the units of one formation, from a base's oil store, from tankers or from ship
 * to ship. On a base, refuelFromBase hands the oil out unit by unit and remembers where it
 * stopped. At sea, refuelInMarsh picks the formation itself or an escort as source, then runs
 * refuelFromSupply, resupplyAmmunition and drainTankers over one SeaSupply. That order matters,
 * since each step reads what the earlier ones left there. Without a source the ships share out
 * what they have and the fueling ends.
 */
#include "SLFuelManager.h"

#include "CargoHold.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Where fuel comes from at sea and who takes it this period.
struct SLFuelManager::SeaSupply
{
    // Not owned. Either the refueling formation itself or one of its escorts.
    SLFormation* source = nullptr;
    bool own = false;
    // Counts down while units refuel; the gap to the source's oil total is what its tankers must
    // give up afterwards.
    float available = 0.0f;
    std::vector<SharedRef<SLUnit>> tankers;
    std::vector<SharedRef<SLUnit>> transports;
    // Units that had their turn at the fuel and may now get ammunition; the formation's own
    // transports stay out when it supplies itself.
    std::vector<SharedRef<SLUnit>> offered;
    bool ammunitionGiven = false;
};

namespace
{
SharedRef<SLUnit> findFuelUnit(std::int32_t id)
{
    return theSLUnitManager != nullptr ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
}

// Units that stand for their own tactical copies take nothing here.
SharedRef<SLUnit> findLocalFuelUnit(std::int32_t id)
{
    SharedRef<SLUnit> unit = findFuelUnit(id);
    return unit && !unit->isRemote() ? unit : SharedRef<SLUnit>();
}

void sortSupplyUnit(const SharedRef<SLUnit>& unit, std::vector<SharedRef<SLUnit>>& tankers,
                    std::vector<SharedRef<SLUnit>>& transports)
{
    if (unit->getUnitTypeNumber() == getUnitsTypeNum("Tanker"))
        tankers.push_back(unit);
    else if (unit->getUnitTypeNumber() == getUnitsTypeNum("Transport"))
        transports.push_back(unit);
}

// A unit without a hold counts as 0, so a comparison before and after loading shows no gain for
// it.
float usedHoldWeight(const SLUnit& unit)
{
    return unit.getCargoHold() != nullptr ? static_cast<float>(unit.getCargoHold()->getUsedWeight()) : 0.0f;
}

// A base's oil at or below this gives nobody anything; a tank missing no
// more than the least take is full.
const float BASE_OIL_LEAST = 0.001f;
const float LEAST_TAKE = 0.0001f;


// The liquid store of the base the formation stands on, when it holds oil
// worth taking.
CargoHold* baseOilStore(const SLFormation& formation)
{
    SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(formation.getBaseId()) : nullptr;
    CargoHold* store = base != nullptr ? base->getCargoStore(CargoHold::LIQUID) : nullptr;
    return store != nullptr && store->getAmount("Resources", "Oil") > BASE_OIL_LEAST ? store : nullptr;
}
}

void SLFuelManager::refuelFromBase(float minutes)
{
    CargoHold* store = baseOilStore(*mFormation);
    if (store == nullptr)
        return;
    // The units lower a local count and the store is charged once at the end: 50 at the start and
    // 12 left over takes 38.
    const float atStart = store->getAmount("Resources", "Oil");
    const std::vector<std::int32_t>& ids = mFormation->getAllUnits();
    const std::int32_t count = std::min(mUnitCount, static_cast<std::int32_t>(ids.size()));
    // The index outlives the call. If the oil runs out at unit 2 of 5, the next call starts at
    // unit 3, and only a round that reached the end begins again at 0.
    if (mBaseIndex >= count)
        mBaseIndex = 0;
    float available = atStart;
    for (; mBaseIndex < count && available > 0.0f; ++mBaseIndex)
        if (const SharedRef<SLUnit> unit = findFuelUnit(ids[static_cast<std::size_t>(mBaseIndex)]))
            unit->refuel(minutes, &available);
    store->take("Resources", "Oil", atStart - available);
}

bool SLFuelManager::isFillingOnBase() const
{
    if (baseOilStore(*mFormation) == nullptr)
        return false;
    return std::any_of(mFormation->getAllUnits().begin(), mFormation->getAllUnits().end(), [](std::int32_t id) {
        const SharedRef<SLUnit> unit = findFuelUnit(id);
        return unit && unit->getMaxFuel() - unit->getFuel() > LEAST_TAKE;
    });
}

void SLFuelManager::refuelInMarsh(float minutes)
{
    SeaSupply supply;
    // Own oil of 1 or more goes before any escort's.
    if (mOilTotal >= 1.0f)
    {
        supply.source = mFormation;
        supply.own = true;
    }
    else if ((supply.source = findEscortSource()) != nullptr)
        mFormation->setTask(FT_FUELING_FROM_ESCORT);
    else
    {
        shareOutFuel();
        endFueling();
        return;
    }
    SLFuelManager& source = supply.source->getFuelManager();
    supply.available = source.mOilTotal;
    // The escort's supply ships are gathered here because refuelFromSupply walks only this
    // formation's units; own ones are sorted during that walk.
    if (!supply.own)
        for (std::int32_t id : supply.source->getAllUnits())
            if (const SharedRef<SLUnit> unit = findLocalFuelUnit(id))
                sortSupplyUnit(unit, supply.tankers, supply.transports);
    refuelFromSupply(supply, minutes);
    if (source.mLoadedTransport)
        resupplyAmmunition(supply, minutes);
    const float taken = source.mOilTotal - supply.available;
    // A period that moved neither oil nor ammunition ends the fueling; ammunition alone keeps it
    // going.
    if (std::fabs(taken) <= std::numeric_limits<float>::epsilon() && !supply.ammunitionGiven)
        endFueling();
    drainTankers(supply.tankers, taken);
    // The holds are lighter now; next period must not count the oil again.
    source.updateSupplies();
}

// Takes the first escort in target order with more than 1 oil, not the nearest or the fullest.
SLFormation* SLFuelManager::findEscortSource()
{
    for (SLFormation* escort : mEscorts.getTargetsAs<SLFormation>())
        if (escort != nullptr && !escort->isDestroyed() && escort->getFuelManager().getOilTotal() > 1.0f)
            return escort;
    return nullptr;
}

void SLFuelManager::refuelFromSupply(SeaSupply& supply, float minutes)
{
    const std::vector<std::int32_t> ids = mFormation->getAllUnits();
    // A negative unit count is raised to 0 before the cast, which would otherwise turn it into a
    // huge size.
    const std::size_t count = std::min(ids.size(), static_cast<std::size_t>(std::max(mUnitCount, 0)));
    for (std::size_t index = 0; index < count; ++index)
    {
        const SharedRef<SLUnit> unit = findLocalFuelUnit(ids[index]);
        if (!unit)
            continue;
        unit->refuel(minutes, &supply.available);
        // The list grows only if this unit is an own transport, and such a unit is not offered
        // ammunition. With an escort as source it never grows here, so every unit found is
        // offered.
        const std::size_t transportsBefore = supply.transports.size();
        if (supply.own)
            sortSupplyUnit(unit, supply.tankers, supply.transports);
        if (supply.transports.size() == transportsBefore)
            supply.offered.push_back(unit);
    }
}

void SLFuelManager::resupplyAmmunition(SeaSupply& supply, float minutes)
{
    for (const SharedRef<SLUnit>& unit : supply.offered)
        for (const SharedRef<SLUnit>& transport : supply.transports)
        {
            CargoHold* hold = transport->getCargoHold();
            if (hold == nullptr || hold->isEmpty() || transport.get() == unit.get())
                continue;
            // The weight tells whether the transport gave anything; the first one that did ends
            // the search for this unit.
            const float before = usedHoldWeight(*unit);
            unit->replenishFrom(*hold, 2.0f * minutes, true);
            if (usedHoldWeight(*unit) > before)
            {
                supply.ammunitionGiven = true;
                break;
            }
        }
}

// What one tanker lacks the next ones make up.
void SLFuelManager::drainTankers(const std::vector<SharedRef<SLUnit>>& tankers, float oil)
{
    const std::size_t count = tankers.size();
    for (std::size_t index = 0; index < count && oil > 0.0f; ++index)
    {
        CargoHold* hold = tankers[index]->getCargoHold();
        if (hold == nullptr)
            continue;
        // Splits the rest evenly over the tankers still to come. For 90 oil and three tankers the
        // first is asked for 30; if it holds only 10, the other two are asked for 40 each.
        const float share = oil / static_cast<float>(count - index);
        oil -= static_cast<float>(hold->take("Resources", "Oil", share));
    }
}

// The last resort at sea: the ships even out what they carry, the small
// tanks filled first.
void SLFuelManager::shareOutFuel()
{
    std::vector<SharedRef<SLUnit>> ships;
    float total = 0.0f;
    for (std::int32_t id : mFormation->getAllUnits())
    {
        const SharedRef<SLUnit> unit = findFuelUnit(id);
        // Aircraft neither give nor receive, so their fuel stays out of the total.
        if (unit && !unit->isAirplane())
        {
            ships.push_back(unit);
            total += unit->getFuel();
        }
    }
    // Small tanks must come first so that what they cannot hold passes on. With 90 fuel and tanks
    // of 10, 100 and 100 the ships get 10, 40 and 40; with the small one last they would get 30,
    // 30 and 10, and 20 would be lost.
    std::stable_sort(ships.begin(), ships.end(), [](const SharedRef<SLUnit>& a, const SharedRef<SLUnit>& b) {
        return a->getMaxFuel() < b->getMaxFuel();
    });
    for (std::size_t index = 0; index < ships.size(); ++index)
    {
        const float share = std::min(total / static_cast<float>(ships.size() - index), ships[index]->getMaxFuel());
        ships[index]->setFuel(share);
        total -= share;
    }
}
