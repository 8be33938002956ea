/*
 * Checks the builder and base functions that scripts call, by running script text and comparing
 * the answers with the state of the C++ objects. A fixture world sets the kinds' engineer numbers
 * and puts the builder of base 0 into a script global, which the later expressions use. The tests
 * cover the sharing of engineers, queue and building counts, the removal of buildings, the
 * automatic building flag, and a script that still holds a builder after its base is gone.
 */
#include "SLBaseBuilderScriptClass.h"
#include "SLBaseScriptClass.h"
#include "SLBaseWorkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Base1 with its builder reached by scripts as "builder"; the kinds Mine,
// House and Store ask for 6, 8 and 5 engineers.
struct ScriptBuilderWorld : WorkWorld
{
    // Only Mine and Store get their numbers here; the 8 engineers of House come with the
    // underlying world. Mine is marked as needing no device so that it can be ordered with an
    // empty store.
    ScriptBuilderWorld()
    {
        setParam("Buildings.Mine.MaxEngineers", "6");
        setParam("Buildings.Store.MaxEngineers", "5");
        setParam("Buildings.Mine.DeviceType", "NoDevice", ATTR_STRING);
    }
    // Has to run before a script uses "builder". It looks the base up by id 0, so the base must be
    // the first one made in its world.
    SLBase& scriptBase()
    {
        SLBase& made = storeBase();
        context().doString("builder = sl_get_base(0):get_builder()");
        return made;
    }
    // Evaluates an expression by assigning it to the script global "result" and reading that back
    // as a number, so a script must not keep a value of its own under that name.
    double number(const std::string& expression)
    {
        context().doString("result = " + expression);
        return context().getGlobal("result").getNumber();
    }
};
}

TEST(SLBaseBuilderScriptClass, engineersAreSharedOutAmongTheRunningOrders)
{
    struct Case
    {
        std::int32_t engineers;
        std::vector<const char*> orders;
        bool lastPaused;
        double busy, need, free;
    };
    // In the first row Mine and House want 6 + 8 = 14 while the paused Store is left out: all 10
    // engineers are busy and 4 are missing. In the second, 6 of 20 work and 14 are free.
    const std::vector<Case> cases = {
        {10, {"Mine", "House", "Store"}, true, 10, 4, 0},
        {20, {"Mine"}, false, 6, 0, 14},
        {0, {"House"}, false, 0, 8, 0},
        {7, {}, false, 0, 0, 7},
    };
    for (const Case& c : cases)
    {
        ScriptBuilderWorld world;
        SLBase& base = world.scriptBase();
        WorkWorld::engineers(base, c.engineers);
        for (const char* kind : c.orders)
            ASSERT_TRUE(base.getBuilder().addOrder(kind, "building", 0.0f)) << kind;
        // New orders join the end of the queue, so the last index is the order added last.
        if (c.lastPaused)
            base.getBuilder().setOrderPaused(base.getBuilder().getQueueLength() - 1, true);
        EXPECT_EQ(c.busy, world.number("builder:get_busy_engineers()")) << c.engineers;
        EXPECT_EQ(c.need, world.number("builder:get_need_engineers()")) << c.engineers;
        EXPECT_EQ(c.free, world.number("builder:get_free_engineers()")) << c.engineers;
    }
}

TEST(SLBaseBuilderScriptClass, queueAndBuildingCountsAsScriptsReadThem)
{
    ScriptBuilderWorld world;
    SLBase& base = world.scriptBase();
    SLBaseBuilder& builder = base.getBuilder();
    ASSERT_TRUE(builder.addOrder("House", "building", 0.0f));
    ASSERT_TRUE(builder.addOrder("Mine", "building", 0.0f));
    ASSERT_TRUE(builder.addOrder("Mine", "building", 0.0f));
    BuilderWorld::addBuilding(base, "Mine", "1");
    ASSERT_TRUE(builder.addOrder("Mine", "upgrade", 0.0f));
    // Pausing takes nothing out of the queue: the paused House order is still among the four
    // counted below.
    builder.setOrderPaused(0, true);
    BuilderWorld::addBuilding(base, "House", "1");
    BuilderWorld::addBuilding(base, "House", "2");

    EXPECT_EQ(4.0, world.number("builder:getOrdersCount()"));
    // Two new Mines and one upgrade make 3, so orders count whatever their work type.
    EXPECT_EQ(3.0, world.number("builder:getInBuildingCount('Mine')"));
    EXPECT_EQ(0.0, world.number("builder:getInBuildingCount('Port')"));
    EXPECT_EQ(2.0, world.number("builder:getBuildingCount('House')"));
    // One Mine and two Houses stand; the queued orders are not included.
    EXPECT_EQ(3.0, world.number("builder:getAllBuildingCount()"));
    EXPECT_EQ(5.0, world.number("builder:getMaxBuildingCount('House')"));
    EXPECT_EQ(0.0, world.number("builder:getMaxBuildingCount('Bunker')"));
    world.context().doString("needs = builder:is_need_device('Artillery') plain = builder:is_need_device('House')");
    EXPECT_TRUE(world.context().getGlobal("needs").getBoolean());
    EXPECT_FALSE(world.context().getGlobal("plain").getBoolean());
}

TEST(SLBaseBuilderScriptClass, aBuilderWhoseBaseIsGoneIsAScriptError)
{
    ScriptBuilderWorld world;
    world.scriptBase();
    // The script global "builder" outlives the base. Calling through it must end in a script
    // error, a non-zero result, and the next script must still run in the same context.
    world.manager->clear();
    EXPECT_NE(0, world.context().doString("builder:getOrdersCount()"));
    EXPECT_EQ(0, world.context().doString("survived = true"));
}

TEST(SLBaseScriptClass, removingBuildingsByScriptTakesAllOfTheKindAndItsEffect)
{
    ScriptBuilderWorld world;
    SLBase& base = world.scriptBase();
    for (const char* id : {"1", "2", "3"})
        BuilderWorld::addBuilding(base, "Store", id);
    BuilderWorld::addBuilding(base, "House", "1");
    world.context().doString("sl_get_base(0):remove_buildings('Store')");
    EXPECT_EQ(0, base.getBuilder().getBuildingCount("Store"));
    EXPECT_EQ(1, base.getBuilder().getBuildingCount("House"));
    // The stores' share of the capacity has to go with them; with no Store left the dry limit is 0
    // again.
    EXPECT_FLOAT_EQ(0.0f, base.getCargoStore(CargoHold::DRY)->getCapacityLimit());
    EXPECT_EQ(0.0, world.number("sl_get_base(0):get_building_count('Store')"));
}

TEST(SLBaseScriptClass, scriptsSkipTheNextAutomaticBuildingPass)
{
    ScriptBuilderWorld world;
    SLBase& base = world.scriptBase();
    world.context().doString("sl_get_base(0):set_cannot_autobuild(true)");
    EXPECT_TRUE(base.isSkipAutoBuild());
    world.context().doString("sl_get_base(0):set_cannot_autobuild(false)");
    EXPECT_FALSE(base.isSkipAutoBuild());
}
