/*
 * Checks that a production queue survives saving and loading, and that damaged saves lose as
 * little as possible. The helpers allow two products, queue a paused cruiser ahead of a gun, run
 * one step and save the result below an "Economist" section. The tests then load that section as
 * it is, or after spoiling one part, and compare the queue, the counts of units made and the time
 * of the last step. That time decides how much the next step spends, so a few tests run one more
 * update to check it through the money.
 */
#include "SLProductionTestSupport.h"

#include "QMCC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
const char* const CRUISER = "Ships.Cruiser.Prototype";
const char* const GUN = "Turrets.GunA.GunA";
// A calendar minute between two whole ones, as a frame leaves it.
const double LAST_STEP = 1234.5678901234567;

// Turns a tree into text, so that two saves can be compared whole with one string comparison.
std::string productionTreeText(const ObjectAttributeRef& tree)
{
    return QMCC::saveTreeToText(AttributeRef(tree));
}

// Both players may build the cruiser and the gun.
void allowProducts(ProductionTestWorld& world)
{
    // Allowed for both players because one test loads player 0's save into player 1, and load
    // drops an order whose product the player does not know.
    for (std::uint8_t player : {0, 1})
        for (const char* path : {CRUISER, GUN})
            world.world.units->getAvailableModifications(player)->getOrCreateByPath(AttributePath(path),
                                                                                    ATTR_OBJECT);
}

// The cruiser (paused, important, a quarter paid) ahead of two guns paid
// partly in iron; the cruiser made twice and the gun once before.
void fillQueue(SLProduction& production)
{
    // The cruiser must be added first: the tests rely on it being order 0, saved as "Product0",
    // and on the gun being order 1.
    production.addOrder(productionOrderNode(CRUISER, 0.0f, 3, 3000.0f, 10.0f, "Aluminium_60_", 0.25f));
    production.addOrder(productionOrderNode(GUN, 100.0f, 2, 91.7f, 1.5f, "Iron_8_"));
    // A paused order draws no money, so in the later steps the gun alone accounts for what is
    // spent.
    production.getOrder(0)->paused = true;
    production.getOrder(0)->importand = true;
    // Sets the counts without running orders, so that they differ from zero and from each other
    // before the first step.
    production.addProducedQuantity(CRUISER, 2);
    production.addProducedQuantity(GUN, 1);
}

// The money is stocked before the update so that the step can pay for the gun, and the update
// leaves LAST_STEP as the saved time.
ObjectAttributeRef savedProduction(ProductionTestWorld& world)
{
    allowProducts(world);
    fillQueue(world.production());
    world.stock("Money") = 1000.0f;
    world.production().update(LAST_STEP);
    const ObjectAttributeRef section = makeObjectAttribute("Economist");
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(world.production().save(section));
    return section;
}

// Orders are saved as children of "Production" named "Product" and their place in the queue, so
// "Product1" is the gun.
ObjectAttributeRef productAt(const ObjectAttributeRef& section, const std::string& name)
{
    return getChildObject(getChildObject(section, "Production", false), name, false);
}
}

// Saves player 0, loads that into player 1 and saves again: equal texts show that nothing is lost
// or added on the way. The fields are then compared one by one, which also catches a value that
// both saves would leave out.
TEST(SLProduction, aSavedQueueLoadsIntoTheSameQueueAndSavesAsBefore)
{
    ProductionTestWorld world;
    allowProducts(world);
    fillQueue(world.production());
    world.stock("Money") = 1000.0f;
    world.stock("Iron") = 3.0f;
    world.production().update(LAST_STEP);
    // Seven digits and a fraction: six would save it as 1.23457e+06.
    world.stock("Money") = 1234567.5f;
    const ObjectAttributeRef player = makeObjectAttribute("0");
    ASSERT_TRUE(world.economist().saveAll(player));
    // "ProducedQuantity" is a flat list of name and count, each ended by a semicolon. The gun
    // stands at 2, one from fillQueue and one from the step; the paused cruiser keeps its 2.
    const ObjectAttributeRef production = getChildObject(getChildObject(player, "Economist", false), "Production", false);
    ASSERT_TRUE(production);
    // The long first step paid for one more gun.
    EXPECT_EQ("Ships.Cruiser.Prototype;2;Turrets.GunA.GunA;2;",
              readChildValue<StringAttribute>(production, "ProducedQuantity", "", false, "test"));

    // A second player's economist starts without this queue, so what it holds afterwards came from
    // the save.
    SLEconomist& loaded = world.economist(1);
    ASSERT_TRUE(loaded.loadAll(player));
    const ObjectAttributeRef again = makeObjectAttribute("0");
    ASSERT_TRUE(loaded.saveAll(again));
    EXPECT_EQ(productionTreeText(player), productionTreeText(again));

    const SLProduction& queue = loaded.getProduction();
    EXPECT_EQ(std::vector<std::string>({CRUISER, GUN}), productionQueueNames(queue));
    const double lastUpdate = queue.getLastUpdate();
    // Compares the bits, as the time must come back exactly. LAST_STEP is written with 17
    // significant digits, the number a double needs to survive the way through text.
    EXPECT_EQ(0, std::memcmp(&LAST_STEP, &lastUpdate, sizeof(double)));
    EXPECT_EQ(world.economist().getResources().getAmounts(), loaded.getResources().getAmounts());
    EXPECT_EQ(1234567.5f, loaded.getResources().getResource("Money"));
    EXPECT_EQ(2, queue.getProducedQuantity(CRUISER));
    for (std::int64_t k = 0; k < 2; ++k)
    {
        const SLProductionOrder& original = *world.production().getOrder(k);
        const SLProductionOrder& copy = *queue.getOrder(k);
        EXPECT_EQ(original.getExpenses().getAmounts(), copy.getExpenses().getAmounts()) << k;
        EXPECT_EQ(original.totalExpenses, copy.totalExpenses) << k;
        EXPECT_EQ(original.paused, copy.paused) << k;
        EXPECT_EQ(original.importand, copy.importand) << k;
    }
    // Both queues go on alike.
    world.production().update(LAST_STEP + 180.0);
    // Each queue measures the step from its own last time, so equal spending on the gun also shows
    // that the loaded time works.
    loaded.getProduction().update(LAST_STEP + 180.0);
    EXPECT_EQ(world.production().getOrder(1)->totalExpenses, queue.getOrder(1)->totalExpenses);
}

