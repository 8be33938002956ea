/*
 * Checks how a base's building queue turns engineers, time and money into progress, and what a
 * finished order does to the buildings. Nearly every case makes a fresh world, queues orders, sets
 * the clock to a half hour and calls processWork once, then reads progress, money or health back.
 * An order queued at 100 percent completes in the next step even without engineers, which lets the
 * completion rules be checked apart from the work. The later cases call the builder directly to
 * add, upgrade, remove and repair buildings. Cases about silence start the side first, because
 * before that no message would appear in any event.
 */
#include "SLBaseBuilder.h"

#include "SLBaseWorkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// What one engineer of skill 1 does in half an hour on a kind of labour 2.
const float ONE_ENGINEER_ON_LABOUR_TWO = 1.0f / 48.0f / 0.02f;

// Gives the ids in the order the tree walks them, which is text order and not the order of adding.
// The kind must be one the base knows, since its list is used without a check.
std::vector<std::string> buildingNames(SLBase& base, const std::string& kind)
{
    std::vector<std::string> names;
    const ObjectAttributeRef buildings = getChildObject(BuilderWorld::kind(base, kind), "Buildings", false);
    for (auto it = buildings->childrenBegin(); it != buildings->childrenEnd(); ++it)
        names.push_back(it->first);
    return names;
}
}

// Minute 31 does nothing although 30 was passed a minute before: a missed half hour is not made
// up. Minute 0 counts as a half hour, and 60 would too, so in that row the battle alone holds the
// work back.
TEST(SLBaseBuilder, workRunsOnlyOnHalfHoursAndNotDuringABattle)
{
    struct Case
    {
        std::uint32_t minute;
        bool battle;
        bool worked;
    };
    const Case cases[] = {
        {29, false, false}, {30, false, true}, {31, false, false}, {60, true, false}, {0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.minute) + (c.battle ? " in battle" : ""));
        // A new world for each row, so progress from one row cannot leak into the next.
        WorkWorld world;
        SLBase& base = world.storeBase();
        world.money() = 1000.0f;
        ASSERT_TRUE(base.getBuilder().addOrder("Port", "repair", 0.0f));
        base.getBuilder().setBattle(c.battle);
        world.setMinute(c.minute);
        // The first argument is the number of engineers, the second a factor on their work, so 1
        // and 1.0 give the unit amount.
        base.getBuilder().processWork(1, 1.0f);
        EXPECT_NEAR(c.worked ? ONE_ENGINEER_ON_LABOUR_TWO : 0.0f, world.progress(base, 0), 1e-5);
    }
}

// One step gives 1 / 48 / 0.02 = 1.0417 percent, and 96 of them make 100, which is two days of
// work for one engineer.
TEST(SLBaseBuilder, oneEngineerOnLabourTwoFinishesAHouseAfter96HalfHours)
{
    WorkWorld world;
    SLBase& base = world.storeBase();
    // Money far above any cost, so that only labour sets the pace.
    world.money() = 1e9f;
    ASSERT_TRUE(base.getBuilder().addOrder("House", "building", 0.0f));
    for (std::uint32_t step = 1; step <= 95; ++step)
    {
        // Each step stands on its own half hour: 30, 60, 90 and so on.
        world.setMinute(step * 30);
        base.getBuilder().processWork(1, 1.0f);
    }
    // 95 steps make 98.96 percent. The tolerance is wide because the sum is built from 95 rounded
    // additions.
    EXPECT_NEAR(95.0f * ONE_ENGINEER_ON_LABOUR_TWO, world.progress(base, 0), 1e-3);
    EXPECT_EQ(0, base.getBuilder().getBuildingCount("House"));
    // The order must complete in the very step that reaches 100, leaving the queue and adding the
    // house at once, even though the rounded sum need not be exactly 100.
    world.setMinute(96 * 30);
    base.getBuilder().processWork(1, 1.0f);
    EXPECT_EQ(0, base.getBuilder().getQueueLength());
    EXPECT_EQ(1, base.getBuilder().getBuildingCount("House"));
}

