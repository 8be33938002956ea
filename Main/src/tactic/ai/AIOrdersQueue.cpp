/*
 * Runs a unit's orders from front to back: update starts the front order, updates it on each call
 * and, when it answers 0, removes it and goes on with the next at once. mFront mirrors the first
 * entry of mOrders, null when there is none, and mActivated tells whether that entry has had its
 * start event. Orders may change the queue from inside their own callbacks, so removeOrder goes by
 * address and searches the list again. Saving writes the orders under their index, and loading
 * rebuilds them by name through theAIOrdersFactory.
 */
#include "AIOrdersQueue.h"

#include "AICommand.h"
#include "AICommandsQueue.h"
#include "AIOrder.h"
#include "AIOrdersFactory.h"
#include "Log.h"
#include "StringUtils.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TreeValues.h"

#include "OgreExt/Exception.h"

#include <algorithm>

namespace
{
const char* const ORDERS_LOAD_ALL = "AIOrdersQueue::loadAll";

// Players outside 0 to 7 share the last entry.
bool isSelectedBy(const TLUnit& unit, int player)
{
    const std::size_t last = unit.SelectedByPlayer.size() - 1;
    const std::size_t index = player >= 0 && static_cast<std::size_t>(player) < last ? static_cast<std::size_t>(player)
                                                                                       : last;
    return unit.SelectedByPlayer[index];
}
}

AIOrdersQueue::AIOrdersQueue(TLUnit* unit) : mUnit(unit) {}

AIOrdersQueue::~AIOrdersQueue()
{
    clear(false);
}

// The order hears EVENT_ADDED before it enters the list, so getSize does not count it yet. Joining
// behind other orders leaves mFront and mActivated as they were, so the running order is not
// started again.
void AIOrdersQueue::addOrder(AIOrder* order, bool exclusive)
{
    order->setQueue(this);
    order->setExclusive(exclusive);
    order->onEvent(AIOrder::EVENT_ADDED);
    mOrders.emplace_back(order);
    refreshFront();
}

void AIOrdersQueue::setOrder(AIOrder* order, bool exclusive)
{
    if (!mOrders.empty() && mOrders.front()->isExclusive())
    {
        delete order;
        return;
    }
    // The front order's exclusivity was tested above, so clear need not look at it again.
    clear(false);
    addOrder(order, exclusive);
}

bool AIOrdersQueue::clear(bool respectExclusive)
{
    if (respectExclusive && !mOrders.empty() && mOrders.front()->isExclusive())
        return false;
    // Taken out first: an order told of its removal finds the queue empty,
    // never half-deleted.
    std::vector<std::unique_ptr<AIOrder>> orders;
    orders.swap(mOrders);
    refreshFront();
    mActivated = false;
    // The loop walks the local list, so an order that a removal handler adds to the queue stays
    // there. Each order is deleted before the next one is told.
    for (std::unique_ptr<AIOrder>& order : orders)
    {
        order->onEvent(AIOrder::EVENT_REMOVED);
        order.reset();
    }
    return true;
}

void AIOrdersQueue::update()
{
    while (mFront != nullptr)
    {
        AIOrder* order = mFront;
        if (!mActivated)
        {
            order->onEvent(AIOrder::EVENT_STARTED);
            mActivated = true;
        }
        traceUpdate();
        // Zero means finished. The order may have been deleted during its own update, so from here
        // on removeOrder first compares its address with the entries and uses it only when it is
        // still held.
        if (order->update() != 0)
            return;
        removeOrder(order);
    }
}

void AIOrdersQueue::removeOrder(AIOrder* order)
{
    const auto held = [order](const std::unique_ptr<AIOrder>& entry) { return entry.get() == order; };
    // An order that gave its unit new orders from its update has been
    // deleted with the old ones already.
    if (std::find_if(mOrders.begin(), mOrders.end(), held) != mOrders.end())
    {
        order->onEvent(AIOrder::EVENT_REMOVED);
        // Searched a second time because the removal handler may have changed the list, which
        // would leave the first iterator stale.
        const auto found = std::find_if(mOrders.begin(), mOrders.end(), held);
        if (found != mOrders.end())
            mOrders.erase(found);
        refreshFront();
    }
    // Reset even when the order was no longer held, so that the order now in front gets its start
    // event on the next pass of update.
    mActivated = false;
}

void AIOrdersQueue::refreshFront()
{
    mFront = mOrders.empty() ? nullptr : mOrders.front().get();
}

