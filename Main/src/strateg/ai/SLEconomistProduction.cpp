#include "SLEconomist.h"

#include "Log.h"
#include "SLProduction.h"
#include "TreeValues.h"

SLEconomist::~SLEconomist() = default;

bool SLEconomist::addToProduction(const std::string& path, std::int32_t quantity, float progress)
{
    if (!getAttributeByPath<ObjectAttribute>(getModifications(), AttributePath(path), false))
    {
        logWarning("SLEconomist::addToProduction", "Invalid modName " + path);
        return false;
    }
    if (!isModificationAvailable(path))
        return false;
    const std::string kind = path.substr(0, path.find('.'));
    const ObjectAttributeRef order = SLProduction::makeOrderTemplate(kind + "Default", path);
    writeChildValue<IntegerAttribute>(order, "Quantity", quantity);
    writeChildValue<FloatAttribute>(order, "Progress", progress);
    // Its cost and time are reckoned when the economy's production step
    // takes up the queue.
    mProduction->addOrder(order);
    return true;
}
