#include "SLProduction.h"

#include "Log.h"
#include "QMCC.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"

#include <algorithm>

namespace
{
const std::size_t RESERVED_ORDERS = 100;
// The share is computed with the hundredth as a 32-bit float, so a position
// exactly between two rounds down.
const float PRIORITY_SHARE = 0.0099999998f;
}

SLProduction::SLProduction()
{
    mOrders.reserve(RESERVED_ORDERS);
}

ObjectAttributeRef SLProduction::makeOrderTemplate(const std::string& kind, const std::string& productName)
{
    const AttributeRef source =
        SLLevelHost::get()->getConfigValue("StrategLevel.ProductionOrdersTemplates." + kind);
    if (!source || source->typeCode() != ATTR_OBJECT)
    {
        logWarning("SLProduction::makeOrderTemplate", "no production order template '" + kind + "'");
        return makeObjectAttribute(productName);
    }
    const AttributeRef copy = shareAttribute(source, &productName, true);
    detachTree(copy);
    return ObjectAttributeRef(copy);
}

void SLProduction::addOrder(const ObjectAttributeRef& node)
{
    if (!node)
        return;
    const float priority = getFloatAttribute(node, "Priority", 0.0f);
    const float place = static_cast<float>(mOrders.size()) * priority * PRIORITY_SHARE + 0.5f;
    const std::size_t index = std::min(mOrders.size(), static_cast<std::size_t>(std::max(0.0f, place)));
    mOrders.insert(mOrders.begin() + static_cast<std::ptrdiff_t>(index), node);
}

std::int32_t SLProduction::countOrders(const std::string& productName) const
{
    return static_cast<std::int32_t>(std::count_if(mOrders.begin(), mOrders.end(), [&productName](const auto& node) {
        return node->getName() == productName;
    }));
}

ObjectAttributeRef SLProduction::getOrder(std::size_t index) const
{
    return index < mOrders.size() ? mOrders[index] : ObjectAttributeRef();
}
