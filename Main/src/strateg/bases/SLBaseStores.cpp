/*
 * Answers what a base can still give from its dry and liquid stores, and supplies units, applies
 * storage loss, works out ammunition needs and orders men. Goods promised to cargo orders or
 * queued at the docks stay in the stores until they are moved, so the available amounts are the
 * stock less those promises and can fall below zero. After a loss the promises are cut back to
 * what the stores hold. The ammunition needs are rebuilt from the templates of the units in the
 * base's registered formations.
 */
#include "SLBase.h"

#include "CargoDocks.h"
#include "CargoHold.h"
#include "CargoManager.h"
#include "ConfigValues.h"
#include "SLAmmoLoadout.h"
#include "SLBaseBuilder.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
const float STORE_LOSS_PER_MINUTE = 4.6296295e-6f;
const float FREE_WEIGHT_CHANGE = 1.1920929e-7f;
const float FUEL_TAKEN = 0.01f;
const float FULL_AMMO_FRACTION = 0.9f;
// Weights are floats and may not reach exactly zero, so an order this small counts as used up.
const float ORDER_LEFT_OVER = 0.0001f;
const std::int32_t MEN_SOURCE_MINIMUM = 1000;
const std::int32_t MEN_ORDER_MAXIMUM = 1000;

// A store of no capacity stands for one the base has not built; a negative
// capacity is a home-country store without limit.
bool storeUsable(const CargoHold* store)
{
    // A limit of 0 or 0.5 makes the store unusable, while 1 and -1 are both usable.
    return store != nullptr && !(store->getCapacityLimit() >= 0.0f && store->getCapacityLimit() < 1.0f);
}

SharedRef<SLUnit> storeUnit(std::int32_t unitId)
{
    return theSLUnitManager != nullptr ? theSLUnitManager->getUnit(unitId) : SharedRef<SLUnit>();
}

// Cuts each order by what the shortage still holds of its good and lowers the shortage by the same
// amount, so no cut is made twice. Earlier orders lose first: a shortage of 30 against orders of
// 20 and 50 removes the first and leaves the second at 40.
void giveUpShortage(CargoOrderList& list, CargoHold& shortage)
{
    for (auto order = list.begin(); order != list.end();)
    {
        // People are not kept in the cargo stores, so a shortage of goods never touches their
        // orders.
        if (order->isMen())
        {
            ++order;
            continue;
        }
        bool empty = false;
        if (order->isPieces())
        {
            const std::int32_t given =
                std::min(order->CargoQuantity, shortage.getCount(order->CargoType, order->CargoId));
            order->CargoQuantity -= given;
            shortage.takeCount(order->CargoType, order->CargoId, given);
            empty = order->CargoQuantity <= 0;
        }
        else
        {
            const float given = std::min(order->CargoWeight, shortage.getAmount(order->CargoType, order->CargoId));
            order->CargoWeight -= given;
            shortage.take(order->CargoType, order->CargoId, given);
            empty = order->CargoWeight <= ORDER_LEFT_OVER;
        }
        order = empty ? list.erase(order) : std::next(order);
    }
}
}

// With 100 in the hold, 60 under orders and 30 queued at the docks, the result is 10. Orders count
// whatever their destination or status.
float SLBase::getStoredAmount(std::int32_t store, const std::string& kind, const std::string& name) const
{
    const CargoHold* hold = getCargoStore(store);
    if (!storeUsable(hold))
        return 0.0f;
    float amount = hold->getAmount(kind, name);
    for (const auto& [destination, list] : mCargoManager->getAllOrders())
        for (const CargoOrder& order : *list)
            if (order.CargoType == kind && order.CargoId == name)
                amount -= order.CargoWeight;
    if (mDocks != nullptr)
        amount -= mDocks->getQueuedStoreAmount(store, kind, name);
    return amount;
}

