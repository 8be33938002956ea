#pragma once

#include "ObjectAttribute.h"
#include "SLEconomicResources.h"

#include <cstdint>
#include <string>

// One entry of a player's production queue: a quantity of one product, its
// cost in money and raw materials, what has been spent on it and what each
// production step of 180 minutes draws at full rate.  The order keeps its
// own copy of the order node (named after the product), whose "MinTime",
// "TotalCost", "Progress", "Resources" and "Quantity" it was priced from.
// Owned by the queue; main thread only.
class SLProductionOrder
{
public:
    static constexpr double STEP_MINUTES = 180.0;
    static constexpr float STEPS_PER_DAY = 8.0f;

    // Without a node the order is empty until `load` fills it.
    explicit SLProductionOrder(const ObjectAttributeRef& node = ObjectAttributeRef());
    virtual ~SLProductionOrder() = default;
    SLProductionOrder(const SLProductionOrder&) = delete;
    SLProductionOrder& operator=(const SLProductionOrder&) = delete;

    // What makes a node unfit to be produced (a count, cost or time not above
    // 0, a number that is no finite number, a malformed "Resources" list or a
    // resource outside the four): the fault in words, empty for a sound node.
    // The step divides by these, so an unfit order must never be queued.
    static std::string findNodeFault(const ObjectAttributeRef& node);
    // The same for the order's own amounts (a loaded order, or a price so
    // large that its share per step overflows).
    std::string findAmountsFault() const;

    // Draws this step's share from `stock` (at most what it holds, never
    // below nothing); true once everything is paid.  A paused order draws
    // nothing and reports false.
    bool advance(double elapsedMinutes, SLEconomicResources& stock);
    // Units whose cost the spending covers and that were not reported yet;
    // never more than the order still owes.
    std::int32_t takeProducedUnits();
    // Days left at full rate.
    float getDaysLeft() const;

    const ObjectAttributeRef& getNode() const { return mNode; }
    std::string getProductName() const;
    std::int32_t getQuantity() const;
    const SLEconomicResources& getCost() const { return mCost; }
    const SLEconomicResources& getExpenses() const { return mExpenses; }
    const SLEconomicResources& getDailyExpenses() const { return mDailyExpenses; }

    // The order's section: its six fields, "Order" holding a copy of the
    // node, and "Cost", "Expenses", "DailyExpenses".
    bool save(const ObjectAttributeRef& section) const;
    // True only when the node and the three resource sets were read.
    bool load(const ObjectAttributeRef& section);

    // A detached deep copy of a tree, optionally renamed.
    static AttributeRef copyTree(const AttributeRef& tree, const std::string* name = nullptr);

    bool isWaiting = true;
    float totalCost = 0.0f;
    float totalExpenses = 0.0f;
    std::int32_t produced = 0;
    bool paused = false;
    bool importand = false;

private:
    void computeAmounts();
    void writeFields(const ObjectAttributeRef& section) const;
    void readFields(const ObjectAttributeRef& section);

    ObjectAttributeRef mNode;
    SLEconomicResources mCost;
    SLEconomicResources mExpenses;
    SLEconomicResources mDailyExpenses;
};
