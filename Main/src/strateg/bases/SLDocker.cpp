/*
 * Loads ordered goods from a base's stores into the carriers of formations at its docks.
 * startLoading puts each carrier into mPQueue and ties the formation to its order list, and every
 * tenth minute each entry moves one step's weight or counts towards one piece. People go aboard at
 * once, outside the queue. An entry leaves when its hold is full or nothing more can be loaded,
 * and the last one to leave ends the formation's work. mFormationCounts holds the number of queued
 * carriers for each formation, so queue and count must change together.
 */
#include "SLDocker.h"

#include "SLBase.h"
#include "SLDockerHelpers.h"
#include "SLFormation.h"
#include "SLFuelManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <algorithm>
#include <cmath>

namespace
{
const std::uint32_t DOCKS_PERIOD = 10;
// A day's weight spread over the 144 steps of a day.
const float STEP_SHARE = 0.0069444445f;
const float HOLD_FULL = 0.0001f;

// -1 when the game parameters lack the type, so that no unit matches it.
std::int32_t carrierTypeNumber(const char* typeName)
{
    const ObjectAttributeRef types = getChildObject(SLLevelHost::get()->getGameParams(), "UnitsType", false);
    return getChildObject(types, typeName, false) ? getUnitsTypeNum(typeName) : -1;
}

// Oil goes into tankers. People and all other goods go into transports.
bool orderNeedsTankers(const CargoOrder& order)
{
    return !order.isMen() && order.isOil();
}
}

SLDocker::SLDocker(SLBase& base) : mBase(base) {}

// A rate of 1440 moves 10 in each step.
float SLDocker::getStepWeight() const
{
    return mRate * STEP_SHARE;
}

void SLDocker::update()
{
    if (theSLMainAI == nullptr || theSLMainAI->getUpdateCount() % DOCKS_PERIOD != 0 || mIsPause)
        return;
    stepQueue();
    stepDockOrders();
}

void SLDocker::stepQueue()
{
    // The index stays put when an entry is removed, because the next one slides into its place.
    for (std::size_t index = 0; index < mPQueue.size();)
    {
        // Only a damaged save could hold another work, and loading drops it.
        const bool working = mPQueue[index].Work == UnitOrder::LOADING && loading(mPQueue[index]);
        if (working)
        {
            ++index;
            continue;
        }
        // Copied before the erase, since the reference into the queue would no longer be valid for
        // onTransportDone.
        const UnitOrder ended = mPQueue[index];
        mPQueue.erase(mPQueue.begin() + static_cast<std::ptrdiff_t>(index));
        onTransportDone(ended);
    }
}

std::int32_t SLDocker::getFormationCount(std::int32_t formationId) const
{
    const auto found = mFormationCounts.find(formationId);
    return found != mFormationCounts.end() ? found->second : 0;
}

SLDocker::OrderListRef SLDocker::getFormationOrders(std::int32_t formationId) const
{
    const auto found = mFormationOrders.find(formationId);
    return found != mFormationOrders.end() ? found->second : OrderListRef();
}

void SLDocker::collectTransporters(const SLFormation& formation, std::vector<std::int32_t>& ids, bool wantTankers,
                                   bool wantTransports)
{
    if (theSLUnitManager == nullptr)
        return;
    const std::int32_t tanker = carrierTypeNumber("Tanker");
    const std::int32_t transport = carrierTypeNumber("Transport");
    for (std::int32_t unitId : formation.getUnitsId())
    {
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(unitId);
        if (!unit)
            continue;
        const std::int32_t type = unit->getUnitTypeNumber();
        if ((wantTankers && type == tanker) || (wantTransports && type == transport))
            ids.push_back(unitId);
    }
}