std::int32_t SLBase::getStoredCount(const std::string& kind, const std::string& name) const
{
    if (!storeUsable(mDryStore.get()))
        return 0;
    std::int32_t count = mDryStore->getCount(kind, name);
    for (const auto& [destination, list] : mCargoManager->getAllOrders())
        for (const CargoOrder& order : *list)
            if (order.CargoType == kind && order.CargoId == name)
                count -= order.CargoQuantity;
    if (mDocks != nullptr)
        count -= mDocks->getQueuedStoreCount(kind, name);
    return count;
}

// This is the plain stock: unlike getStoredAmount, it does not subtract orders or dock work. Oil
// is looked up in the liquid store and everything else in the dry one.
float SLBase::getResourceAmount(const std::string& name) const
{
    if (name == CargoOrder::OIL)
        return mLiquidStore->getAmount("Resources", name);
    return mDryStore->getAmount("Resources", name);
}

SLBase::SupplyResult SLBase::supplyUnit(SLUnit& unit)
{
    SupplyResult result;
    CargoHold* hold = unit.getCargoHold();
    if (storeUsable(mDryStore.get()) && hold != nullptr)
    {
        // Taken before anything moves and compared at the end. An exchange that leaves the free
        // capacity as it was is not reported as a change.
        const double freeBefore = hold->getCapacity();
        if (SLAmmoLoadout* rack = unit.getLoadout())
        {
            // The rack is emptied into the store first, so what it carried can be drawn again by
            // the load that follows.
            rack->unloadToStore(*hold, *mDryStore);
            rack->loadFromStore(*mDryStore, *hold);
        }
        // The transfer may move less than was asked, so the unit's count rises by what really
        // moved.
        const double moved = mDryStore->transfer(*hold, "Ammos", "Ammo", unit.getAmmoWeight() - unit.getAirGunsAmmo());
        unit.setAirGunsAmmo(unit.getAirGunsAmmo() + static_cast<float>(moved));
        result.holdChanged = std::fabs(hold->getCapacity() - freeBefore) > FREE_WEIGHT_CHANGE;
    }
    if (storeUsable(mLiquidStore.get()))
    {
        const double taken = mLiquidStore->take("Resources", CargoOrder::OIL, unit.getMaxFuel() - unit.getFuel());
        unit.setFuel(unit.getFuel() + static_cast<float>(taken));
        result.fuelTaken = taken > FUEL_TAKEN;
    }
    return result;
}

// Queues the work at the docks instead of moving goods at once as supplyUnit does.
void SLBase::supplyFormation(const SLFormation& formation)
{
    // Fuel is held back only when the level option is set and the oil stock is at or below that
    // level.
    const bool fuel =
        !(hasOptions(FUEL_LEVEL_OPT) && mLiquidStore->getAmount("Resources", CargoOrder::OIL) <= mFuelLevel);
    float ammoFraction = 0.0f;
    formation.getFAH(nullptr, &ammoFraction, nullptr);
    // A formation more than nine tenths full needs no ammunition, and a base whose unpromised
    // stock is below its reserve gives none.
    const bool ammo = !(ammoFraction > FULL_AMMO_FRACTION || getStoredAmount(0, "Ammos", "Ammo") < getAmmoReserve());
    if (mDocks == nullptr)
        return;
    for (std::int32_t unitId : formation.getAllUnits())
    {
        const SharedRef<SLUnit> unit = storeUnit(unitId);
        mDocks->supplyUnit(unit.get(), 0, true);
        if (ammo)
            mDocks->supplyUnit(unit.get(), 1, true);
        if (fuel)
            mDocks->supplyUnit(unit.get(), 2, true);
    }
}

