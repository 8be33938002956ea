#include "SLProduction.h"

#include "SLEconomist.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLFormationTestSupport.h"
#include "SLPlayer.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
ObjectAttributeRef productionOrder(const std::string& name, float priority)
{
    const ObjectAttributeRef order = makeObjectAttribute(name);
    writeChildValue<FloatAttribute>(order, "Priority", priority);
    return order;
}

std::vector<std::string> queueNames(const SLProduction& production)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < production.getOrderCount(); ++i)
        names.push_back(production.getOrder(i)->getName());
    return names;
}
}

TEST(SLProduction, anOrderTakesThePlaceItsPriorityNamesInTheQueue)
{
    SLFormationTestWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLProduction& production = ai->getPlayer(0)->getEconomist().getProduction();
    struct Step
    {
        const char* name;
        float priority;
        std::vector<std::string> queue;
    };
    const Step steps[] = {
        {"A", 100.0f, {"A"}},
        {"B", 0.0f, {"B", "A"}},
        {"C", 50.0f, {"B", "C", "A"}},
        {"D", 100.0f, {"B", "C", "A", "D"}},
        // 4 × 25% + 0.5 is exactly 1.5: the place rounds down.
        {"A", 25.0f, {"B", "A", "C", "A", "D"}},
    };
    for (const Step& step : steps)
    {
        production.addOrder(productionOrder(step.name, step.priority));
        EXPECT_EQ(step.queue, queueNames(production)) << step.name;
    }
    production.addOrder(ObjectAttributeRef());
    EXPECT_EQ(5u, production.getOrderCount());
    EXPECT_EQ(2, production.countOrders("A"));
    EXPECT_EQ(0, production.countOrders("a"));
    EXPECT_FALSE(production.getOrder(5));
}

TEST(SLProduction, anOrderTemplateIsACopyNamedAfterTheProduct)
{
    SLFormationTestWorld world;
    world.host.setFloat("StrategLevel.ProductionOrdersTemplates.TurretsDefault.Priority", 100.0);
    const ObjectAttributeRef order = SLProduction::makeOrderTemplate("TurretsDefault", "Turrets.GunA.GunA");
    ASSERT_TRUE(order);
    EXPECT_EQ("Turrets.GunA.GunA", order->getName());
    EXPECT_FLOAT_EQ(100.0f, readChildValue<FloatAttribute>(order, "Priority", 0.0f, false, "test"));
    writeChildValue<FloatAttribute>(order, "Priority", 5.0f);
    EXPECT_DOUBLE_EQ(100.0, getFloatValue(world.host.getConfigValue(
                                              "StrategLevel.ProductionOrdersTemplates.TurretsDefault.Priority"),
                                          0.0));
    const ObjectAttributeRef missing = SLProduction::makeOrderTemplate("ShipsDefault", "Ships.X.Y");
    ASSERT_TRUE(missing);
    EXPECT_EQ("Ships.X.Y", missing->getName());
}

TEST(SLEconomist, addToProductionQueuesOnlyModificationsThePlayerMayBuild)
{
    SLFormationTestWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLEconomist& economist = ai->getPlayer(0)->getEconomist();
    getChildObject(getChildObject(world.host.params, "Turrets", true), "GunA", true);
    const ObjectAttributeRef table = economist.getModifications();
    for (const char* path : {"Turrets.GunA.GunA", "Turrets.GunB.GunB"})
        table->getOrCreateByPath(AttributePath(path), ATTR_OBJECT);

    EXPECT_FALSE(economist.addToProduction("Turrets.GunZ.GunZ", 1, 0.0f));
    EXPECT_TRUE(world.env.log.contains("Invalid modName Turrets.GunZ.GunZ"));
    EXPECT_FALSE(economist.addToProduction("Turrets.GunB.GunB", 1, 0.0f));
    EXPECT_EQ(0u, economist.getProduction().getOrderCount());

    EXPECT_TRUE(economist.addToProduction("Turrets.GunA.GunA", 3, 0.25f));
    const ObjectAttributeRef order = economist.getProduction().getOrder(0);
    ASSERT_TRUE(order);
    EXPECT_EQ("Turrets.GunA.GunA", order->getName());
    EXPECT_EQ(3, readChildValue<IntegerAttribute>(order, "Quantity", 0, false, "test"));
    EXPECT_FLOAT_EQ(0.25f, readChildValue<FloatAttribute>(order, "Progress", 0.0f, false, "test"));
}
