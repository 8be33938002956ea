/*
 * Keeps the transport orders leaving one base in a list per destination and decides whether a new
 * order is cut, merged, filed or dropped. A request passes through the stock limit, then the
 * merge, then the check for room, and only a filed order with room leads on to the docks or to a
 * search for a transporter. Filing also records this base at the destination's manager, which
 * later uses that set to ask its sources what is still queued for it. Removing orders and
 * releasing transporters go together, so that a group does not outlive the work it was sent for.
 */
#include "CargoManager.h"

#include "CargoDocks.h"
#include "CargoHold.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <algorithm>

namespace
{
// Bulk stock below this weight counts as nothing to send.
const float SMALLEST_BULK_ORDER = 0.1f;
const double NO_ROOM_LEFT = 0.0001;

SLBase* cargoBase(std::int32_t baseId)
{
    return theSLBaseManager != nullptr ? theSLBaseManager->getBase(baseId) : nullptr;
}
}

CargoManager* findCargoManager(std::int32_t baseId)
{
    SLBase* base = cargoBase(baseId);
    return base != nullptr ? &base->getCargoManager() : nullptr;
}

CargoManager::CargoManager(SLBase& base) : mBase(base) {}

CargoManager::~CargoManager()
{
    for (auto& [destination, group] : mTransporters)
        group->unlinkAll();
    mTransportersWithOrders.unlinkAll();
}

CargoDocks* CargoManager::docks() const
{
    return mBase.getDocks();
}

// Cuts `order` in place and returns false when it should be dropped. Men pass uncut, and pieces
// ignore `minimumWeight`. For bulk the minimum is tested after the cut: with 30 in store, an order
// for 50 becomes 30, and a strict minimum of 40 then rejects it.
bool CargoManager::limitToStock(CargoOrder& order, bool strict, float minimumWeight) const
{
    if (order.isMen())
        return true;
    if (order.isPieces())
    {
        const std::int32_t stored = mBase.getStoredCount(order.CargoType, order.CargoId);
        if (stored <= 0)
            return false;
        order.CargoQuantity = std::min(order.CargoQuantity, stored);
        return true;
    }
    const float stored = mBase.getStoredAmount(order.isOil() ? CargoHold::LIQUID : CargoHold::DRY, order.CargoType,
                                               order.CargoId);
    if (stored < SMALLEST_BULK_ORDER)
        return false;
    order.CargoWeight = std::min(order.CargoWeight, stored);
    return !(strict && order.CargoWeight < minimumWeight);
}

// Adds to a filed order of the same good, whatever its status short of DONE; 25 joining a filed 40
// gives one order of 65. Both quantities are summed, so bulk and pieces need no separate case.
bool CargoManager::mergeOrder(const CargoOrder& order)
{
    const auto found = mOrders.find(order.DestBaseId);
    if (found == mOrders.end())
        return false;
    // A finished order is erased at the next step: whatever joined it then
    // would be lost with it.
    for (CargoOrder& filed : *found->second)
        if (filed.sameGood(order) && filed.Status != CargoOrder::DONE)
        {
            filed.CargoWeight += order.CargoWeight;
            filed.CargoQuantity += order.CargoQuantity;
            return true;
        }
    return false;
}

CargoManager::OrderListRef& CargoManager::listFor(std::int32_t destinationId)
{
    // The index creates a null entry for a new destination, which is filled at once. Lookups that
    // must not create an entry go through getOrders.
    OrderListRef& list = mOrders[destinationId];
    if (!list)
        list = OrderListRef(new CargoOrderList());
    return list;
}

void CargoManager::fileOrder(const CargoOrder& order)
{
    OrderListRef& list = listFor(order.DestBaseId);
    list->push_back(order);
    // The destination learns its source here; getAmountInTransports at that base walks this set to
    // find the queued goods.
    if (CargoManager* destination = findCargoManager(order.DestBaseId))
        destination->mSrcBases.insert(order.SrcBaseId);
}

void CargoManager::addOrder(const CargoOrder& given, bool strict, float minimumWeight)
{
    // The limit changes the order, so it works on a copy and the caller's order stays as given.
    CargoOrder order = given;
    if (!limitToStock(order, strict, minimumWeight) || mergeOrder(order))
        return;
    if (order.isMen() || isDeliverable(order))
    {
        // Filed before a transporter is sought, because assignTransporter is handed the
        // destination's list and must find the order in it.
        fileOrder(order);
        const TrackedObject* group = getTransporters(order.DestBaseId);
        // A group already serving this destination takes the new order through the docks; a new
        // formation is sought only when there is none.
        if (group != nullptr && !group->empty())
        {
            if (CargoDocks* dock = docks())
                dock->onOrderAdded(order);
        }
        else
            assignTransporter(order.SrcBaseId, order.DestBaseId, mOrders[order.DestBaseId]);
        return;
    }
    if (strict)
        return;
    // Without `strict` the order is kept but marked, and no transporter is sought for it here.
    order.Status = CargoOrder::NO_ROOM;
    fileOrder(order);
}

