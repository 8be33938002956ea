/*
 * Prices one order and tracks how far it is paid. The constructor turns the node's cost, time and
 * progress into a full cost, a share per step and the amount already spent. Each step, advance
 * moves resources from the stock into the spending, and takeProducedUnits turns the covered part
 * into whole units. The two fault checks guard the divisions and ranges this arithmetic relies on,
 * so they must pass before an order is stepped. save stores the amounts next to a copy of the
 * node, and load reads them back without pricing the order anew.
 */
#include "SLProductionOrder.h"

#include "QMCC.h"
#include "SLHelpers.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
const char* const ORDER_LOAD = "SLProductionOrder::load";
// These names are paired by index with the arrays of sets in findAmountsFault, save and load, so
// the order must stay cost, expenses, daily expenses. They are also the keys in the save.
const char* const RESOURCE_SETS[] = {"Cost", "Expenses", "DailyExpenses"};
// Totals are float sums of four amounts; a loaded total further off than
// this share of its sum was not written by the game.
const float TOTAL_TOLERANCE = 1e-4f;

bool isPositive(float value)
{
    // False for infinities and for a value that is not a number, besides zero and below.
    return std::isfinite(value) && value > 0.0f;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string findResourceListFault(const std::string& text)
{
    const std::vector<std::string> parts = splitList(text);
    if (parts.size() % 2 != 0)
        return "\"Resources\" " + quoted(text) + " is no list of names and amounts";
    // A default set serves as the list of resource names an order may use.
    const SLEconomicResources known;
    for (std::size_t k = 0; k < parts.size(); k += 2)
    {
        if (!known.hasResource(parts[k]))
            return "\"Resources\" names the unknown resource " + quoted(parts[k]);
        const double amount = parseFloat(parts[k + 1]);
        // The amount is read as a double and held against the float limit, because computeAmounts
        // narrows it to float. Zero is allowed.
        if (!std::isfinite(amount) || amount < 0.0 || amount > std::numeric_limits<float>::max())
            return "\"Resources\" gives " + quoted(parts[k]) + " the amount " + quoted(parts[k + 1]);
    }
    return std::string();
}

std::string findSetFault(const char* name, const SLEconomicResources& set)
{
    const SLEconomicResources known;
    // With the count equal, a foreign name would also mean that one of the four is missing, so the
    // size test and the name test work together.
    if (set.getAmounts().size() != known.getAmounts().size())
        return quoted(name) + " holds other resources than the four";
    for (const auto& [resource, amount] : set.getAmounts())
        if (!known.hasResource(resource) || !std::isfinite(amount))
            return quoted(name) + " holds " + quoted(resource) + " " + formatFloat(amount);
    return std::string();
}

float sumOf(const SLEconomicResources& set)
{
    float sum = 0.0f;
    for (const auto& entry : set.getAmounts())
        sum += entry.second;
    return sum;
}
}

SLProductionOrder::SLProductionOrder(const ObjectAttributeRef& node) : mNode(node)
{
    // An order built without a node keeps all totals at 0, which findAmountsFault refuses until
    // load has filled it.
    if (mNode)
        computeAmounts();
}

AttributeRef SLProductionOrder::copyTree(const AttributeRef& tree, const std::string* name)
{
    const AttributeRef copy = shareAttribute(tree, name, true);
    detachTree(copy);
    return copy;
}

std::string SLProductionOrder::findNodeFault(const ObjectAttributeRef& node)
{
    if (!node)
        return "there is no order";
    if (getIntAttribute(node, "Quantity", 0) <= 0)
        return "\"Quantity\" is not above 0";
    // Both are divisors later: "MinTime" in the rate per step, the cost in the price of a unit and
    // the days left. A missing value reads as 0 and fails here.
    for (const char* key : {"TotalCost", "MinTime"})
        if (!isPositive(getFloatAttribute(node, key, 0.0f)))
            return quoted(key) + " is not a number above 0";
    // These two may be missing, as they then read as 0.
    for (const char* key : {"Progress", "Priority"})
        if (!std::isfinite(getFloatAttribute(node, key, 0.0f)))
            return quoted(key) + " is no number";
    return findResourceListFault(getStringAttribute(node, "Resources", std::string()));
}

