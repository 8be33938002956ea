/*
 * Tests how the economist turns parameters and modifications into prices, and how priced orders
 * enter production. A unit's cost comes from its modification or its prototype, depending on its
 * kind; calculateExpenses then multiplies raw materials by the quantity, lowers the money price
 * with the number made and writes the results into the order node. addToProduction builds such an
 * order from a template and queues it, and the script method leads to the same result. Refit
 * prices and the check against the stock work on the same resource records.
 */
#include "SLProductionTestSupport.h"

#include "SLPlayerScriptClass.h"
#include "ScriptContext.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// Oil is not written here because node costs leave it out; expectAmounts checks that it stays 0.
void setPrices(const ObjectAttributeRef& node, float money, float iron, float aluminium)
{
    writeChildValue<FloatAttribute>(node, "Money", money);
    writeChildValue<FloatAttribute>(node, "Iron", iron);
    writeChildValue<FloatAttribute>(node, "Aluminium", aluminium);
}

void expectAmounts(const SLEconomicResources& cost, float money, float iron, float aluminium)
{
    EXPECT_FLOAT_EQ(money, cost.getResource("Money"));
    EXPECT_FLOAT_EQ(iron, cost.getResource("Iron"));
    EXPECT_FLOAT_EQ(aluminium, cost.getResource("Aluminium"));
    EXPECT_FLOAT_EQ(0.0f, cost.getResource("Oil"));
}
}