// Called just before the order's update, so the text names the command that is in front when the
// update begins.
void AIOrdersQueue::traceUpdate() const
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || mUnit == nullptr || !host->getDebugControlUnits()
        || !isSelectedBy(*mUnit, host->getMySidePlayerNum()))
        return;
    // One line id: each trace replaces the one before on the screen.
    host->showText("Now updating " + getDescription() + " Unit: " + mUnit->getName(), TRACE_LINE_ID);
}

std::string AIOrdersQueue::getDescription() const
{
    const AIOrder* order = getFront();
    const AICommand* command = order != nullptr ? order->getCommands().getFront() : nullptr;
    return command != nullptr ? order->getName() + "." + command->getName() : std::string();
}

void AIOrdersQueue::notifyPlayerControl()
{
    // Goes by index and reads the size anew each time, because a handler that adds an order may
    // move the vector's storage and break an iterator.
    for (std::size_t i = 0; i < mOrders.size(); ++i)
        mOrders[i]->onEvent(AIOrder::EVENT_PLAYER_CONTROL);
}

void AIOrdersQueue::checkOrders()
{
    for (std::size_t i = 0; i < mOrders.size();)
    {
        AIOrder* order = mOrders[i].get();
        if (order->onEvent(AIOrder::EVENT_CHECK) != AIOrder::ANSWER_DROP)
        {
            ++i;
            continue;
        }
        // After the erase the next order slides into index i, so i is not advanced: with three
        // orders and the second dropped, the old third is asked next at index 1. Only the loss of
        // the front order clears mActivated, as its successor has not been started, while dropping
        // a later one leaves the running order alone.
        const bool front = i == 0;
        order->onEvent(AIOrder::EVENT_REMOVED);
        mOrders.erase(mOrders.begin() + static_cast<std::ptrdiff_t>(i));
        refreshFront();
        if (front)
            mActivated = false;
    }
}

// Entries are named "0", "1" and so on in queue order. The name stored as OrderType is what
// loadAll hands to the factory, so an order's getName must match its registered kind name.
bool AIOrdersQueue::saveAll(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<BooleanAttribute>(node, "IsOrderActivated", mActivated);
    const ObjectAttributeRef orders = getChildObject(node, "Orders", true);
    if (!orders)
        return false;
    for (std::size_t i = 0; i < mOrders.size(); ++i)
    {
        const ObjectAttributeRef entry = getChildObject(orders, intToString(static_cast<std::int32_t>(i)), true);
        if (!entry)
            return false;
        writeChildValue<StringAttribute>(entry, "OrderType", mOrders[i]->getName());
        if (!mOrders[i]->save(entry))
            return false;
    }
    return true;
}

bool AIOrdersQueue::loadAll(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    // Restored so that a front order already started before the save is not sent EVENT_STARTED
    // again.
    mActivated = readChildValue<BooleanAttribute>(node, "IsOrderActivated", false, false, ORDERS_LOAD_ALL);
    const ObjectAttributeRef orders = getChildObject(node, "Orders", false);
    // A node without "Orders" loads as an empty queue and succeeds. The count takes in every
    // child, so children "0" and "2" give a count of 2 and the load fails at the missing "1".
    const std::size_t count = orders ? orders->childCount() : 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string index = intToString(static_cast<std::int32_t>(i));
        const ObjectAttributeRef entry = getChildObject(orders, index, false);
        if (!entry)
        {
            logError(ORDERS_LOAD_ALL, "the saved orders have no order '" + index + "'");
            return false;
        }
        const std::string kind = readChildValue<StringAttribute>(entry, "OrderType", std::string(), false,
                                                                 ORDERS_LOAD_ALL);
        AIOrder* order = theAIOrdersFactory != nullptr ? theAIOrdersFactory->createOrder(kind) : nullptr;
        if (order == nullptr)
            QM_THROW(7, "Can't create order \"" + kind + "\".", ORDERS_LOAD_ALL);
        order->setQueue(this);
        // The queue owns the order before it loads, so a failed load leaks nothing. EVENT_ADDED is
        // not sent here, unlike in addOrder.
        mOrders.emplace_back(order);
        refreshFront();
        if (!order->load(entry))
            return false;
    }
    return true;
}

// Goes through the orders from the front; the first one that fails ends the pass, and those behind
// it are not called.
bool AIOrdersQueue::postLoad()
{
    for (const std::unique_ptr<AIOrder>& order : mOrders)
        if (!order->postLoad())
            return false;
    return true;
}