// False means that no carrier was queued and no order was marked as loading. People may still have
// gone aboard by then, as they are handled first.
bool SLDocker::startLoading(SLFormation& formation, const OrderListRef& orders)
{
    if (!orders)
        return false;
    bool tankers = false;
    bool transports = false;
    for (auto order = orders->begin(); order != orders->end();)
    {
        // The order is served and dropped at once, yet still asks for transports. A formation that
        // carries only people thus passes through the queue too, finds no order to load and gets
        // its end-of-loading task.
        if (order->isMen())
        {
            loadMen(*order, formation);
            order = orders->erase(order);
            transports = true;
            continue;
        }
        (order->isOil() ? tankers : transports) = true;
        ++order;
    }
    bool queuedTankers = false;
    bool queuedTransports = false;
    const std::int32_t queued = queueCarriers(formation, tankers, transports, false, queuedTankers, queuedTransports);
    if (queued == 0)
        return false;
    mFormationCounts[formation.getId()] += queued;
    mFormationOrders.emplace(formation.getId(), orders);
    // Only orders whose kind of carrier was queued are marked. An oil order stays as it was if the
    // formation has no tanker with a hold.
    for (CargoOrder& order : *orders)
        if (orderNeedsTankers(order) ? queuedTankers : queuedTransports)
            order.Status = CargoOrder::LOADING;
    return true;
}

// With onlyIdle set, units already at dock work are passed over, so a carrier is not queued twice
// when an order arrives during loading.
std::int32_t SLDocker::queueCarriers(SLFormation& formation, bool tankers, bool transports, bool onlyIdle,
                                     bool& queuedTankers, bool& queuedTransports)
{
    std::vector<std::int32_t> ids;
    collectTransporters(formation, ids, tankers, transports);
    std::int32_t queued = 0;
    for (std::int32_t unitId : ids)
    {
        const SharedRef<SLUnit> unit = findDockUnit(unitId);
        CargoHold* hold = unit ? unit->getCargoHold() : nullptr;
        if (hold == nullptr || (onlyIdle && isAtDockWork(*unit)))
            continue;
        mPQueue.push_back(UnitOrder{formation.getId(), unitId, UnitOrder::LOADING});
        // A fresh start clears any countdown left from an earlier piece.
        if (!onlyIdle)
            hold->setDockerDalay(NO_PIECE_UNDER_WAY);
        unit->setStatus(STATUS_LOADING);
        (hold->getType() == CargoHold::LIQUID ? queuedTankers : queuedTransports) = true;
        ++queued;
    }
    return queued;
}

void SLDocker::onOrderAdded(const CargoOrder& order)
{
    // The loop runs over a copy of the map, so a change to the map cannot disturb it. The lists
    // are shared, so an erase below still reaches the live list.
    const std::map<std::int32_t, OrderListRef> loadingNow = mFormationOrders;
    for (const auto& [formationId, list] : loadingNow)
    {
        SLFormation* formation = SLFormation::find(formationId);
        // The first order's destination stands for the whole list, so only formations bound for
        // the new order's base take it on.
        if (formation == nullptr || !list || list->empty() || list->front().DestBaseId != order.DestBaseId)
            continue;
        if (order.isMen())
        {
            loadMen(order, *formation);
            // Left in the list, the people would be carried a second time.
            const auto filed = std::find_if(list->begin(), list->end(), [&order](const CargoOrder& held) {
                return held.sameGood(order) && held.Status == CargoOrder::WAITING;
            });
            if (filed != list->end())
                list->erase(filed);
        }
        bool queuedTankers = false;
        bool queuedTransports = false;
        // Carriers that had already finished can be queued again for the new order, and the count
        // must grow with them or the formation would end its work too early.
        mFormationCounts[formationId] +=
            queueCarriers(*formation, orderNeedsTankers(order), !orderNeedsTankers(order), true, queuedTankers,
                          queuedTransports);
    }
}

