/*
 * Prices production orders and refits. calculateExpenses takes an order named by its product path,
 * finds the unit cost and writes Resources, CostOne, TotalCost and MinTime back into that same
 * order, so Quantity and KCost must be set beforehand. Later readers of the order, such as
 * fitOrderToBalance, work from those written values. getRefitCost is a separate path that compares
 * the device counts of two modifications and adds the price difference to the caller's total.
 */
#include "SLEconomist.h"

#include "Log.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLProduction.h"
#include "TreeValues.h"
#include "ValueText.h"

namespace
{
const char* const RAW_MATERIALS[] = {"Iron", "Aluminium"};
// A list price, for a device or item that names none.
const float DEFAULT_MONEY = 100.0f;
// Days of production of the first unit of a prototype that names none.
const float DEFAULT_PRODUCTION_DAYS = 10.0f;

ObjectAttributeRef prototypeParams(const std::string& product)
{
    // The first two parts name the prototype, so all modifications of one prototype share its
    // parameters. A path with fewer parts gives a null reference.
    const std::vector<std::string> parts = splitList(product, '.');
    if (parts.size() < 2)
        return ObjectAttributeRef();
    return getAttributeByPath<ObjectAttribute>(SLLevelHost::get()->getGameParams(),
                                               AttributePath(parts[0] + "." + parts[1]), false);
}

// Prices and times are kept as their text shows them: six digits.
void writeShownFloat(const ObjectAttributeRef& order, const std::string& name, float value)
{
    writeChildValue<FloatAttribute>(order, name, parseFloat(formatFloat(value)));
}

float productionDays(const std::string& product, std::int32_t quantity)
{
    const ObjectAttributeRef prototype = prototypeParams(product);
    // Without NTimeProd the default holds for the whole order, whatever its quantity, and
    // DTimeProd is not looked at.
    if (!prototype || !prototype->getChild("NTimeProd"))
        return DEFAULT_PRODUCTION_DAYS;
    const float first = getFloatAttribute(prototype, "NTimeProd", DEFAULT_PRODUCTION_DAYS);
    if (!prototype->getChild("DTimeProd"))
        return first;
    // The first unit takes NTimeProd days and each further one adds DTimeProd: with 10 and 2, an
    // order of 5 takes 10 + 2 * 4 = 18 days.
    return first + getFloatAttribute(prototype, "DTimeProd", 0.0f) * static_cast<float>(quantity - 1);
}
}

SLEconomicResources SLEconomist::getCostOfNode(const ObjectAttributeRef& node) const
{
    SLEconomicResources cost;
    cost.getResource("Money") += getFloatAttribute(node, "Money", DEFAULT_MONEY);
    for (const char* name : RAW_MATERIALS)
        cost.getResource(name) += getFloatAttribute(node, name, 0.0f);
    return cost;
}

SLEconomicResources SLEconomist::getUnitCost(const std::string& product, const ObjectAttributeRef& modification) const
{
    const std::string kind = product.substr(0, product.find('.'));
    // Ships and aircraft are priced by their modification, where a missing Money counts as 0.
    // Other products are priced by their prototype, where a missing Money counts as DEFAULT_MONEY.
    if (kind != "Ships" && kind != "Airplanes")
        return getCostOfNode(prototypeParams(product));
    SLEconomicResources cost;
    for (const char* name : {"Money", "Iron", "Aluminium"})
        cost.getResource(name) = getFloatAttribute(modification, name, 0.0f);
    return cost;
}

float SLEconomist::getPriceFactor(const std::string& product, std::int32_t quantity) const
{
    // The count made so far is taken as the 16-bit number the price table
    // was tuned with.
    const auto made = static_cast<std::uint16_t>(mProduction->getProducedQuantity(product));
    // The factor falls from 1 towards 0.5 as more are made: with none made, an order of 5 gives 5
    // / 15 + 0.5 = 0.83; with 85 made it gives 5 / 100 + 0.5 = 0.55.
    return 5.0f / static_cast<float>(made + quantity + 10) + 0.5f;
}

bool SLEconomist::calculateExpenses(const ObjectAttributeRef& order) const
{
    const std::string product = order ? order->getName() : std::string();
    const ObjectAttributeRef modification =
        getAttributeByPath<ObjectAttribute>(getModifications(), AttributePath(product), false);
    // Checked before anything is written, so a failed call leaves the order as it was.
    if (!order || !modification)
    {
        logError("SLEconomist::calculateExpenses", "Modification " + product + " not found");
        return false;
    }
    const std::int32_t quantity = getIntAttribute(order, "Quantity", 0);
    const SLEconomicResources cost = getUnitCost(product, modification);
    std::string resources;
    // The text is a run of name and amount pairs, each ended by an underscore; fitOrderToBalance
    // splits it again and reads it two parts at a time. Money is left out because it goes into the
    // cost attributes.
    for (const auto& [name, amount] : cost.getAmounts())
        if (name != "Money" && amount > 0.0f)
            resources += name + "_" + formatFloat(static_cast<float>(quantity) * amount) + "_";
    writeChildValue<StringAttribute>(order, "Resources", resources);
    const float costOne = cost.getResource("Money") * getPriceFactor(product, quantity);
    writeShownFloat(order, "CostOne", costOne);
    const float kCost = getFloatAttribute(order, "KCost", 1.0f);
    // CostOne is read back rather than reused, so the total is built from the rounded price the
    // order shows.
    writeShownFloat(order, "TotalCost",
                    static_cast<float>(quantity) * kCost * getFloatAttribute(order, "CostOne", costOne));
    const float days = productionDays(product, quantity);
    // KCost trades money for time: at 1 the time is plain `days`; at 2 with a mTimeCostFactor of
    // 0.5 it is (0.5 - 1) * 0.5 + 1 = 0.75 of them. KCost divides here, so it must not be zero.
    writeShownFloat(order, "MinTime", ((1.0f / kCost - 1.0f) * mTimeCostFactor + 1.0f) * days);
    return true;
}

namespace
{
// Adds the device's list price times `factor`; a device the game
// parameters lack costs nothing.
void addDevicePrice(const SLEconomist& economist, const std::string& device, float factor, SLEconomicResources& cost)
{
    const ObjectAttributeRef node =
        getAttributeByPath<ObjectAttribute>(SLLevelHost::get()->getGameParams(), AttributePath(device), false);
    if (!node || factor == 0.0f)
        return;
    SLEconomicResources price = economist.getCostOfNode(node);
    price.scale(factor);
    cost.add(price);
}

// A new piece costs more than its list price; a removed one returns half.
float refitFactor(std::int32_t change)
{
    // Two pieces added give 2.4 list prices; two removed give -1.0, which lowers the total.
    return change > 0 ? 1.2f * static_cast<float>(change) : 0.5f * static_cast<float>(change);
}
}

void SLEconomist::getRefitCost(const ObjectAttributeRef& from, const ObjectAttributeRef& to,
                               SLEconomicResources& cost) const
{
    std::map<std::string, std::int32_t> before;
    std::map<std::string, std::int32_t> after;
    collectDevices(from, before);
    collectDevices(to, after);
    for (const auto& [device, count] : after)
    {
        const auto old = before.find(device);
        const std::int32_t change = count - (old != before.end() ? old->second : 0);
        // Devices found in both are struck out, so what is left in `before` was removed entirely
        // and is refunded by the second loop.
        if (old != before.end())
            before.erase(old);
        addDevicePrice(*this, device, refitFactor(change), cost);
    }
    for (const auto& [device, count] : before)
        addDevicePrice(*this, device, refitFactor(-count), cost);
}