// The engineers are handed out from the front of the queue, each order taking at most its own
// maximum and the rest passing on. An order that cannot be worked is stepped over, except that a
// step without engineers ends after the first completion.
TEST(SLBaseBuilder, workGoesThroughTheQueueWhileEngineersAndMoneyLast)
{
    struct Case
    {
        const char* name;
        std::int32_t engineers;
        float money;
        std::function<void(SLBaseBuilder&)> queue;
        std::vector<float> progress;   // of the orders left, in queue order
        std::int32_t engineersUsed;
    };
    const float one = ONE_ENGINEER_ON_LABOUR_TWO;
    // In the first row five engineers meet a limit of three, so the orders get 3, 2 and 0. In the
    // second both orders start at 100, the House completes and the Port stays in the queue at 100.
    const Case cases[] = {
        {"five engineers on three orders taking three each", 5, 1e9f,
         [](SLBaseBuilder& b) {
             for (int k = 0; k < 3; ++k)
                 b.addOrder("Port", "building", 0.0f);
         },
         {3 * one, 2 * one, 0.0f}, 5},
        {"without engineers a finished order completes and the step stops", 0, 1e9f,
         [](SLBaseBuilder& b) {
             b.addOrder("House", "building", 100.0f);
             b.addOrder("Port", "building", 100.0f);
         },
         {100.0f}, 0},
        {"an order the money cannot pay waits and a cheaper one is worked", 1, 100.0f,
         [](SLBaseBuilder& b) {
             // The dear order is put in front on purpose: the House behind it costs 10 a percent,
             // about 10.42 for the step, and can be paid from 100.
             b.addOrder("Port", "building", 0.0f);
             b.addOrder("House", "building", 0.0f);
         },
         {0.0f, one}, 1},
        {"a paused order waits", 1, 1e9f,
         [](SLBaseBuilder& b) {
             // Two equal orders, so only the pause can explain why the engineer goes to the
             // second. The pause is given by place in the queue, hence after the adding.
             b.addOrder("Port", "building", 0.0f);
             b.addOrder("Port", "building", 0.0f);
             b.setOrderPaused(0, true);
         },
         {0.0f, one}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WorkWorld world;
        SLBase& base = world.storeBase();
        // Set before the orders are queued, so that each order is made under the limit of three.
        world.setParam("Buildings.Port.MaxEngineers", "3");
        world.money() = c.money;
        c.queue(base.getBuilder());
        world.setMinute(30);
        base.getBuilder().processWork(c.engineers, 1.0f);
        // This must stop the case, because the loop below looks up an order for each expected
        // figure.
        ASSERT_EQ(c.progress.size(), static_cast<std::size_t>(base.getBuilder().getQueueLength()));
        for (std::size_t k = 0; k < c.progress.size(); ++k)
            EXPECT_NEAR(c.progress[k], world.progress(base, static_cast<std::int32_t>(k)), 1e-4) << k;
        // Labour is counted in engineer days: one engineer gives 1/48 in a half hour, so five give
        // 5/48. Engineers who found no work do not count.
        EXPECT_NEAR(c.engineersUsed / 48.0f, base.getBuilder().getDayLabour(), 1e-6);
    }
}

TEST(SLBaseBuilder, workIsPaidFromTheOwnersMoneyIntoTheMonthsBuildingRowAndNeverBelowZero)
{
    WorkWorld world;
    // With one engineer to an order, the two engineers have to spread over both houses, and the
    // second order asks for money after the first has taken it.
    world.setParam("Buildings.House.MaxEngineers", "1");
    SLBase& base = world.storeBase();
    ASSERT_TRUE(base.getBuilder().addOrder("House", "building", 0.0f));
    ASSERT_TRUE(base.getBuilder().addOrder("House", "building", 0.0f));
    // A house costs 10 a percent: the first order takes all there is.
    const float cost = 10.0f * ONE_ENGINEER_ON_LABOUR_TWO;
    // Exactly the price of one step, 10.42, so an amount equal to the cost must still be enough.
    // The second order then finds nothing and stays at 0.
    world.money() = cost;
    world.setMinute(30);
    base.getBuilder().processWork(2, 1.0f);
    EXPECT_FLOAT_EQ(0.0f, world.money());
    EXPECT_FLOAT_EQ(cost, world.monthSpending());
    EXPECT_NEAR(ONE_ENGINEER_ON_LABOUR_TWO, world.progress(base, 0), 1e-5);
    EXPECT_FLOAT_EQ(0.0f, world.progress(base, 1));
    // A debt from elsewhere is not wiped by a step that spends nothing.
    world.money() = -50.0f;
    // A second half hour, so the work is due and only the debt stops it. Raising the balance to
    // zero here would give the owner 50 for nothing.
    world.setMinute(60);
    base.getBuilder().processWork(2, 1.0f);
    EXPECT_FLOAT_EQ(-50.0f, world.money());
}

// The work is divided by labour, so a kind without a positive value needs a substitute. With 1 in
// its place a step gives 1 / 48 / 0.01 = 2.08 percent.
TEST(SLBaseBuilder, aKindWithoutPositiveLabourIsQueuedWithTheDefaultLabourAndAWarning)
{
    WorkWorld world;
    SLBase& base = world.storeBase();
    ASSERT_TRUE(base.getBuilder().addOrder("Free", "building", 0.0f));
    EXPECT_FLOAT_EQ(1.0f, base.getBuilder().getOrder(0)->mLabor);
    // Adds one for each line that holds all three texts, so the later check fails on a repeated
    // warning as well as on a missing one.
    int warnings = 0;
    for (const std::string& line : world.env.log.lines)
        warnings += line.find("WARNING") != std::string::npos && line.find("'Free'") != std::string::npos
                    && line.find("'Labor'") != std::string::npos;
    EXPECT_EQ(1, warnings);
    world.money() = 1000.0f;
    world.setMinute(30);
    base.getBuilder().processWork(1, 1.0f);
    EXPECT_NEAR(100.0f / 48.0f, world.progress(base, 0), 1e-4);
}

// Three engineers at one to an order reach all three orders, so the last order shows whether the
// step went on after the first handler call failed.
TEST(SLBaseBuilder, theMissionHearsOfNewBuildingsProgressAndItsErrorsAreLoggedWithoutStoppingTheStep)
{
    WorkWorld world;
    world.missionHost.mission = true;
    for (const char* kind : {"Port", "House"})
        world.setParam(std::string("Buildings.") + kind + ".MaxEngineers", "1");
    SLBase& base = world.storeBase();
    world.money() = 1e9f;
    // The handler writes down its arguments before it raises the error, so the Port call is in the
    // text although it failed.
    world.missionHost.handlers["building_process_handler"] = world.luaFunction(
        "building_process_handler",
        "heard = '' function building_process_handler(b, k, p) heard = heard .. b .. ' ' .. k .. ' ' .. "
        "string.format('%.2f', p) .. ';' if k == 'Port' then error('broken handler') end end");
    ASSERT_TRUE(base.getBuilder().addOrder("Port", "building", 0.0f));
    ASSERT_TRUE(base.getBuilder().addOrder("House", "building", 0.0f));
    // An upgrade moves forward like the others but must not appear in what the handler heard,
    // since it is not a new building.
    ASSERT_TRUE(base.getBuilder().addOrder("House", "upgrade", 0.0f));
    world.setMinute(30);
    base.getBuilder().processWork(3, 1.0f);
    // Mission labour is a tenth: one engineer makes 10.42 % a step.
    EXPECT_EQ("Base1 Port 10.42;Base1 House 10.42;",
              world.context().getGlobal("heard").getString());
    EXPECT_TRUE(world.env.log.contains("SLBaseBuilder::processWork"));
    EXPECT_TRUE(world.env.log.contains("broken handler"));
    EXPECT_NEAR(3.0f / 48.0f, base.getBuilder().getDayLabour(), 1e-6);
    // The third order has its 10.42 percent, so the error raised for the first did not end the
    // walk.
    EXPECT_NEAR(10.0f * ONE_ENGINEER_ON_LABOUR_TWO, world.progress(base, 2), 1e-3);
}

TEST(SLBaseBuilder, aFinishedNewBuildingGetsTheNextIdFullHealthAndTheOrdersDevice)
{
    WorkWorld world;
    SLBase& base = world.storeBase();
    world.addBuilding(base, "House", "7");
    // Level 1 goes with a full health of 120, which is 100 plus 20 for the level. Both are written
    // by hand, because the planted building alone does not set them.
    writeChildValue<IntegerAttribute>(world.kind(base, "House"), "UpgradeLevel", 1);
    writeChildValue<FloatAttribute>(world.kind(base, "House"), "MaxHealth", 120.0);
    // Queued as already complete, so the step below needs no engineers. The device is text carried
    // from the order to the building.
    ASSERT_TRUE(base.getBuilder().addOrder("House", "building", 100.0f, "Probes.SetA"));
    // Read before the step, because finishing the building moves the counter on. The id comes from
    // that counter.
    const std::int32_t next = base.getBuilder().getLastId() + 1;
    world.setMinute(30);
    base.getBuilder().processWork(0, 1.0f);
    const std::string id = std::to_string(next);
    EXPECT_EQ(next, base.getBuilder().getLastId());
    EXPECT_FLOAT_EQ(120.0f, world.health(base, "House", id));
    EXPECT_EQ("Probes.SetA", world.device(base, "House", id));
    EXPECT_EQ("normal", world.status(base, "House"));
    // The kind must be released too: nothing under way and the status back to normal.
    EXPECT_EQ(0, world.inProcess(base, "House"));
}

TEST(SLBaseBuilder, aFinishedUpgradeOrRepairChangesEveryBuildingOfTheKind)
{
    struct Case
    {
        const char* workType;
        float maxHealth;
        float first, second;
        int level;
    };
    // The upgrade raises full health from 120 to 140 and gives each building the same 20 points,
    // so 100 becomes 120 and 90 becomes 110; damage stays. The repair keeps level and full health
    // and brings both buildings to 120.
    const Case cases[] = {{"upgrade", 140.0f, 120.0f, 110.0f, 2}, {"repair", 120.0f, 120.0f, 120.0f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.workType);
        WorkWorld world;
        SLBase& base = world.storeBase();
        writeChildValue<IntegerAttribute>(world.kind(base, "House"), "UpgradeLevel", 1);
        writeChildValue<FloatAttribute>(world.kind(base, "House"), "MaxHealth", 120.0);
        world.setHealth(base, "House", "1", 100.0f);
        world.setHealth(base, "House", "2", 90.0f);
        ASSERT_TRUE(base.getBuilder().addOrder("House", c.workType, 100.0f));
        world.setMinute(30);
        base.getBuilder().processWork(0, 1.0f);
        EXPECT_EQ(0, base.getBuilder().getQueueLength());
        EXPECT_FLOAT_EQ(c.maxHealth, getFloatAttribute(world.kind(base, "House"), "MaxHealth", -1.0f));
        EXPECT_FLOAT_EQ(c.first, world.health(base, "House", "1"));
        EXPECT_FLOAT_EQ(c.second, world.health(base, "House", "2"));
        EXPECT_EQ(c.level, base.getBuilder().getUpgradeLevel("House"));
    }
}

// Each building has its own share of the step, and what it cannot use is added to the share of the
// one after it.
TEST(SLBaseBuilder, repairWorkPassesWhatOneBuildingDoesNotNeedToTheNext)
{
    WorkWorld world;
    SLBase& base = world.storeBase();
    // The order of the ids matters here: the undamaged building comes first, so that it has its
    // whole share to give away.
    world.setHealth(base, "House", "1", 100.0f);
    world.setHealth(base, "House", "2", 95.0f);
    world.setHealth(base, "House", "3", 70.0f);
    ASSERT_TRUE(base.getBuilder().addOrder("House", "repair", 0.0f));
    world.money() = 1e9f;
    world.setMinute(30);
    // Ten percent of a full health of 100 for each building.
    base.getBuilder().processWork(1, 10.0f / ONE_ENGINEER_ON_LABOUR_TWO);
    EXPECT_NEAR(100.0f, world.health(base, "House", "1"), 1e-3);
    EXPECT_NEAR(100.0f, world.health(base, "House", "2"), 1e-3);
    // The first needs none of its 10 and passes 10 on. The second has 20, needs 5 and passes 15.
    // The third gets 15 + 10 = 25 and goes from 70 to 95.
    EXPECT_NEAR(95.0f, world.health(base, "House", "3"), 1e-3);
}

// The new building starts at the Store parameter of 150, not at the 200 written as the kind's full
// health. The second argument ends up as the building's device, which is why the word building is
// read back there.
TEST(SLBaseBuilder, addBuildingGivesTheLevelZeroHealthAndReappliesTheEffectWithoutAMessage)
{
    WorkWorld world;
    SLBase& base = world.storeBase();
    world.ai->init();
    writeChildValue<FloatAttribute>(world.kind(base, "Store"), "MaxHealth", 200.0);
    EXPECT_TRUE(base.getBuilder().addBuilding("Store", "building"));
    EXPECT_TRUE(base.getBuilder().addBuilding("Store", "building"));
    EXPECT_FALSE(base.getBuilder().addBuilding("Castle", "building"));
    const std::string id = std::to_string(base.getBuilder().getLastId());
    EXPECT_FLOAT_EQ(150.0f, world.health(base, "Store", id));
    EXPECT_EQ("building", world.device(base, "Store", id));
    // Two stores at 5000 each. This replaces the 100000 that storeBase set, so the effect was
    // worked out anew.
    EXPECT_EQ(10000.0, world.store(base).getCapacityLimit());
    EXPECT_TRUE(world.messageTexts().empty());
}

TEST(SLBaseBuilder, setUpgradeLevelTakesLevelsUpToThreeWhateverTheKindsHighestLevel)
{
    struct Case
    {
        const char* kind;
        std::int32_t level;
        bool accepted;
        float maxHealth;
    };
    // Full health is 100 plus 20 a level, so level 2 gives 140 and level 3 gives 160. Level 4 is
    // refused although the parameter is set to 5 below.
    const Case cases[] = {{"House", 4, false, 100.0f},  {"House", -1, false, 100.0f}, {"House", 2, true, 140.0f},
                          {"House", 3, true, 160.0f},   {"Castle", 1, false, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.level));
        WorkWorld world;
        world.setParam("Buildings.House.MaxUpgrade", "5");
        SLBase& base = world.storeBase();
        world.setHealth(base, "House", "1", 30.0f);
        EXPECT_EQ(c.accepted, base.getBuilder().setUpgradeLevel(c.kind, c.level));
        // Castle is not a kind of this base, so only the refusal can be checked and there is no
        // node to read.
        if (std::string(c.kind) != "House")
            continue;
        EXPECT_FLOAT_EQ(c.maxHealth, getFloatAttribute(world.kind(base, "House"), "MaxHealth", -1.0f));
        // An accepted level also heals: the building goes from 30 to the new full health. A
        // refused one leaves the 30 untouched.
        EXPECT_FLOAT_EQ(c.accepted ? c.maxHealth : 30.0f, world.health(base, "House", "1"));
        EXPECT_EQ(c.accepted ? c.level : 0, base.getBuilder().getUpgradeLevel("House"));
    }
}