// Adds up all promised goods, subtracts what the stores hold and treats the rest as shortage. With
// 80 under orders, 40 at the docks and 100 in store, the shortage is 20.
void SLBase::fitReservationsToStores()
{
    CargoHold shortage(CargoHold::TEMPORARY, -1.0f);
    for (const auto& [destination, list] : mCargoManager->getAllOrders())
        for (const CargoOrder& order : *list)
        {
            if (order.isMen())
                continue;
            if (order.isPieces())
                shortage.addCount(order.CargoType, order.CargoId, order.CargoQuantity);
            else
                shortage.add(order.CargoType, order.CargoId, order.CargoWeight);
        }
    if (mDocks != nullptr)
        mDocks->addLoadingJobs(shortage);
    shortage.takeAll(*mLiquidStore);
    shortage.takeAll(*mDryStore);
    for (const auto& [destination, list] : mCargoManager->getAllOrders())
        giveUpShortage(*list, shortage);
    // The docks come last and give up only what the cargo orders could not absorb.
    if (mDocks != nullptr)
        mDocks->fitLoadingJobs(shortage);
}

void SLBase::applyStorageLoss(float minutes)
{
    // 3000 minutes give a fraction of about 0.0139. One is added to the upgrade level in the
    // divisor, so level 0 takes the full loss and level 1 half of it.
    const float fraction = minutes * STORE_LOSS_PER_MINUTE;
    if (mBuilder->getBuildingCount("Tank") > 0)
        mLiquidStore->applyLoss(fraction / static_cast<float>(mBuilder->getUpgradeLevel("Tank") + 1), true);
    if (mBuilder->getBuildingCount("Store") > 0)
        mDryStore->applyLoss(fraction / static_cast<float>(mBuilder->getUpgradeLevel("Store") + 1), true);
    // The stores may now hold less than was promised, so the promises must be fitted again after
    // each loss.
    fitReservationsToStores();
}

void SLBase::updateAmmoNeeds()
{
    mAmmoNeeds->clear();
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mPlayerId) : nullptr;
    if (owner == nullptr)
        return;
    for (const SLFormation* formation : mRegFormations.getTargetsAs<SLFormation>())
    {
        // Amounts are summed over the formation before they become whole pieces, so the fraction
        // is cut once: two units wanting 1.5 each need 3 pieces, not 2.
        std::map<std::string, float> wanted;
        for (std::int32_t unitId : formation->getAllUnits())
            if (const SharedRef<SLUnit> unit = storeUnit(unitId))
                for (const auto& [name, amount] : unit->getAmmoTemplate())
                    wanted[name] += amount;
        for (const auto& [name, amount] : wanted)
        {
            if (!owner->getEconomist().isModificationAvailable("Ammos." + name + "." + name))
                continue;
            // "Ammo" is kept by weight and the other names by piece, and orderAmmoName later reads
            // the record the same way.
            if (name == "Ammo")
                mAmmoNeeds->add("Ammos", name, amount);
            else
                mAmmoNeeds->addCount("Ammos", name, static_cast<std::int32_t>(amount));
        }
    }
}

std::int32_t SLBase::orderMenDelivery(std::int32_t kindIndex, std::int32_t target, std::int32_t amount, SLBase& source)
{
    if (amount < 1 || kindIndex < 0 || kindIndex >= SLMen::KINDS)
        return 0;
    const std::int32_t here = mMen->getKindCount(kindIndex);
    // A source with fewer than 1000 men of the kind gives none away.
    if (here >= target || source.getMen().getKindCount(kindIndex) < MEN_SOURCE_MINIMUM)
        return 0;
    const std::string& kindName = SLMen::getKindName(kindIndex);
    // One order of a kind at a time, or repeated calls would pile up deliveries for the same gap.
    if (source.getCargoManager().countOrdersTo(mId, kindName) > 0)
        return 0;
    // An amount of 1500 with a target of 900 and 200 already here gives 700. The result is this
    // number even when it is below the minimum and no order is filed.
    const std::int32_t wanted = std::min({amount, target - here, MEN_ORDER_MAXIMUM});
    const std::int32_t minimum =
        getIntValue(SLLevelHost::get()->getConfigValue("StrategLevel.Misc.MenDelivery.Min" + kindName), 1);
    if (wanted >= minimum)
        source.getCargoManager().addOrder(
            CargoOrder(mId, source.getId(), CargoOrder::MEN, kindName, static_cast<float>(wanted), 0), true, -1.0f);
    return wanted;
}
