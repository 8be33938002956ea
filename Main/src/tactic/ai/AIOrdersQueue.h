#pragma once

#include "ObjectAttribute.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class AIOrder;
class TLUnit;

// The orders of one unit, run one after another: the front order is
// started once and updated once per logic step of the unit; an order that
// finishes makes room for the next in the same step.  Owns its orders;
// owned by its unit, which makes it with itself and destroys it with
// itself.  Main thread only.
class AIOrdersQueue
{
public:
    // The message line of the debug trace of queue updates.
    static constexpr int TRACE_LINE_ID = 119919;

    // Not owned; null in tests of the queue alone.
    explicit AIOrdersQueue(TLUnit* unit);
    AIOrdersQueue(const AIOrdersQueue&) = delete;
    AIOrdersQueue& operator=(const AIOrdersQueue&) = delete;
    // Every order left is told it is removed, then deleted.
    virtual ~AIOrdersQueue();

    // Takes ownership; the order learns its queue and exclusivity, then
    // that it is added.
    void addOrder(AIOrder* order, bool exclusive);
    // This order alone in place of all.  While the front order is exclusive
    // the queue stays as it is and the new order is deleted untold.
    void setOrder(AIOrder* order, bool exclusive);
    // Removes every order (each told, then deleted).  False, with nothing
    // changed, when `respectExclusive` and the front order is exclusive.
    bool clear(bool respectExclusive);
    void update();
    // "Order.Command" of the front order and its front command; empty when
    // either is missing.
    std::string getDescription() const;
    // The player steers the unit now: every order is told.
    void notifyPlayerControl();
    // Every order is asked whether it can go on; those that cannot go.
    void checkOrders();

    TLUnit* getUnit() const { return mUnit; }
    std::size_t getSize() const { return mOrders.size(); }
    // Null when empty.
    AIOrder* getFront() const { return mFront; }
    // The front order was started.
    bool isActivated() const { return mActivated; }

    virtual bool saveAll(const ObjectAttributeRef& node) const;
    // Into an empty queue.  False when an order fails to load (the orders
    // loaded so far stay, the failed one too) or an order index is
    // missing; a kind that is not registered throws the engine exception 7.
    virtual bool loadAll(const ObjectAttributeRef& node);
    virtual bool postLoad();

private:
    void removeOrder(AIOrder* order);
    // After every change of the list: the step reaches the front order
    // without the list's own storage.
    void refreshFront();
    void traceUpdate() const;

    TLUnit* mUnit;
    bool mActivated = false;
    std::vector<std::unique_ptr<AIOrder>> mOrders;
    AIOrder* mFront = nullptr;
};
