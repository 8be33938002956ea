#pragma once

#include "ObjectAttribute.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SLEconomicResources;
class SLEconomist;
class SLProductionOrder;

// A player's production queue: orders for a quantity of one product each,
// served front first, and the units of each product made so far in the game
// (the more made, the cheaper the next).  Every 180 strategic minutes the
// step funds the orders from the owner's stock, head first, and reports the
// units paid for to the owner.  Owned by the player's economist.  Main
// thread only.
class SLProduction
{
public:
    using ProducedCounts = std::map<std::string, std::int32_t>;

    explicit SLProduction(SLEconomist& owner);
    ~SLProduction();
    SLProduction(const SLProduction&) = delete;
    SLProduction& operator=(const SLProduction&) = delete;

    // A copy, named after the product, of the configuration's order template
    // "StrategLevel.ProductionOrdersTemplates." + kind; changing the copy
    // leaves the configuration alone.  An empty order of that name (logged)
    // when the configuration has no such template.
    static ObjectAttributeRef makeOrderTemplate(const std::string& kind, const std::string& productName);

    // Queued at the share of the queue its "Priority" names (0 first, 100
    // last; a priority outside is taken as the nearer end).  An order the
    // step could not fund (see SLProductionOrder::findNodeFault) is refused
    // with an error naming the product: false, the queue unchanged.
    bool addOrder(const ObjectAttributeRef& node);
    // False, nothing changed, for an index outside the queue.  Nothing spent
    // on a removed order comes back.
    bool removeOrder(std::int32_t index);
    // Takes the order out at `from` and puts it in at `to` of the shortened
    // queue; false, nothing changed, unless both are inside the queue.
    bool moveOrder(std::int32_t from, std::int32_t to);
    void clearOrders();
    // Orders whose product is named exactly `productName`.
    std::int32_t countOrders(const std::string& productName) const;
    std::size_t getOrderCount() const { return mOrders.size(); }
    // Null for an index out of range.
    SLProductionOrder* getOrder(std::int64_t index) const;

    std::int32_t getProducedQuantity(const std::string& productName) const;
    void addProducedQuantity(const std::string& productName, std::int32_t count);
    const ProducedCounts& getProducedQuantities() const { return mProducedQuantity; }

    // The production step at `gameMinutes`, the calendar's elapsed game
    // minutes: each order draws its share of the time since the last step.
    void update(double gameMinutes);
    // The calendar's minutes at the end of the last step; not a number when
    // a load could not tell (the next step then counts one normal step).
    double getLastUpdate() const { return mLastUpdate; }
    void setLastUpdate(double gameMinutes) { mLastUpdate = gameMinutes; }

    // The object "Production" under the economist's section.
    bool save(const ObjectAttributeRef& section) const;
    // False, nothing changed, without "Production".  Otherwise the queue and
    // the counts are replaced by the saved ones; an order that cannot be
    // funded or delivered is dropped with a warning naming it.
    bool load(const ObjectAttributeRef& section);

private:
    void bookSpending(const std::string& product, const SLEconomicResources& drawn) const;
    void reportProduced(std::size_t index, bool finished);
    std::string findLoadedOrderFault(const SLProductionOrder& order, bool complete) const;
    void loadProducedCounts(const ObjectAttributeRef& production);

    SLEconomist& mOwner;
    std::vector<std::unique_ptr<SLProductionOrder>> mOrders;
    double mLastUpdate = 0.0;
    ProducedCounts mProducedQuantity;
};