// Each case spoils the gun's entry in one way. Load must still return true, keep the cruiser and
// the counts, and log a warning that names the entry and the reason.
TEST(SLProduction, aDamagedSavedOrderIsDroppedWithAWarningAndTheRestLoads)
{
    // Wraps a change to a named child as a change to the whole product, so nested damage fits the
    // same table. It captures by value, since the returned function outlives this call.
    const auto setChild = [](const char* name, const std::function<void(const ObjectAttributeRef&)>& change) {
        return [name, change](const ObjectAttributeRef& product) { change(getChildObject(product, name, true)); };
    };
    struct Case
    {
        const char* what;
        std::function<void(const ObjectAttributeRef&)> damage;   // to Product1
        const char* warning;
    };
    // The bad totals test two separate checks: the first is not a number at all, while 1e38 is a
    // valid float but far from what the costs allow. The units done are tried on both sides of the
    // range, -1 and 7 with two guns ordered.
    const Case cases[] = {
        {"no order node", [](const ObjectAttributeRef& p) { p->removeChild("Order"); }, "missing"},
        {"no spending", [](const ObjectAttributeRef& p) { p->removeChild("Expenses"); }, "missing"},
        {"a total that is no number",
         [](const ObjectAttributeRef& p) { writeChildValue<FloatAttribute>(p, "TotalCost", std::nan("")); },
         "total cost"},
        {"a total far from its costs",
         [](const ObjectAttributeRef& p) { writeChildValue<FloatAttribute>(p, "TotalCost", 1e38); }, "total cost"},
        {"negative units done", [](const ObjectAttributeRef& p) { writeChildValue<IntegerAttribute>(p, "Produced", -1); },
         "units are done"},
        {"more units done than ordered",
         [](const ObjectAttributeRef& p) { writeChildValue<IntegerAttribute>(p, "Produced", 7); }, "units are done"},
        {"a cost in gold",
         setChild("Cost",
                  [](const ObjectAttributeRef& c) {
                      // The list alternates name and amount. Gold is not among the resources a
                      // cost may hold, so the order is refused even though the other entries are
                      // well formed.
                      writeChildValue<StringAttribute>(c, "Resources", "Aluminium_0_Gold_1_Iron_8_Money_91.7_Oil_0_");
                  }),
         "other resources"},
        {"a type of the wrong kind",
         [](const ObjectAttributeRef& p) {
             // The object is removed first so that a string can take its name. Load looks for an
             // object there and reports the string as if nothing were present.
             p->removeChild("Order");
             writeChildValue<StringAttribute>(p, "Order", "Turrets.GunA.GunA");
         },
         "missing"},
        {"an order of no units",
         setChild("Order",
                  [](const ObjectAttributeRef& o) {
                      // "Order" holds one child named after the product's path, with the quantity
                      // inside it.
                      writeChildValue<IntegerAttribute>(getChildObject(o, GUN, false), "Quantity", 0);
                  }),
         "\"Quantity\""},
        {"a product the player does not know",
         setChild("Order",
                  [](const ObjectAttributeRef& o) { o->renameChild(GUN, "Turrets.Unknown.Unknown"); }),
         "no such product"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProductionTestWorld world;
        const ObjectAttributeRef section = savedProduction(world);
        c.damage(productAt(section, "Product1"));
        // Empties the queue so that the cruiser found after loading must come from the section.
        world.production().clearOrders();
        ASSERT_TRUE(world.production().load(section));
        EXPECT_EQ(std::vector<std::string>({CRUISER}), productionQueueNames(world.production()));
        EXPECT_EQ(2, world.production().getProducedQuantity(CRUISER));
        EXPECT_TRUE(world.world.env.log.contains("Product1")) << c.what;
        EXPECT_TRUE(world.world.env.log.contains(c.warning)) << c.what;
    }
}

// Covers the parts of a save that are read as lists or single values: counts, numbered orders and
// the time of the last step. A fault in one of them must not spoil the others.
TEST(SLProduction, theSavedListsLoadWhatTheyHold)
{
    struct Case
    {
        const char* what;
        std::function<void(const ObjectAttributeRef&)> edit;   // of "Production"
        std::vector<std::string> queue;
        std::int32_t cruisersMade;
        bool normalStepNext;   // LastUpdate unknown: the next step counts 180 minutes
    };
    const Case cases[] = {
        {"as saved", [](const ObjectAttributeRef&) {}, {CRUISER, GUN}, 2, false},
        {"no counts",
         [](const ObjectAttributeRef& p) { writeChildValue<StringAttribute>(p, "ProducedQuantity", ""); },
         {CRUISER, GUN}, 0, false},
        {"a count that is no number",
         [](const ObjectAttributeRef& p) {
             // The cruiser's count is x and the last name has no count at all; the cruiser then
             // counts as never made, and load still succeeds.
             writeChildValue<StringAttribute>(p, "ProducedQuantity", "Ships.Cruiser.Prototype;x;B;1;C");
         },
         {CRUISER, GUN}, 0, false},
        {"a gap after the first order",
         [](const ObjectAttributeRef& p) {
             // Orders are read by rising number until one is absent. With Product0 and Product2
             // left, reading ends at 1 and the gun is not loaded.
             p->renameChild("Product1", "Product2");
         },
         {CRUISER}, 2, false},
        {"no time of the last step", [](const ObjectAttributeRef& p) { p->removeChild("LastUpdate"); },
         {CRUISER, GUN}, 2, true},
        {"a time of the last step that is no number",
         [](const ObjectAttributeRef& p) { writeChildValue<FloatAttribute>(p, "LastUpdate", INFINITY); },
         {CRUISER, GUN}, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProductionTestWorld world;
        const ObjectAttributeRef section = savedProduction(world);
        c.edit(getChildObject(section, "Production", false));
        // The world still holds its old queue and counts here. Load replaces them: two orders and
        // not four, and 0 cruisers where the saved counts cannot be read.
        ASSERT_TRUE(world.production().load(section));
        EXPECT_EQ(c.queue, productionQueueNames(world.production()));
        EXPECT_EQ(c.cruisersMade, world.production().getProducedQuantity(CRUISER));
        // The gun's 91.7 over 1.5 days: 7.64167 a step of 180 minutes.
        world.stock("Money") = 1000.0f;
        // A step of 360 minutes from the saved time spends 91.7 / 6, about 15.28. With the time
        // unknown it counts as 180 minutes, a twelfth of the 2160 in 1.5 days, and spends about
        // 7.64.
        world.production().update(LAST_STEP + 360.0);
        // With the gun gone just the paused cruiser is left, so there is no spending to compare.
        if (c.queue.size() == 2)
        {
            EXPECT_NEAR(c.normalStepNext ? 1000.0f - 91.7f / 12.0f : 1000.0f - 91.7f / 6.0f, world.stock("Money"),
                        1e-3f);
        }
    }
}

// A refused load must return false before touching anything, so the old queue, counts and time
// stay as they were.
TEST(SLProduction, aSectionWithoutAQueueLoadsNothingAndChangesNothing)
{
    ProductionTestWorld world;
    allowProducts(world);
    fillQueue(world.production());
    // A recognisable time, to show that a failed load does not reset it.
    world.production().setLastUpdate(540.0);
    const ObjectAttributeRef section = makeObjectAttribute("Economist");
    writeChildValue<StringAttribute>(section, "Production", "not a queue");
    // Three ways to have no queue: a section without "Production", one where it is a string and
    // not an object, and a null section.
    for (const ObjectAttributeRef& tried : {makeObjectAttribute("Economist"), section, ObjectAttributeRef()})
    {
        EXPECT_FALSE(world.production().load(tried));
        EXPECT_EQ(std::vector<std::string>({CRUISER, GUN}), productionQueueNames(world.production()));
        EXPECT_EQ(2, world.production().getProducedQuantity(CRUISER));
        EXPECT_EQ(540.0, world.production().getLastUpdate());
    }
}