void SLProductionOrder::computeAmounts()
{
    // A "MinTime" of 5 days makes 40 steps and a rate of 0.025, so 1000 Money is drawn at 25 per
    // step. mDailyExpenses thus holds amounts per step of 180 minutes, not per day.
    const float steps = getFloatAttribute(mNode, "MinTime", 0.0f) * STEPS_PER_DAY;
    const float rate = 1.0f / steps;
    const float money = getFloatAttribute(mNode, "TotalCost", 0.0f);
    mCost.getResource("Money") = money;
    mDailyExpenses.getResource("Money") = rate * money;
    const std::vector<std::string> parts = splitList(getStringAttribute(mNode, "Resources", std::string()));
    for (std::size_t k = 0; k + 1 < parts.size(); k += 2)
    {
        if (!mCost.hasResource(parts[k]))
            continue;
        const float amount = static_cast<float>(parseFloat(parts[k + 1]));
        // Assigned, not added: a resource listed twice keeps its last amount.
        mCost.getResource(parts[k]) = amount;
        mDailyExpenses.getResource(parts[k]) = rate * amount;
    }
    const float progress = getFloatAttribute(mNode, "Progress", 0.0f);
    // The totals grow from their initial 0, so this may run only once per order; the constructor
    // is its one caller. The node's "TotalCost" is Money alone, while totalCost sums all four:
    // 1000 Money and 200 of a material give 1200. With "Progress" 0.25, 300 of that counts as
    // spent from the start.
    for (const auto& [name, amount] : mCost.getAmounts())
    {
        totalCost += amount;
        float& spent = mExpenses.getResource(name);
        spent = progress * amount;
        totalExpenses += spent;
    }
}

std::string SLProductionOrder::findAmountsFault() const
{
    // The sets come first, because the later tests look up amounts by name and add them, which
    // needs known names and finite values.
    const SLEconomicResources* sets[] = {&mCost, &mExpenses, &mDailyExpenses};
    for (std::size_t k = 0; k < 3; ++k)
        if (const std::string fault = findSetFault(RESOURCE_SETS[k], *sets[k]); !fault.empty())
            return fault;
    for (const auto& entry : mDailyExpenses.getAmounts())
        if (entry.second < 0.0f || mCost.getResource(entry.first) < 0.0f)
            return "a cost of " + quoted(entry.first) + " is below 0";
    // Summed in the same way as in computeAmounts. For a sum of 1200 the tolerance lets a loaded
    // total be off by 0.12.
    const float sum = sumOf(mCost);
    if (!isPositive(totalCost) || std::fabs(totalCost - sum) > TOTAL_TOLERANCE * sum)
        return "the total cost " + formatFloat(totalCost) + " is not the sum of its costs";
    if (!std::isfinite(totalExpenses))
        return "the spending is no number";
    // takeProducedUnits clamps between 0 and the units still owed, and that range must not be
    // negative.
    if (produced < 0 || produced > getQuantity())
        return std::to_string(produced) + " of " + std::to_string(getQuantity()) + " units are done";
    return std::string();
}

bool SLProductionOrder::advance(double elapsedMinutes, SLEconomicResources& stock)
{
    // Time spent paused is not made up later, since the queue moves its step time on regardless.
    if (paused)
        return false;
    // The share is 1 for 180 minutes and 2 for 360, so a late step draws for all the time that
    // passed.
    const float share = static_cast<float>(elapsedMinutes * (1.0 / STEP_MINUTES));
    // Each resource is drawn on its own: one that has run out does not hold back the others.
    for (const auto& [name, perStep] : mDailyExpenses.getAmounts())
    {
        float& held = stock.getResource(name);
        // A stock already below nothing gives nothing; it must not pay the
        // order back.
        const float drawn = std::max(0.0f, std::min(perStep * share, held));
        mExpenses.getResource(name) += drawn;
        held -= drawn;
        totalExpenses += drawn;
    }
    // The sums over all resources are compared, not the resources one by one.
    return totalExpenses >= totalCost;
}

std::int32_t SLProductionOrder::takeProducedUnits()
{
    const std::int32_t quantity = getQuantity();
    // Written as a negated comparison so that a total that is not a number is turned away too.
    if (quantity <= 0 || !(totalCost > 0.0f))
        return 0;
    // Paid in full, every unit is: a unit cost rounded up must not keep the
    // last one back.
    if (totalExpenses >= totalCost)
    {
        const std::int32_t rest = std::max(0, quantity - produced);
        produced += rest;
        return rest;
    }
    // For 4 units at 1000 in all, a unit costs 250. With 600 spent and 1 unit reported, 600 / 250
    // - 1 is 1.4, so one more unit is done and the remaining 100 count towards the next.
    const float unitCost = totalCost / static_cast<float>(quantity);
    // In double: a float cannot hold every count up to the largest order.
    const double covered = std::trunc(static_cast<double>(totalExpenses) / unitCost - produced);
    // A step longer than the rest of the order overpays it; it still makes
    // only the units ordered.
    const std::int32_t units =
        static_cast<std::int32_t>(std::clamp(covered, 0.0, static_cast<double>(quantity - produced)));
    produced += units;
    return units;
}