// Does one step for one carrier. False takes the entry off the queue.
bool SLDocker::loading(UnitOrder& entry)
{
    const SharedRef<SLUnit> unit = findDockUnit(entry.Unit);
    CargoHold* hold = unit ? unit->getCargoHold() : nullptr;
    CargoHold* store = hold != nullptr ? dockStoreFor(mBase, *hold) : nullptr;
    if (store == nullptr)
        return false;
    const OrderListRef list = getFormationOrders(entry.Formation);
    if (!list)
    {
        SLLevelHost::get()->logMessage("SL_WARNING: SLDocker::loading(UnitOrder* order), no cargoOrders !!!");
        return false;
    }
    // The first order in the list that fits the hold is served, so list order decides priority.
    const auto order = std::find_if(list->begin(), list->end(),
                                    [hold](const CargoOrder& held) { return orderFitsHold(held, *hold); });
    if (order == list->end())
        return false;
    if (!loadOrderStep(*hold, *store, *order))
        return false;
    if (order->CargoWeight <= 0.0f || (order->isPieces() && order->CargoQuantity <= 0))
        order->Status = CargoOrder::DONE;
    // While there is room the carrier stays queued, even if this order is done. The next step then
    // looks for another order and ends the entry if none fits.
    if (freeWeight(*hold) > HOLD_FULL)
        return true;
    // The hold is full but goods remain, so the order waits for another carrier.
    if (order->Status != CargoOrder::DONE)
        order->Status = CargoOrder::WAITING;
    return false;
}

// False, with the order waiting again, when the hold or the store can no
// longer serve it.
bool SLDocker::loadOrderStep(CargoHold& hold, CargoHold& store, CargoOrder& order)
{
    const float step = getStepWeight();
    if (order.isPieces())
    {
        // Weight and quantity fall together, which keeps the ratio: 12 over 4 pieces is 3 each,
        // and after one piece 9 over 3 is still 3.
        const float oneWeight = order.CargoWeight / static_cast<float>(order.CargoQuantity);
        if (oneWeight > freeWeight(hold))
        {
            order.Status = CargoOrder::WAITING;
            return false;
        }
        // A piece goes over whole once its countdown ends. Until then the step moves nothing but
        // the carrier keeps its place.
        if (!countDownPiece(hold, oneWeight, step))
            return true;
        // Nothing moved means that the store could not supply the piece or the hold could not take
        // it.
        if (store.transferCount(hold, order.CargoType, order.CargoId, 1) == 0)
        {
            order.Status = CargoOrder::WAITING;
            return false;
        }
        order.CargoWeight -= oneWeight;
        order.CargoQuantity -= 1;
        // Clears what rounding may have left of the weight after the last piece.
        if (order.CargoQuantity <= 0)
            order.CargoWeight = 0.0f;
        return true;
    }
    const double moved =
        store.transfer(hold, order.CargoType, order.CargoId, std::min(step, order.CargoWeight));
    if (moved <= 0.0)
    {
        order.Status = CargoOrder::WAITING;
        return false;
    }
    order.CargoWeight -= static_cast<float>(moved);
    return true;
}

void SLDocker::onTransportDone(const UnitOrder& entry)
{
    if (const SharedRef<SLUnit> unit = findDockUnit(entry.Unit))
        unit->setStatus(STATUS_NONE);
    const auto count = mFormationCounts.find(entry.Formation);
    // Only the formation's last carrier goes further: with three queued, the first two endings
    // just lower the count.
    if (count == mFormationCounts.end() || --count->second > 0)
        return;
    // The records go before the formation is looked up, so they are cleared even if it no longer
    // exists.
    mFormationCounts.erase(count);
    mFormationOrders.erase(entry.Formation);
    SLFormation* formation = SLFormation::find(entry.Formation);
    if (formation == nullptr)
    {
        SLLevelHost::get()->logMessage("SL_WARNING: SLDocker::onTransportDone () invalid transporter!");
        return;
    }
    // The last entry alone decides: if it was cancelled, the formation gets no end-of-loading
    // task, even if the others finished loading.
    if (entry.Work == UnitOrder::LOADING)
        formation->setTask(FT_END_LOADING);
    else
    {
        formation->setTask(FT_NONE);
        formation->setRole(0);
    }
    formation->getFuelManager().updateSupplies();
}

