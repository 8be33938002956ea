/*
 * Turns a modification path into a priced order in the player's production queue, refusing paths
 * that are unknown or not yet available.
 */
#include "SLEconomist.h"

#include "SLTechnology.h"

#include "SLLevelHost.h"
#include "SLProduction.h"
#include "TreeValues.h"

SLEconomist::~SLEconomist() = default;

bool SLEconomist::addToProduction(const std::string& path, std::int32_t quantity, float progress)
{
    if (!getAttributeByPath<ObjectAttribute>(getModifications(), AttributePath(path), false))
    {
        SLLevelHost::get()->logMessage("Invalid modName " + path + " in SLEconomist::addToProduction ()");
        return false;
    }
    if (!isModificationAvailable(path))
        return false;
    const std::string kind = path.substr(0, path.find('.'));
    const ObjectAttributeRef order = SLProduction::makeOrderTemplate(kind + "Default", path);
    writeChildValue<IntegerAttribute>(order, "Quantity", quantity);
    writeChildValue<FloatAttribute>(order, "Progress", progress);
    // Pricing reads the Quantity written above and must succeed before the order is queued, so the
    // queue receives no order without its costs from here.
    return calculateExpenses(order) && mProduction->addOrder(order);
}

bool SLEconomist::addOrder(const ObjectAttributeRef& order)
{
    return mProduction->addOrder(order);
}