float SLProductionOrder::getDaysLeft() const
{
    if (!(totalCost > 0.0f))
        return 0.0f;
    // With 10 days and 400 of 1000 spent, 6 days are left. Shortages and pauses are not counted.
    return getFloatAttribute(mNode, "MinTime", 0.0f) * (1.0f - totalExpenses / totalCost);
}

std::string SLProductionOrder::getProductName() const
{
    return mNode ? mNode->getName() : std::string();
}

std::int32_t SLProductionOrder::getQuantity() const
{
    return getIntAttribute(mNode, "Quantity", 0);
}

void SLProductionOrder::writeFields(const ObjectAttributeRef& section) const
{
    writeChildValue<BooleanAttribute>(section, "IsWaiting", isWaiting);
    // This is the sum over all resources. The node saved under "Order" has a "TotalCost" of its
    // own, which is the Money part.
    writeChildValue<FloatAttribute>(section, "TotalCost", totalCost);
    writeChildValue<FloatAttribute>(section, "TotalExpenses", totalExpenses);
    writeChildValue<IntegerAttribute>(section, "Produced", produced);
    writeChildValue<BooleanAttribute>(section, "Paused", paused);
    writeChildValue<BooleanAttribute>(section, "Importand", importand);
}

void SLProductionOrder::readFields(const ObjectAttributeRef& section)
{
    // Each field falls back to its present value when missing. In a new order a missing
    // "TotalCost" therefore stays 0, and findAmountsFault refuses it.
    isWaiting = readChildValue<BooleanAttribute>(section, "IsWaiting", isWaiting, false, ORDER_LOAD);
    totalCost = static_cast<float>(readChildValue<FloatAttribute>(section, "TotalCost", totalCost, false, ORDER_LOAD));
    totalExpenses =
        static_cast<float>(readChildValue<FloatAttribute>(section, "TotalExpenses", totalExpenses, false, ORDER_LOAD));
    produced = readChildValue<IntegerAttribute>(section, "Produced", produced, false, ORDER_LOAD);
    paused = readChildValue<BooleanAttribute>(section, "Paused", paused, false, ORDER_LOAD);
    importand = readChildValue<BooleanAttribute>(section, "Importand", importand, false, ORDER_LOAD);
}

bool SLProductionOrder::save(const ObjectAttributeRef& section) const
{
    if (!section || !mNode)
        return false;
    writeFields(section);
    // load takes the first child of "Order", so a node from an earlier save must not remain there.
    section->removeChild("Order");
    const ObjectAttributeRef order = getChildObject(section, "Order", true);
    order->addChild(copyTree(AttributeRef(mNode)));
    const SLEconomicResources* sets[] = {&mCost, &mExpenses, &mDailyExpenses};
    for (std::size_t k = 0; k < 3; ++k)
        sets[k]->save(getChildObject(section, RESOURCE_SETS[k], true), "Resources");
    return true;
}

bool SLProductionOrder::load(const ObjectAttributeRef& section)
{
    if (!section)
        return false;
    readFields(section);
    const ObjectAttributeRef order = objectChild(section, "Order", false, ORDER_LOAD);
    // The node is copied, so the order does not depend on the loaded tree afterwards.
    if (order && order->childCount() != 0 && order->childrenBegin()->second->typeCode() == ATTR_OBJECT)
        mNode = ObjectAttributeRef(copyTree(order->childrenBegin()->second));
    bool complete = static_cast<bool>(mNode);
    SLEconomicResources* sets[] = {&mCost, &mExpenses, &mDailyExpenses};
    for (std::size_t k = 0; k < 3; ++k)
    {
        const ObjectAttributeRef holder = objectChild(section, RESOURCE_SETS[k], false, ORDER_LOAD);
        // complete stands last so that the remaining sets are still read after one has failed. On
        // false the order may be partly filled, and the caller has to drop it.
        complete = holder && sets[k]->load(holder, "Resources") && complete;
    }
    return complete;
}
