#pragma once

#include "ObjectAttribute.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A player's production queue: orders for a quantity of one product each,
// served front first.  Owned by the player's economist.  Here the queue
// records and counts the orders; spending on them and delivering what they
// produce belong to the economy's production step.  Main thread only.
class SLProduction
{
public:
    SLProduction();
    SLProduction(const SLProduction&) = delete;
    SLProduction& operator=(const SLProduction&) = delete;

    // A copy, named after the product, of the configuration's order template
    // "StrategLevel.ProductionOrdersTemplates." + kind; changing the copy
    // leaves the configuration alone.  An empty order of that name (logged)
    // when the configuration has no such template.
    static ObjectAttributeRef makeOrderTemplate(const std::string& kind, const std::string& productName);

    // Queued at the share of the queue its "Priority" (0 to 100) names:
    // 0 first, 100 last.  A null node is ignored.
    void addOrder(const ObjectAttributeRef& node);
    // Orders whose node is named exactly `productName`.
    std::int32_t countOrders(const std::string& productName) const;
    std::size_t getOrderCount() const { return mOrders.size(); }
    // Null for an index out of range.
    ObjectAttributeRef getOrder(std::size_t index) const;

private:
    std::vector<ObjectAttributeRef> mOrders;
};