TEST(SLBaseBuilder, removeBuildingsTakesTheFirstInNameOrder)
{
    struct Case
    {
        std::int32_t count;
        std::vector<std::string> left;
    };
    // Ids compare as text, so the order is 1, 10, 2 and removing two leaves 2. Zero and negative
    // counts remove nothing, and a count above the three present empties the list without failing.
    const Case cases[] = {{2, {"2"}}, {0, {"1", "10", "2"}}, {-1, {"1", "10", "2"}}, {5, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        WorkWorld world;
        SLBase& base = world.storeBase();
        for (const char* id : {"2", "10", "1"})
            world.addBuilding(base, "House", id);
        base.getBuilder().removeBuildings("House", c.count);
        EXPECT_EQ(c.left, buildingNames(base, "House"));
    }
}

TEST(SLBaseBuilder, buildingsHealthIsTheShareOfFullHealthAndZeroWithoutBuildings)
{
    WorkWorld world;
    SLBase& base = world.storeBase();
    // No buildings means no full health to divide by, and the answer is 0. An empty reference is
    // accepted in the same way.
    EXPECT_FLOAT_EQ(0.0f, getBuildingsHealth(world.kind(base, "House")));
    EXPECT_FLOAT_EQ(0.0f, getBuildingsHealth(ObjectAttributeRef()));
    world.setHealth(base, "House", "1", 100.0f);
    world.setHealth(base, "House", "2", 50.0f);
    // (100 + 50) out of 2 × 100.
    EXPECT_FLOAT_EQ(0.75f, getBuildingsHealth(world.kind(base, "House")));
}

TEST(SLBaseBuilder, repairDamagedQueuesEveryKindAtMostNinetyFivePercentWeakestFirst)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> health;   // one building per kind, full health 100
        std::vector<std::string> queued;
    };
    // 95 percent still counts as damaged and 96 does not. Kinds with equal health fall back to
    // name order, so House comes before Port although Port was listed first.
    const Case cases[] = {
        {"rising health", {{"House", 50.0f}, {"Mine", 96.0f}, {"Port", 95.0f}}, {"House", "Port"}},
        {"alike kinds in name order", {{"Port", 50.0f}, {"House", 50.0f}, {"Mine", 100.0f}}, {"House", "Port"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WorkWorld world;
        SLBase& base = world.storeBase();
        for (const auto& [kind, health] : c.health)
        {
            // Full health is set to 100 for each kind, because the parameters differ, for example
            // 50 for a Mine and 300 for a Port, and the figures in the table are meant as percent.
            writeChildValue<FloatAttribute>(world.kind(base, kind), "MaxHealth", 100.0);
            world.setHealth(base, kind, "1", health);
        }
        base.getBuilder().repairDamaged();
        std::vector<std::string> queued;
        for (std::int32_t k = 0; k < base.getBuilder().getQueueLength(); ++k)
        {
            queued.push_back(base.getBuilder().getOrder(k)->mBuildingName);
            EXPECT_EQ("repair", base.getBuilder().getOrder(k)->mWorkType);
        }
        EXPECT_EQ(c.queued, queued);
        // A repair order starts at the kind's present health, not at 0. The first table entry can
        // stand for the first order because it is as weak as that order's kind in both rows.
        EXPECT_FLOAT_EQ(c.health.front().second, world.progress(base, 0));
    }
}

TEST(SLBaseBuilder, cancellingOrdersAnnouncesNothing)
{
    WorkWorld world;
    SLBase& base = world.storeBase();
    world.ai->init();
    ASSERT_TRUE(base.getBuilder().addOrder("House", "building", 0.0f));
    // Removes by kind and type of work, up to the count given, where removeOrder takes a place in
    // the queue.
    base.getBuilder().removeOrders("House", "building", 1);
    EXPECT_EQ(0, base.getBuilder().getQueueLength());
    EXPECT_TRUE(world.messageTexts().empty());
}
