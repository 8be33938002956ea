/*
 * Moves one queue entry between memory and its saved node; a single list of keys serves both
 * directions, so loading and saving use the same names and attribute types.
 */
#include "BuildOrder.h"

#include "TreeValues.h"

namespace
{
// Loading keeps the member's default when the key is missing (an older or
// hand-edited save), so an order never loads with a labour of 0.
template <class A, class M>
void exchangeOrderKey(const ObjectAttributeRef& node, const char* key, M& member, bool loading)
{
    // The member's present value is the fallback, so a reused order would keep its old figure for
    // a missing key; only a freshly made one falls back to the declared defaults, such as a Labor
    // of 1.
    if (loading)
        member = static_cast<M>(readChildValue<A>(node, key, static_cast<typename A::ValueType>(member), false,
                                                  "BuildOrder::exchange"));
    else
        writeChildValue<A>(node, key, static_cast<typename A::ValueType>(member));
}
}

void BuildOrder::exchange(const ObjectAttributeRef& node, bool loading)
{
    // Without a node a loading order keeps the values it has.
    if (!node)
        return;
    exchangeOrderKey<StringAttribute>(node, "BuildingName", mBuildingName, loading);
    exchangeOrderKey<StringAttribute>(node, "WorkType", mWorkType, loading);
    exchangeOrderKey<StringAttribute>(node, "Device", mDevice, loading);
    exchangeOrderKey<IntegerAttribute>(node, "MaxEngineers", mMaxEngineers, loading);
    exchangeOrderKey<FloatAttribute>(node, "Progress", mProgress, loading);
    exchangeOrderKey<FloatAttribute>(node, "Labor", mLabor, loading);
    exchangeOrderKey<FloatAttribute>(node, "MoneyPerPercent", mMoneyPerPercent, loading);
    exchangeOrderKey<BooleanAttribute>(node, "Paused", mPaused, loading);
    exchangeOrderKey<BooleanAttribute>(node, "Importand", mImportand, loading);
}