TEST(SLEconomist, aNodeCostsItsListedMoneyAndRawMaterialsButNeverOil)
{
    ProductionTestWorld world;
    struct Case
    {
        const char* xml;
        float money, iron, aluminium;
    };
    // Without a Money child a node costs 100. A listed price replaces that default and is not
    // added to it, so the third node costs 40 and not 140. The Oil value of 9 in the second must
    // not show up.
    const Case cases[] = {
        {"<object name=\"D\"/>", 100, 0, 0},
        {"<object name=\"D\"><float name=\"Oil\" value=\"9\"/><float name=\"Aluminium\" value=\"7\"/></object>", 100,
         0, 7},
        {"<object name=\"D\"><float name=\"Money\" value=\"40\"/><float name=\"Iron\" value=\"3\"/></object>", 40, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        // The parser hands back the object inside the root element, which the name check below
        // confirms before anything is priced.
        const ObjectAttributeRef node(QMCC::parseText(std::string("<root>") + c.xml + "</root>"));
        ASSERT_TRUE(node);
        ASSERT_EQ("D", node->getName());
        expectAmounts(world.economist().getCostOfNode(node), c.money, c.iron, c.aluminium);
    }
}

TEST(SLEconomist, aShipCostsItsModificationsPricesAndATurretItsPrototypes)
{
    ProductionTestWorld world;
    const ObjectAttributeRef ship = world.modification("Ships.Cruiser.Prototype");
    setPrices(ship, 1000, 300, 20);
    // The prices of 1 are decoys. They sit on the prototype for the ship and on the modification
    // for the turret, so reading the wrong node would show at once.
    setPrices(world.param("Ships.Cruiser"), 1, 1, 1);
    const ObjectAttributeRef turret = world.modification("Turrets.GunA.GunA");
    setPrices(turret, 1, 1, 1);
    setPrices(world.param("Turrets.GunA"), 50, 4, 0);
    expectAmounts(world.economist().getUnitCost("Ships.Cruiser.Prototype", ship), 1000, 300, 20);
    expectAmounts(world.economist().getUnitCost("Turrets.GunA.GunA", turret), 50, 4, 0);
    // The node passed in carries prices of 1, but a probe is not priced from it. With no prices
    // found for this path, the default of 100 money applies.
    expectAmounts(world.economist().getUnitCost("Probes.None.None", turret), 100, 0, 0);
}

// Prices: a carrier or cruiser 1000 money, 20 aluminium, no iron; the
// cruiser takes 20 days for the first and 5 for each further one; a gun 50
// money and 4 iron.
TEST(SLEconomist, anOrderIsPricedForItsQuantityItsCostFactorAndWhatWasMadeBefore)
{
    struct Case
    {
        const char* product;
        std::int32_t quantity;
        float kCost;
        std::int32_t madeBefore;
        const char* resources;
        float costOne, minTime;
    };
    // The price factor is 0.5 + 5 / (10 + made before + quantity): ten carriers give 5/20 + 0.5 =
    // 0.75, and after 90 earlier ones 5/110 + 0.5. KCost leaves raw materials and CostOne alone
    // but divides the time, so 10 days become 5. Three cruisers take 20 + 2 * 5 = 30 days.
    // Products without times of their own take 10 days, whatever the quantity.
    const Case cases[] = {
        {"Ships.Carrier.Prototype", 10, 1.0f, 0, "Aluminium_200_", 750.0f, 10.0f},
        {"Ships.Carrier.Prototype", 10, 2.0f, 0, "Aluminium_200_", 750.0f, 5.0f},
        {"Ships.Carrier.Prototype", 10, 1.0f, 90, "Aluminium_200_", 1000.0f * (5.0f / 110.0f + 0.5f), 10.0f},
        {"Ships.Cruiser.Prototype", 3, 1.0f, 0, "Aluminium_60_", 1000.0f * (5.0f / 13.0f + 0.5f), 30.0f},
        {"Ships.Cruiser.Prototype", 1, 2.0f, 0, "Aluminium_20_", 1000.0f * (5.0f / 11.0f + 0.5f), 10.0f},
        {"Turrets.GunA.GunA", 2, 1.0f, 0, "Iron_8_", 50.0f * (5.0f / 12.0f + 0.5f), 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.product) + " x" + std::to_string(c.quantity));
        ProductionTestWorld world;
        setPrices(world.modification("Ships.Carrier.Prototype"), 1000, 0, 20);
        setPrices(world.modification("Ships.Cruiser.Prototype"), 1000, 0, 20);
        // The turret's entry must exist for the order to be priced, but it needs no prices, since
        // those come from the prototype.
        world.modification("Turrets.GunA.GunA");
        setPrices(world.param("Turrets.GunA"), 50, 4, 0);
        writeChildValue<FloatAttribute>(world.param("Ships.Cruiser"), "NTimeProd", 20.0);
        writeChildValue<FloatAttribute>(world.param("Ships.Cruiser"), "DTimeProd", 5.0);
        // Earlier production has to be counted before calculateExpenses runs, because the factor
        // is worked out from it there.
        world.production().addProducedQuantity(c.product, c.madeBefore);
        const ObjectAttributeRef order = makeObjectAttribute(c.product);
        writeChildValue<IntegerAttribute>(order, "Quantity", c.quantity);
        writeChildValue<FloatAttribute>(order, "KCost", c.kCost);

        ASSERT_TRUE(world.economist().calculateExpenses(order));
        // The text lists raw materials that are needed, so Money and zero amounts are absent: ten
        // carriers at 20 aluminium give "Aluminium_200_".
        EXPECT_EQ(c.resources, getStringAttribute(order, "Resources", "?"));
        const float costOne = getFloatAttribute(order, "CostOne", 0.0f);
        EXPECT_NEAR(c.costOne, costOne, c.costOne * 1e-5f);
        // KCost enters the total here: ten carriers at 750 with a KCost of 2 come to 15000.
        EXPECT_NEAR(float(c.quantity) * c.kCost * costOne, getFloatAttribute(order, "TotalCost", 0.0f),
                    costOne * 1e-4f);
        EXPECT_FLOAT_EQ(c.minTime, getFloatAttribute(order, "MinTime", 0.0f));
    }
}