bool CargoManager::isDeliverable(const CargoOrder& order) const
{
    const SLBase* destination = cargoBase(order.DestBaseId);
    if (destination == nullptr)
        return false;
    // For men, CargoWeight is compared as a head count with the free places.
    if (order.isMen())
        return static_cast<float>(destination->getFreePeopleCapacity()) >= order.CargoWeight;
    const std::int32_t kind = order.isOil() ? CargoHold::LIQUID : CargoHold::DRY;
    const CargoHold* store = destination->getCargoStore(kind);
    if (store == nullptr)
        return false;
    // A metropoly takes dry "Resources" however full its store is.
    if (destination->isMetropoly() && kind == CargoHold::DRY && order.CargoType == "Resources")
        return true;
    // A store without limit shows no free weight, yet has room for anything.
    if (store->getCapacityLimit() < 0.0f)
        return true;
    // The whole order must fit: with 50 free, an order of 60 is refused rather than split. A
    // practically full store refuses even an order of no weight.
    return !(store->getCapacity() <= NO_ROOM_LEFT || store->getCapacity() < order.CargoWeight);
}

void CargoManager::removeOrder(const CargoOrder& order)
{
    const auto found = mOrders.find(order.DestBaseId);
    if (found == mOrders.end())
        return;
    CargoOrderList& list = *found->second;
    const auto filed =
        std::find_if(list.begin(), list.end(), [&order](const CargoOrder& held) { return held.sameGood(order); });
    if (filed == list.end())
        return;
    // The last order takes the transporters with it. The emptied list stays in the map, so
    // getOrders can return a list with nothing in it.
    if (list.size() == 1)
        releaseTransporters(order.DestBaseId);
    list.erase(filed);
}

void CargoManager::removeOrdersTo(std::int32_t destinationId)
{
    if (mOrders.erase(destinationId) != 0)
        releaseTransporters(destinationId);
}

void CargoManager::onOwnerChanged()
{
    mOrders.clear();
    releaseAllTransporters();
    if (theSLBaseManager == nullptr)
        return;
    // This must run while the base still has its old owner, since that owner's id picks the bases
    // that drop their orders to here. The loop also meets this base itself, whose orders are
    // already cleared.
    for (const auto& [id, base] : theSLBaseManager->getBases())
        if (base->getPlayerId() == mBase.getPlayerId())
            base->getCargoManager().removeOrdersTo(mBase.getId());
}

// Counts orders, not goods, and includes finished ones, unlike getQueuedTo.
std::int32_t CargoManager::countOrdersTo(std::int32_t destinationId, const std::string& cargoId) const
{
    const OrderListRef list = getOrders(destinationId);
    if (!list)
        return 0;
    return static_cast<std::int32_t>(std::count_if(
        list->begin(), list->end(), [&cargoId](const CargoOrder& order) { return order.CargoId == cargoId; }));
}

CargoManager::OrderListRef CargoManager::getOrders(std::int32_t destinationId) const
{
    const auto found = mOrders.find(destinationId);
    return found != mOrders.end() ? found->second : OrderListRef();
}

void CargoManager::getQueuedTo(std::int32_t destinationId, const std::string& cargoId, float& amount,
                               std::int32_t& count) const
{
    amount = 0.0f;
    count = 0;
    const OrderListRef list = getOrders(destinationId);
    if (!list)
        return;
    for (const CargoOrder& order : *list)
    {
        if (order.Status == CargoOrder::DONE || order.CargoId != cargoId)
            continue;
        if (order.isPieces())
            count += order.CargoQuantity;
        else
            amount += order.CargoWeight;
    }
}

void CargoManager::getAmountInTransports(const std::string& cargoType, const std::string& cargoId, float& amount,
                                         std::int32_t& count) const
{
    amount = 0.0f;
    count = 0;
    // Oil is looked for only in tankers and other goods only in transports that are not tankers.
    const bool oil = cargoId == CargoOrder::OIL;
    for (const SLFormation* formation : mTransportersWithOrders.getTargetsAs<SLFormation>())
        for (std::int32_t unitId : formation->getAllUnits())
        {
            const SharedRef<SLUnit> unit =
                theSLUnitManager != nullptr ? theSLUnitManager->getUnit(unitId) : SharedRef<SLUnit>();
            if (!unit || !(unit->isTanker() || unit->isTransport()) || unit->isTanker() != oil)
                continue;
            const CargoRecord* record =
                unit->getCargoHold() != nullptr ? unit->getCargoHold()->find(cargoType, cargoId) : nullptr;
            // The record's own form decides which total grows, so pieces never enter the weight.
            if (record != nullptr && record->mIsInt)
                count += record->mAmount;
            else if (record != nullptr)
                amount += record->mWeight;
        }
    for (std::int32_t sourceId : mSrcBases)
        if (const CargoManager* source = findCargoManager(sourceId))
        {
            // getQueuedTo zeroes its outputs first, so each source needs its own pair; passing the
            // running totals would wipe what was counted so far. A source with nothing left for
            // this base adds 0.
            float queuedAmount = 0.0f;
            std::int32_t queuedCount = 0;
            source->getQueuedTo(mBase.getId(), cargoId, queuedAmount, queuedCount);
            amount += queuedAmount;
            count += queuedCount;
        }
}

bool CargoManager::hasOrderWithIcon(std::int32_t destinationId, const std::string& icon) const
{
    const OrderListRef list = getOrders(destinationId);
    if (!list)
        return false;
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    for (const CargoOrder& order : *list)
    {
        if (!order.isPieces())
            continue;
        const ObjectAttributeRef good = getChildObject(getChildObject(params, order.CargoType, false), order.CargoId, false);
        // The child is tested first so that a good without an "Icon" cannot match through the
        // default string.
        if (good && good->getChild("Icon") && getStringAttribute(good, "Icon", std::string()) == icon)
            return true;
    }
    return false;
}
