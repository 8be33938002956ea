/*
 * Checks the way goods and people leave ships at the docks, and how dock work ends or is
 * cancelled. startUnloading sends spare crew ashore and turns the records of the loaded holds into
 * dock orders, which the ten-minute steps then carry out. When a unit has no work left its status
 * is reset, and the last unit frees the formation by clearing its task and role. The later tests
 * cover the message to the user and the ways in which work is dropped early: removing the
 * formation, resuming after a unit was destroyed, and removing single orders.
 */
#include "SLDocker.h"

#include "SLDockerTestSupport.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLMen.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A transport lying on the docks' base with goods aboard.
struct Arrival
{
    // The world must outlive the arrival, which keeps a reference to a formation living in it.
    explicit Arrival(DockWorld& world, std::vector<std::string> models = {"Ships.Transport"})
        : ships(world.onBase(std::move(models))), unit(world.firstUnit(ships))
    {
        // Starts from a role other than 0, so that a test can see the docks reset it.
        ships.setRole(1);
    }
    // Must stay declared before the unit, because members are initialised in this order and the
    // unit is looked up through the formation.
    SLFormation& ships;
    std::int32_t unit;
};
}

TEST(SLDocker, spareCrewsComeAshoreWithinTheBasesRoom)
{
    struct Case
    {
        const char* what;
        std::int32_t menOnBase;
        bool home;
        std::vector<std::int32_t> ashore;   // by kind: seamen, pilots, soldiers, engineers
    };
    // Engineers go ashore first, then soldiers, then seamen. With 396 men on a base that takes
    // 400, the three engineers and one soldier fill the room, and the other soldier and the four
    // seamen stay aboard.
    const Case cases[] = {
        {"room for all", 0, false, {4, 0, 2, 3}},
        {"room for four: engineers first", 396, false, {0, 0, 1, 3}},
        {"a home-country base keeps them aboard", 0, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        DockWorld world;
        // The men already on the base are pilots, a kind that the loop below leaves out, so the
        // counts it reads are those of the arrivals alone.
        world.base.getMen().addMen(1, 0, c.menOnBase, 0.5f);
        world.base.setMetropoly(c.home);
        Arrival arrival(world);
        SLMen& crew = world.get(arrival.unit)->getMen();
        crew.addMen(0, 0, 4, 0.5f);
        crew.addMen(2, 0, 2, 0.5f);
        crew.addMen(3, 0, 3, 0.5f);
        // Gives the ship some cargo, so that the call has goods to unload besides the crew.
        world.hold(arrival.unit).add("Resources", "Iron", 10.0);
        EXPECT_TRUE(world.docks().startUnloading(arrival.ships)) << c.what;
        for (int kind : {0, 2, 3})
            EXPECT_EQ(c.ashore[std::size_t(kind)], world.base.getMen().getKindCount(kind)) << c.what << kind;
    }
}

// The second transport stays empty. It gets no order, is not counted for the formation and keeps
// its idle status, while the other two are being unloaded.
TEST(SLDocker, startUnloadingOrdersEveryRecordOfTheLoadedHolds)
{
    DockWorld world;
    Arrival arrival(world, {"Ships.Transport", "Ships.Transport", "Ships.Tanker"});
    const std::vector<std::int32_t> units(arrival.ships.getUnitsId().begin(), arrival.ships.getUnitsId().end());
    world.hold(units[0]).add("Resources", "Iron", 20.0);
    world.hold(units[0]).addCount("Ammos", "Shell", 2);
    world.hold(units[2]).add("Resources", "Oil", 30.0);

    ASSERT_TRUE(world.docks().startUnloading(arrival.ships));
    std::vector<std::pair<std::int32_t, std::string>> orders;
    for (const DockOrder& order : world.docks().getDockOrders())
    {
        EXPECT_EQ(DockOrder::OUT_OF_UNIT, order.Type);
        orders.emplace_back(order.Unit, order.Cargo.mId);
    }
    // Shell comes ahead of Iron although the iron was loaded first, so the orders do not follow
    // the order of loading.
    const std::vector<std::pair<std::int32_t, std::string>> expected = {
        {units[0], "Shell"}, {units[0], "Iron"}, {units[2], "Oil"}};
    EXPECT_EQ(expected, orders);
    EXPECT_EQ(FT_UNLOADING, arrival.ships.getTask());
    EXPECT_EQ(2, world.docks().getFormationCount(arrival.ships.getId()));
    EXPECT_EQ("IDS_FT_Unloading", world.get(units[0])->getStatusKey());
    EXPECT_EQ("IDS_FT_None", world.get(units[1])->getStatusKey());
}

TEST(SLDocker, emptyHoldsEndTheUnloadingAtOnce)
{
    DockWorld world;
    Arrival arrival(world);
    // A task other than FT_NONE is set first, to show that the call itself clears it. The call
    // still returns true with nothing to unload.
    arrival.ships.setTask(FT_MARCH);
    EXPECT_TRUE(world.docks().startUnloading(arrival.ships));
    EXPECT_EQ(FT_NONE, arrival.ships.getTask());
    EXPECT_EQ(0, arrival.ships.getRole());
    EXPECT_TRUE(world.docks().getDockOrders().empty());
}

TEST(SLDocker, unloadingFillsTheStoresUntilTheLastUnitFreesItsFormation)
{
    struct Case
    {
        const char* what;
        bool home;
        float dryCapacity;
        const char* kind;
        const char* good;
        float stored;     // of the good in its store afterwards
        float credited;   // to the owner's statistics
    };
    // A capacity of -1 means no limit. On a home-country base iron goes to the owner's economy and
    // the store stays at its 500, while oil is both stored and credited. Rubber is not counted by
    // the economy, so it is stored like the goods at other bases.
    const Case cases[] = {
        {"into a limited store", false, 10000.0f, "Resources", "Iron", 520.0f, 0.0f},
        {"a store without limit takes it all", false, -1.0f, "Ammos", "Ammo", 20.0f, 0.0f},
        {"home resources go to the economy", true, -1.0f, "Resources", "Iron", 500.0f, 20.0f},
        {"home oil is stored and credited", true, -1.0f, "Resources", "Oil", 520.0f, 20.0f},
        {"home goods the economy does not count are stored", true, -1.0f, "Resources", "Rubber", 20.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        DockWorld world;
        world.base.setMetropoly(c.home);
        world.dry().setCapacity(c.dryCapacity);
        // The store already holds 500 iron when its capacity changes, so its free room is worked
        // out again before anything is unloaded.
        world.dry().recomputeFree();
        const bool oil = std::string(c.good) == "Oil";
        Arrival arrival(world, {oil ? "Ships.Tanker" : "Ships.Transport"});
        world.hold(arrival.unit).add(c.kind, c.good, 20.0);
        ASSERT_TRUE(world.docks().startUnloading(arrival.ships)) << c.what;
        // The 20 aboard need three steps: 6.944, 6.944 and the last 6.111.
        world.steps(3);
        EXPECT_NEAR(0.0, world.hold(arrival.unit).getUsedWeight(), 1e-4) << c.what;
        EXPECT_NEAR(c.stored, (oil ? world.liquid() : world.dry()).getAmount(c.kind, c.good), 1e-3) << c.what;
        const SLEconomicResources& month = *world.ai->getPlayer(0)->getEconomist().getMonthStatistics(1, 0);
        // For goods other than oil this reads the iron figure, which must stay at 0 unless iron
        // itself was credited.
        EXPECT_NEAR(c.credited, month.getResource(oil ? "Oil" : "Iron"), 1e-3) << c.what;
        EXPECT_EQ(FT_NONE, arrival.ships.getTask()) << c.what;
        EXPECT_EQ(0, arrival.ships.getRole()) << c.what;
        EXPECT_EQ(0, world.docks().getFormationCount(arrival.ships.getId())) << c.what;
        EXPECT_EQ("IDS_FT_None", world.get(arrival.unit)->getStatusKey()) << c.what;
    }
}

TEST(SLDocker, theUserHearsOnceWhenTheHighestMarkedFormationHasDocked)
{
    DockWorld world;
    auto log = std::make_unique<RecordingMessageList>();
    // No call hands this manager to the docks, yet their messages arrive in it, so it has to exist
    // before the steps run.
    SLMessageManager messages(std::move(log), std::make_unique<RecordingMessageList>());
    SLFormation& root = world.onBase({"Ships.Cruiser"});
    const std::int32_t loaded = world.fuelledUnit("Ships.Transport");
    const std::int32_t busy = world.fuelledUnit("Ships.Transport");
    SLFormation& first = world.child(root, {loaded});
    SLFormation& second = world.child(root, {busy});
    root.updateParams();
    world.host.specTexts["IDS_MSG_FormEndDocking"] = utf8ToUtf16("%par2% docked");
    // All three formations carry the mark. A formation may announce only when no unit in it or
    // below it is still docking, and if several qualify at once the highest one speaks for them.
    const std::pair<SLFormation*, const char*> named[] = {{&root, "Root"}, {&first, "First"}, {&second, "Second"}};
    for (const auto& [marked, name] : named)
    {
        marked->setUserName(utf8ToUtf16(name));
        marked->setProperties(SLDocker::ANNOUNCE_END_OF_DOCKING);
    }
    world.dry().addCount("Ammos", "Shell", 2);
    // Five iron are less than one step's 6.944, so this unit is done after the first step, while
    // the two shells keep the other one busy.
    world.docks().addDockOrder(world.into(loaded, CargoRecord::makeBulk("Resources", "Iron", 5.0f)), 1);
    world.docks().addDockOrder(world.into(busy, CargoRecord::makePieces("Ammos", "Shell", 2, 10.0f)), 1);
    // The orders were added directly and not through startLoading, so the loading status is set by
    // hand.
    world.get(loaded)->setStatus("IDS_FT_Loading");
    world.get(busy)->setStatus("IDS_FT_Loading");

    world.steps();
    ASSERT_EQ(1u, messages.getImportantMessages().size());
    EXPECT_EQ(utf8ToUtf16("First docked"), messages.getImportantMessages().begin()->first);
    // The root keeps its mark because the second child is still loading. Only the formation that
    // was announced loses it.
    EXPECT_EQ(SLDocker::ANNOUNCE_END_OF_DOCKING, root.getProperties());
    EXPECT_EQ(0, first.getProperties());
    EXPECT_EQ(SLDocker::ANNOUNCE_END_OF_DOCKING, second.getProperties());

    // Two shells at up to three steps apiece are aboard after six steps, one above and five here.
    // Now the root and the second child are both done, but only the root is announced, and the
    // marks of both are cleared.
    world.steps(5);
    ASSERT_EQ(2u, messages.getImportantMessages().size());
    EXPECT_EQ(1u, messages.getImportantMessages().count(utf8ToUtf16("Root docked")));
    for (const auto& [text, handler] : messages.getImportantMessages())
    {
        EXPECT_EQ(SLMessageHandler::KIND_BASE_STORE, handler.mType);
        EXPECT_EQ(world.base.getId(), handler.mBase);
    }
    for (SLFormation* cleared : {&root, &first, &second})
        EXPECT_EQ(0, cleared->getProperties());
}

TEST(SLDocker, removeFormationCancelsItsDockWorkAndFreesIt)
{
    struct Case
    {
        const char* what;
        std::function<void(DockWorld&, SLFormation&)> start;
        std::int32_t task;
        std::int32_t taskAfter;
        std::int32_t roleAfter;
    };
    // The first two cases reach the docks by different ways, a queue of loading units and a set of
    // dock orders. The third has no dock work, so its task and role must survive the call.
    const Case cases[] = {
        {"loading units are cancelled",
         [](DockWorld& w, SLFormation& ships) {
             ASSERT_TRUE(w.docks().startLoading(ships, w.orders({w.order("Resources", "Iron", 20.0f)})));
         },
         FT_LOADING, FT_NONE, 0},
        {"an unloading formation is freed",
         [](DockWorld& w, SLFormation& ships) {
             w.hold(w.firstUnit(ships)).add("Resources", "Iron", 20.0);
             ASSERT_TRUE(w.docks().startUnloading(ships));
         },
         FT_UNLOADING, FT_NONE, 0},
        {"a marching formation keeps its task", [](DockWorld&, SLFormation&) {}, FT_MARCH, FT_MARCH, 1},
    };
    for (const Case& c : cases)
    {
        DockWorld world;
        SLFormation& ships = world.onBase({"Ships.Transport", "Ships.Transport"});
        c.start(world, ships);
        // Set after the start, since startLoading does not set FT_LOADING itself and the marching
        // case has no start at all.
        ships.setTask(c.task);
        ships.setRole(1);
        world.docks().removeFormation(ships);
        EXPECT_TRUE(world.docks().getQueue().empty()) << c.what;
        EXPECT_EQ(0, world.docks().getFormationCount(ships.getId())) << c.what;
        EXPECT_FALSE(world.docks().getFormationOrders(ships.getId())) << c.what;
        EXPECT_EQ(c.taskAfter, ships.getTask()) << c.what;
        EXPECT_EQ(c.roleAfter, ships.getRole()) << c.what;
    }
}

// Losing a unit does not touch the docks while they are paused. Its queue entry and its dock order
// are dropped when the pause ends, and the formation goes on loading with the ship that is left.
TEST(SLDocker, resumingDropsTheWorkOfDestroyedUnitsButLeavesTheTask)
{
    DockWorld world;
    SLFormation& ships = world.onBase({"Ships.Transport", "Ships.Transport"});
    ASSERT_TRUE(world.docks().startLoading(ships, world.orders({world.order("Resources", "Iron", 20.0f)})));
    // startLoading leaves the task at FT_NONE, so it is set here to show that dropping a unit's
    // work does not reset it.
    ships.setTask(FT_LOADING);
    const std::int32_t lost = *std::next(ships.getUnitsId().begin());
    world.docks().addDockOrder(world.into(lost, CargoRecord::makeBulk("Resources", "Iron", 5.0f)), 1);
    world.docks().setPause(true);
    // The unit leaves its formation before it is destroyed, so the formation never lists an id
    // without a unit.
    ships.removeUnit(lost, true);
    world.units->destroyUnit(lost, "test");
    world.docks().setPause(false);
    ASSERT_EQ(1u, world.docks().getQueue().size());
    EXPECT_EQ(world.firstUnit(ships), world.docks().getQueue().front().Unit);
    EXPECT_EQ(1, world.docks().getFormationCount(ships.getId()));
    EXPECT_TRUE(world.docks().getDockOrders().empty());
    EXPECT_EQ(FT_LOADING, ships.getTask());
}

TEST(SLDocker, removingDockOrdersLeavesTheUnitTheStatusOfItsOtherOrders)
{
    DockWorld world;
    SLFormation& ships = world.onBase();
    const std::int32_t unit = world.firstUnit(ships);
    world.hold(unit).add("Resources", "Iron", 50.0);
    SLUnit& ship = *world.get(unit);
    world.docks().addDockOrder(world.into(unit, CargoRecord::makeBulk("Resources", "Iron", 5.0f)), 1);
    // The unit now has one order in each direction, which the combined status set below stands
    // for.
    world.docks().addDockOrder(DockOrder{DockOrder::OUT_OF_UNIT, unit, CargoRecord::makeBulk("Resources", "Iron", 5.0f)},
                               1);
    ship.setStatus("IDS_Status_Loading_Unloading");
    ship.setProblem(ProblemDocking, true);
    // Passes the ship's problem on to its formation, so that the last expectation has something to
    // see cleared.
    ships.updateProblems(1);

    // The order is found by direction, unit and goods. The weight does not count: 0 here still
    // matches the order for 5.
    world.docks().removeDockOrder(world.into(unit, CargoRecord::makeBulk("Resources", "Iron", 0.0f)));
    EXPECT_EQ("IDS_FT_Unloading", ship.getStatusKey());
    // The unloading order is still there, so the docking problem has to stay until the unit's last
    // order goes.
    EXPECT_NE(0u, ship.getProblems() & ProblemDocking);
    world.docks().removeUnitDockOrders(unit);
    EXPECT_TRUE(world.docks().getDockOrders().empty());
    EXPECT_EQ("IDS_FT_None", ship.getStatusKey());
    EXPECT_EQ(0u, ship.getProblems() & ProblemDocking);
    EXPECT_EQ(0u, ships.getProblems() & ProblemDocking);
}