TEST(SLEconomist, theUnitPriceFallsTowardsHalfWithTheUnitsMade)
{
    ProductionTestWorld world;
    // With nothing made before, ten units give 5/20 + 0.5 = 0.75. After 90 more the same question
    // gives 5/110 + 0.5, about 0.545.
    EXPECT_FLOAT_EQ(0.75f, world.economist().getPriceFactor("X", 10));
    world.production().addProducedQuantity("X", 90);
    EXPECT_NEAR(0.545f, world.economist().getPriceFactor("X", 10), 0.0005f);
    // Production is counted by product name, so the 90 units of X do not make Y cheaper.
    EXPECT_FLOAT_EQ(0.75f, world.economist().getPriceFactor("Y", 10));
}

TEST(SLEconomist, anOrderOfAProductTheTableLacksIsNotPriced)
{
    ProductionTestWorld world;
    const ObjectAttributeRef order = makeObjectAttribute("Ships.Ghost.Prototype");
    writeChildValue<IntegerAttribute>(order, "Quantity", 2);
    EXPECT_FALSE(world.economist().calculateExpenses(order));
    EXPECT_TRUE(world.world.env.log.contains("Modification Ships.Ghost.Prototype not found"));
    // The one child is the Quantity written above: a refused order gets no cost, time or
    // resources.
    EXPECT_EQ(1u, order->childCount());
}

TEST(SLProduction, anOrderTemplateIsACopyNamedAfterTheProduct)
{
    SLFormationTestWorld world;
    world.host.setFloat("StrategLevel.ProductionOrdersTemplates.TurretsDefault.Priority", 100.0);
    const ObjectAttributeRef order = SLProduction::makeOrderTemplate("TurretsDefault", "Turrets.GunA.GunA");
    ASSERT_TRUE(order);
    EXPECT_EQ("Turrets.GunA.GunA", order->getName());
    EXPECT_FLOAT_EQ(100.0f, readChildValue<FloatAttribute>(order, "Priority", 0.0f, false, "test"));
    // Writing to the order must not reach the configuration, or one order's priority would become
    // the default of later ones. The value read back below is still 100.
    writeChildValue<FloatAttribute>(order, "Priority", 5.0f);
    EXPECT_DOUBLE_EQ(100.0, getFloatValue(world.host.getConfigValue(
                                              "StrategLevel.ProductionOrdersTemplates.TurretsDefault.Priority"),
                                          0.0));
    // No template is configured under this name, yet the caller still gets an order node with the
    // product's name and not a null reference.
    const ObjectAttributeRef missing = SLProduction::makeOrderTemplate("ShipsDefault", "Ships.X.Y");
    ASSERT_TRUE(missing);
    EXPECT_EQ("Ships.X.Y", missing->getName());
}

TEST(SLEconomist, addToProductionQueuesOnlyModificationsThePlayerMayBuild)
{
    ProductionTestWorld world;
    SLEconomist& economist = world.economist();
    // The template for an order goes by the product's kind, so a path starting with Turrets uses
    // TurretsDefault.
    world.world.host.setFloat("StrategLevel.ProductionOrdersTemplates.TurretsDefault.Priority", 100.0);
    world.world.host.setFloat("StrategLevel.ProductionOrdersTemplates.TurretsDefault.KCost", 1.0);
    setPrices(world.param("Turrets.GunA"), 50, 4, 0);
    for (const char* path : {"Turrets.GunA.GunA", "Turrets.GunB.GunB"})
        world.modification(path);

    // GunZ is missing from the modifications table and is refused with a logged message. GunB is
    // in the table and is refused all the same, so an entry there is not enough. Neither leaves an
    // order behind.
    EXPECT_FALSE(economist.addToProduction("Turrets.GunZ.GunZ", 1, 0.0f));
    EXPECT_TRUE(world.world.env.log.has("Invalid modName Turrets.GunZ.GunZ in SLEconomist::addToProduction ()"));
    EXPECT_FALSE(economist.addToProduction("Turrets.GunB.GunB", 1, 0.0f));
    EXPECT_EQ(0u, economist.getProduction().getOrderCount());

    EXPECT_TRUE(economist.addToProduction("Turrets.GunA.GunA", 3, 0.25f));
    ASSERT_EQ(1u, economist.getProduction().getOrderCount());
    const SLProductionOrder& order = *economist.getProduction().getOrder(0);
    const ObjectAttributeRef node = order.getNode();
    EXPECT_EQ("Turrets.GunA.GunA", order.getProductName());
    EXPECT_EQ(3, order.getQuantity());
    EXPECT_FLOAT_EQ(0.25f, getFloatAttribute(node, "Progress", 0.0f));
    // Three guns at 4 iron each make 12. Progress does not reduce this figure.
    EXPECT_EQ("Iron_12_", getStringAttribute(node, "Resources", "?"));
    // Prices are kept to the six digits their text shows.
    EXPECT_NEAR(50.0f * (5.0f / 13.0f + 0.5f), getFloatAttribute(node, "CostOne", 0.0f), 1e-4f);
    EXPECT_NEAR(3.0f * getFloatAttribute(node, "CostOne", 0.0f), getFloatAttribute(node, "TotalCost", 0.0f), 1e-3f);
    EXPECT_FLOAT_EQ(10.0f, getFloatAttribute(node, "MinTime", 0.0f));
    // A quarter of the cost counts as spent already.
    EXPECT_FLOAT_EQ(0.25f * order.totalCost, order.totalExpenses);

    // A quantity of zero is refused even for a product that was accepted a moment ago, and the
    // queue keeps its single order.
    EXPECT_FALSE(economist.addToProduction("Turrets.GunA.GunA", 0, 0.0f));
    EXPECT_EQ(1u, economist.getProduction().getOrderCount());
}