void SLDocker::cancelUnit(std::int32_t unitId)
{
    for (std::size_t index = 0; index < mPQueue.size();)
    {
        if (mPQueue[index].Unit != unitId)
        {
            ++index;
            continue;
        }
        // Marked before the copy is made, so that onTransportDone sees a cancellation and not a
        // finished load.
        mPQueue[index].Work = UnitOrder::CANCELLED;
        const UnitOrder ended = mPQueue[index];
        mPQueue.erase(mPQueue.begin() + static_cast<std::ptrdiff_t>(index));
        onTransportDone(ended);
    }
}

void SLDocker::removeFormation(SLFormation& formation)
{
    for (std::int32_t unitId : formation.getAllUnits())
    {
        const SharedRef<SLUnit> unit = findDockUnit(unitId);
        if (unit && isAtDockWork(*unit))
            cancelUnit(unitId);
    }
    // Cancelling clears these only when the count runs out, so they are erased here in either
    // case.
    mFormationCounts.erase(formation.getId());
    mFormationOrders.erase(formation.getId());
    // The range test relies on the order of the task values: whatever lies between the two ends
    // counts as dock work.
    if (formation.getTask() >= FT_LOADING && formation.getTask() <= FT_END_UNLOADING)
    {
        formation.setTask(FT_NONE);
        formation.setRole(0);
    }
    formation.getFuelManager().updateSupplies();
}

void SLDocker::loadMen(const CargoOrder& order, SLFormation& formation)
{
    // For people, CargoWeight is a head count. It is capped by the free places in the formation.
    const std::int32_t wanted =
        std::min(formation.getFreeMenCapacity(), static_cast<std::int32_t>(order.CargoWeight));
    if (wanted <= 0)
        return;
    SLMen pool;
    // The people leave the base before they are offered places: if 100 are taken and 80 get
    // aboard, 20 go back.
    pool.transfer(mBase.getMen(), SLMen::getKindIndex(order.CargoId), wanted);
    SLMen aboard;
    formation.exchangeMen(pool, "add", aboard);
    // Whoever found no place aboard stays on the base.
    pool.remove(aboard);
    mBase.getMen().add(pool);
}

void SLDocker::setPause(bool paused)
{
    mIsPause = paused;
    // The queue stands still during a pause while units can vanish, so their entries are cleared
    // before work resumes.
    if (!paused)
        dropVanishedWork();
}

void SLDocker::dropVanishedWork()
{
    for (auto entry = mPQueue.begin(); entry != mPQueue.end();)
    {
        if (findDockUnit(entry->Unit))
        {
            ++entry;
            continue;
        }
        // The count is lowered directly and not through onTransportDone, so clearing an entry
        // gives the formation no new task.
        const auto count = mFormationCounts.find(entry->Formation);
        if (count != mFormationCounts.end())
            --count->second;
        entry = mPQueue.erase(entry);
    }
    mDOrders.erase(std::remove_if(mDOrders.begin(), mDOrders.end(),
                                  [](const DockOrder& order) { return !findDockUnit(order.Unit); }),
                   mDOrders.end());
    // Formations that no longer exist lose their count and order list. erase returns the next
    // element, so the loop must not step again.
    for (auto count = mFormationCounts.begin(); count != mFormationCounts.end();)
        count = SLFormation::find(count->first) != nullptr ? std::next(count) : mFormationCounts.erase(count);
    for (auto orders = mFormationOrders.begin(); orders != mFormationOrders.end();)
        orders = SLFormation::find(orders->first) != nullptr ? std::next(orders) : mFormationOrders.erase(orders);
}