namespace
{
// A modification with a device in each named slot ("Table.Device").
ObjectAttributeRef fittedWith(std::initializer_list<const char*> devices)
{
    const ObjectAttributeRef modification = makeObjectAttribute("M");
    const ObjectAttributeRef slots = getChildObject(modification, "Slots", true);
    int slot = 0;
    // Declaring the element as a string converts each literal, which the find and substr calls
    // need. The text is cut at its first dot, so "Guns.gun_a" becomes table "Guns" and device
    // "gun_a".
    for (const std::string device : devices)
    {
        const ObjectAttributeRef entry = getChildObject(slots, "Slot" + std::to_string(slot++), true);
        writeChildValue<StringAttribute>(entry, "Table", device.substr(0, device.find('.')));
        writeChildValue<StringAttribute>(entry, "Device", device.substr(device.find('.') + 1));
    }
    return modification;
}
}

TEST(SLEconomist, aRefitPaysMoreThanTheListPriceForEachAddedDeviceAndRefundsHalfOfEachRemovedOne)
{
    ProductionTestWorld world;
    setPrices(world.param("Guns.gun_a"), 100, 10, 0);
    setPrices(world.param("Guns.gun_b"), 200, 0, 0);
    setPrices(world.param("Lamps.lamp"), 40, 0, 0);
    const ObjectAttributeRef before = fittedWith({"Guns.gun_a", "Guns.gun_a", "Lamps.lamp"});
    struct Case
    {
        const char* what;
        ObjectAttributeRef after;
        float money, iron;
    };
    // An added device costs 1.2 times its list price and a removed one returns half. For the first
    // case that is 1.2 * 200 - 2 * 0.5 * 100 = 140 money and -2 * 0.5 * 10 = -10 iron. Devices are
    // compared by number and not by slot, so a changed order costs nothing. A device without
    // parameters adds nothing, and a modification without slots counts as having every device
    // removed.
    const Case cases[] = {
        {"two guns for one other", fittedWith({"Guns.gun_b", "Lamps.lamp"}), 1.2f * 200 - 1.0f * 100, -10},
        {"unchanged", fittedWith({"Lamps.lamp", "Guns.gun_a", "Guns.gun_a"}), 0, 0},
        {"the lamp taken off", fittedWith({"Guns.gun_a", "Guns.gun_a"}), -20, 0},
        {"a third gun", fittedWith({"Guns.gun_a", "Guns.gun_a", "Guns.gun_a", "Lamps.lamp"}), 120, 12},
        {"a device the parameters lack", fittedWith({"Guns.gun_a", "Guns.gun_a", "Lamps.lamp", "Guns.ghost"}), 0, 0},
        {"no slots at all", makeObjectAttribute("M"), -0.5f * 2 * 100 - 0.5f * 40, -10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The price is added to what the caller holds.
        SLEconomicResources cost;
        cost.getResource("Money") = 1000.0f;
        world.economist().getRefitCost(before, c.after, cost);
        expectAmounts(cost, 1000.0f + c.money, c.iron, 0);
    }
    // collectDevices adds to the counts it is given, so the two lamps already there and the one
    // fitted make three.
    std::map<std::string, std::int32_t> counts{{"Lamps.lamp", 2}};
    SLEconomist::collectDevices(before, counts);
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"Guns.gun_a", 2}, {"Lamps.lamp", 3}}), counts);
}

TEST(SLEconomist, thePlayerHasResourcesWhileTheStockHoldsEachAmount)
{
    struct Case
    {
        const char* what;
        float money, iron;
        bool enough;
    };
    // The comparison includes equality, so spending the whole stock is allowed. Every resource has
    // to suffice by itself: plenty of money does not make up for half a unit of iron.
    const Case cases[] = {
        {"enough", 500, 20, true},
        {"exactly the stock", 1000, 50, true},
        {"one name short", 500, 50.5f, false},
        {"an empty record", 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProductionTestWorld world;
        world.stock("Money") = 1000.0f;
        world.stock("Iron") = 50.0f;
        SLEconomicResources cost;
        cost.getResource("Money") = c.money;
        cost.getResource("Iron") = c.iron;
        EXPECT_EQ(c.enough, world.economist().hasResources(cost));
    }
}

TEST(SLEconomist, aKindOfModificationsIsTheTablesChild)
{
    ProductionTestWorld world;
    world.modification("Ships.Cruiser.Prototype");
    // The comparison is of references: the kind is the table's own node and not a copy, so changes
    // made through it show in the table. An unknown kind gives a null reference.
    EXPECT_EQ(world.economist().getModifications()->getChild("Ships"),
              AttributeRef(world.economist().getModificationKind("Ships")));
    EXPECT_FALSE(world.economist().getModificationKind("X"));
}

TEST(SLEconomist, theScriptsAddToProductionQueuesAsTheEconomistDoes)
{
    ProductionTestWorld world;
    world.world.host.setFloat("StrategLevel.ProductionOrdersTemplates.TurretsDefault.Priority", 100.0);
    world.world.host.setFloat("StrategLevel.ProductionOrdersTemplates.TurretsDefault.KCost", 1.0);
    setPrices(world.param("Turrets.GunA"), 50, 4, 0);
    world.modification("Turrets.GunA.GunA");
    ScriptContext& lua = *world.world.scripts.getCurrentContext();
    lua.setGlobal("usa", theSLPlayerScriptClass->getLuaObject(world.ai->getPlayer(0)));

    // The refused product comes back to the script as false and not as a script error, so the
    // second call in the same chunk still runs.
    ASSERT_EQ(0, lua.doString("stranger = usa:add_to_production ('Turrets.GunZ.GunZ', 1, 0) "
                              "made = usa:add_to_production ('Turrets.GunA.GunA', 3, 0.25)"));

    EXPECT_FALSE(lua.getGlobal("stranger").getBoolean());
    EXPECT_TRUE(lua.getGlobal("made").getBoolean());
    // Just one of the two calls may leave an order, and it must carry the quantity and progress
    // the script passed.
    ASSERT_EQ(1u, world.economist().getProduction().getOrderCount());
    const SLProductionOrder& order = *world.economist().getProduction().getOrder(0);
    EXPECT_EQ("Turrets.GunA.GunA", order.getProductName());
    EXPECT_EQ(3, order.getQuantity());
    EXPECT_FLOAT_EQ(0.25f, getFloatAttribute(order.getNode(), "Progress", 0.0f));
}
