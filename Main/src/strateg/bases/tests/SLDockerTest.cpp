/*
 * Checks how cargo gets aboard at a base's docks, from picking the carriers to the end of an
 * order. Work reaches the docks in two ways: as single dock orders for one unit, or through
 * startLoading, which takes a formation and a list of cargo orders and queues the carriers. Time
 * passes through steps(), which moves the minute on by ten and calls update(), so the expected
 * amounts follow from the number of steps. The outcome is read from the unit's hold, the base's
 * stores, the queue and the order statuses.
 */
#include "SLDocker.h"

#include "SLDockerTestSupport.h"
#include "SLMen.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The cruiser is neither a tanker nor a transport, so it appears in no expected list, whichever
// flags are set.
TEST(SLDocker, collectTransportersTakesTheFormationsOwnCarriersOfTheKindsAsked)
{
    CargoWorld world;
    SLFormation& ships = world.transporter(60.0f, 300.0f, {"Ships.Transport", "Ships.Cruiser", "Ships.Tanker"});
    const std::vector<std::int32_t> own(ships.getUnitsId().begin(), ships.getUnitsId().end());
    const std::int32_t transport = own[0];
    const std::int32_t tanker = own[2];
    // A second transport in a child formation must stay out of the result, because only the units
    // of the formation itself are collected.
    world.child(ships, {world.fuelledUnit("Ships.Transport")});
    struct Case
    {
        bool tankers;
        bool transports;
        std::vector<std::int32_t> expected;
    };
    // The flags stand in the order of the call, tankers before transports. With both set, the ids
    // still come in the formation's unit order, transport first.
    const Case cases[] = {
        {true, true, {transport, tanker}}, {true, false, {tanker}}, {false, true, {transport}}, {false, false, {}}};
    for (const Case& c : cases)
    {
        std::vector<std::int32_t> ids;
        SLDocker::collectTransporters(ships, ids, c.tankers, c.transports);
        EXPECT_EQ(c.expected, ids) << c.tankers << c.transports;
    }
}

// The rate per step is 1000 / 144 = 6.9444, as a day has 144 steps of ten minutes. Bulk goods move
// by that weight. A piece cannot be split, so its weight is counted down by the rate instead and
// the piece moves once the countdown is used up. The hold reads -100 while no countdown runs.
TEST(SLDocker, dockOrdersMoveADaysRateInStepsOfTenMinutes)
{
    struct Case
    {
        const char* what;
        std::function<void(DockWorld&, std::int32_t unit)> start;
        int steps;
        float iron;
        std::int32_t shells;
        std::int32_t bombs;
        float countdown;
    };
    // A failed ASSERT_TRUE leaves only the lambda, so the case would still go on to its steps and
    // expectations.
    const auto bulk = [](DockWorld& w, std::int32_t unit) {
        ASSERT_TRUE(w.docks().addDockOrder(w.into(unit, CargoRecord::makeBulk("Resources", "Iron", 20.0f)), 1));
    };
    const auto shell = [](DockWorld& w, std::int32_t unit) {
        // The dry store starts with iron only, so pieces have to be stocked before an order can
        // move them.
        w.dry().addCount("Ammos", "Shell", 5);
        ASSERT_TRUE(w.docks().addDockOrder(w.into(unit, CargoRecord::makePieces("Ammos", "Shell", 1, 10.0f)), 1));
    };
    const auto twoPieces = [shell](DockWorld& w, std::int32_t unit) {
        shell(w, unit);
        w.dry().addCount("Ammos", "Bomb", 5);
        ASSERT_TRUE(w.docks().addDockOrder(w.into(unit, CargoRecord::makePieces("Ammos", "Bomb", 1, 10.0f)), 1));
    };
    // The countdown belongs to the hold, so two piece orders share it. In step one the shell order
    // starts it at 10 and the bomb order lowers it to 3.06. In step two the shell order uses up
    // the rest and moves its shell, then the bomb order starts a new countdown at 10.
    const Case cases[] = {
        {"a step moves 6.944", bulk, 1, 6.9444447f, 0, 0, -100.0f},
        {"20 takes three steps", bulk, 3, 20.0f, 0, 0, -100.0f},
        {"a piece first starts its countdown", shell, 1, 0.0f, 0, 0, 10.0f},
        {"then 3.06 are left", shell, 2, 0.0f, 0, 0, 3.0555553f},
        {"and the third step moves it", shell, 3, 0.0f, 1, 0, -100.0f},
        {"two piece orders count one countdown down", twoPieces, 2, 0.0f, 1, 0, 10.0f},
    };
    for (const Case& c : cases)
    {
        DockWorld world;
        const std::int32_t unit = world.firstUnit(world.onBase());
        c.start(world, unit);
        world.steps(c.steps);
        CargoHold& hold = world.hold(unit);
        EXPECT_NEAR(c.iron, hold.getAmount("Resources", "Iron"), 1e-4) << c.what;
        EXPECT_EQ(c.shells, hold.getCount("Ammos", "Shell")) << c.what;
        EXPECT_EQ(c.bombs, hold.getCount("Ammos", "Bomb")) << c.what;
        EXPECT_NEAR(c.countdown, hold.getDockerDalay(), 1e-4) << c.what;
    }
}

TEST(SLDocker, theLastBulkStepMovesWhatRemainsAndEndsTheOrder)
{
    DockWorld world;
    const std::int32_t unit = world.firstUnit(world.onBase());
    world.docks().addDockOrder(world.into(unit, CargoRecord::makeBulk("Resources", "Iron", 20.0f)), 1);
    // Two steps move 2 * 6.944 = 13.889 of the 20, which leaves 6.111 in the order. That is less
    // than a full step, so the third step takes just the remainder and the order is dropped.
    world.steps(2);
    ASSERT_EQ(1u, world.docks().getDockOrders().size());
    EXPECT_NEAR(6.111f, world.docks().getDockOrders().front().Cargo.mWeight, 1e-3);
    world.steps();
    EXPECT_TRUE(world.docks().getDockOrders().empty());
    EXPECT_FLOAT_EQ(480.0f, world.dry().getAmount("Resources", "Iron"));
}

TEST(SLDocker, nothingMovesOffTheTenMinuteStepsOrWhilePaused)
{
    struct Case
    {
        const char* what;
        std::uint32_t minute;
        bool paused;
    };
    const Case cases[] = {{"minute 15", 15, false}, {"paused at minute 10", 10, true}};
    for (const Case& c : cases)
    {
        DockWorld world;
        const std::int32_t unit = world.firstUnit(world.onBase());
        world.docks().addDockOrder(world.into(unit, CargoRecord::makeBulk("Resources", "Iron", 20.0f)), 1);
        world.docks().setPause(c.paused);
        // The minute is set directly because steps() only reaches multiples of ten. In the paused
        // case the minute would fit, so the pause alone holds the goods back.
        world.ai->setUpdateCount(c.minute);
        world.docks().update();
        EXPECT_FLOAT_EQ(0.0f, world.hold(unit).getAmount("Resources", "Iron")) << c.what;
    }
}

TEST(SLDocker, startLoadingQueuesTheCarriersAndMarksTheFittingOrders)
{
    DockWorld world;
    SLFormation& ships = world.onBase({"Ships.Transport", "Ships.Cruiser"});
    const std::int32_t transport = world.firstUnit(ships);
    CargoManager::OrderListRef list =
        world.orders({world.order("Resources", "Iron", 20.0f), world.order("Resources", "Oil", 20.0f)});
    // A status left from an earlier try must not stick: startLoading sets it to LOADING again once
    // a carrier fits the order.
    list->front().Status = CargoOrder::NO_ROOM;

    ASSERT_TRUE(world.docks().startLoading(ships, list));
    ASSERT_EQ(1u, world.docks().getQueue().size());
    EXPECT_EQ(transport, world.docks().getQueue().front().Unit);
    EXPECT_EQ(ships.getId(), world.docks().getQueue().front().Formation);
    EXPECT_EQ("IDS_FT_Loading", world.get(transport)->getStatusKey());
    // The count covers the queued units and not the whole formation, so the cruiser is left out.
    EXPECT_EQ(1, world.docks().getFormationCount(ships.getId()));
    EXPECT_EQ(list.get(), world.docks().getFormationOrders(ships.getId()).get());
    EXPECT_EQ(CargoOrder::LOADING, list->front().Status);
    // Oil needs a tanker and the formation has none, so this order keeps waiting beside the iron
    // that is being loaded.
    EXPECT_EQ(CargoOrder::WAITING, list->back().Status);
}

TEST(SLDocker, peopleOrdersBoardAtOnceEvenWithoutCarriers)
{
    DockWorld world;
    world.base.getMen().addMen(0, 0, 50, 0.5f);
    SLFormation& ships = world.onBase({"Ships.Cruiser"});
    const std::int32_t room = ships.getFreeMenCapacity();
    // The formation needs room for more than the five ordered, or the expected numbers below would
    // not hold.
    ASSERT_GT(room, 5);
    CargoManager::OrderListRef list = world.orders({world.order("Men", "Seamen", 5.0f)});

    // False means that no carrier was queued, not that nothing happened: the five seamen are
    // already aboard and their order has left the list.
    EXPECT_FALSE(world.docks().startLoading(ships, list));
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(45, world.base.getMen().getKindCount(0));
    EXPECT_EQ(room - 5, ships.getFreeMenCapacity());
}

TEST(SLDocker, aLoadingEntryWorksTheFirstFittingOrderUntilItEnds)
{
    struct Case
    {
        const char* what;
        std::vector<CargoOrder> orders;
        float holdCapacity;
        int steps;
        std::vector<std::int32_t> statuses;
        bool entryEnded;
        float iron;
    };
    // The case table needs its orders before the worlds of the cases exist, so they are made in a
    // world of their own and carry its base ids.
    DockWorld sample;
    const CargoOrder oil = sample.order("Resources", "Oil", 20.0f);
    const CargoOrder iron = sample.order("Resources", "Iron", 20.0f);
    const CargoOrder shells = sample.order("Ammos", "Shell", 20.0f, 2);
    // An order ends in one step and its entry in the next: 20 iron are aboard after step three,
    // which sets status 3, and step four finds no order left. With room for 10, step one loads
    // 6.944 and step two the last 3.056, so the entry ends and the order goes back to 0. A shell
    // of 10 never fits into 5.
    const Case cases[] = {
        {"oil waits for a tanker, iron loads", {oil, iron}, 1000.0f, 1, {0, 1}, false, 6.9444447f},
        {"an emptied order is done", {iron}, 1000.0f, 3, {3}, false, 20.0f},
        {"the entry ends without an order left", {iron}, 1000.0f, 4, {3}, true, 20.0f},
        {"a full hold ends the entry", {iron}, 10.0f, 2, {0}, true, 10.0f},
        {"a piece heavier than the room", {shells}, 5.0f, 1, {0}, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        DockWorld world;
        world.dry().addCount("Ammos", "Shell", 2);
        SLFormation& ships = world.onBase();
        world.hold(world.firstUnit(ships)).setCapacity(c.holdCapacity);
        CargoManager::OrderListRef list = world.orders(c.orders);
        ASSERT_TRUE(world.docks().startLoading(ships, list)) << c.what;
        world.steps(c.steps);
        std::vector<std::int32_t> statuses;
        for (const CargoOrder& order : *list)
            statuses.push_back(order.Status);
        EXPECT_EQ(c.statuses, statuses) << c.what;
        EXPECT_EQ(c.entryEnded, world.docks().getQueue().empty()) << c.what;
        // startLoading leaves the formation's task alone, so it reads FT_NONE until the last entry
        // ends and sets FT_END_LOADING.
        EXPECT_EQ(c.entryEnded ? FT_END_LOADING : FT_NONE, ships.getTask()) << c.what;
        EXPECT_NEAR(c.iron, world.hold(world.firstUnit(ships)).getAmount("Resources", "Iron"), 1e-4) << c.what;
    }
}

TEST(SLDocker, anEntryWithoutItsOrderListIsLoggedAndEnded)
{
    DockWorld world;
    SLFormation& ships = world.onBase();
    ASSERT_TRUE(world.docks().startLoading(ships, world.orders({world.order("Resources", "Iron", 20.0f)})));
    // Its orders go while the entry stays: only a loaded game can do that.
    ObjectAttributeRef parent = makeObjectAttribute("Base");
    world.docks().save(parent);
    // The order lists are saved under this child and the queue is not, so loading brings back an
    // entry whose formation has no orders.
    getChildObject(parent, "Docker", false)->removeChild("Transporters");
    world.docks().load(parent);
    world.steps();
    EXPECT_TRUE(world.env.log.contains("SL_WARNING: SLDocker::loading(UnitOrder* order), no cargoOrders !!!"));
    EXPECT_TRUE(world.docks().getQueue().empty());
    EXPECT_EQ(FT_END_LOADING, ships.getTask());
}

TEST(SLDocker, anOrderAddedLaterQueuesTheFormationsIdleCarriersOfItsKind)
{
    DockWorld world;
    SLFormation& ships = world.onBase({"Ships.Transport", "Ships.Tanker"});
    CargoManager::OrderListRef list = world.orders({world.order("Resources", "Iron", 20.0f)});
    ASSERT_TRUE(world.docks().startLoading(ships, list));
    ASSERT_EQ(1u, world.docks().getQueue().size());

    list->push_back(world.order("Resources", "Oil", 20.0f));
    world.docks().onOrderAdded(list->back());
    // The transport that could take this iron is already queued, so the queue must stay at two
    // entries.
    world.docks().onOrderAdded(world.order("Resources", "Iron", 5.0f));
    EXPECT_EQ(2u, world.docks().getQueue().size());
    EXPECT_EQ(2, world.docks().getFormationCount(ships.getId()));
    // The tanker queued late works from the next step on, with a full step's rate of its own.
    world.steps();
    const std::int32_t tanker = *std::next(ships.getUnitsId().begin());
    EXPECT_NEAR(6.9444447f, world.hold(tanker).getAmount("Resources", "Oil"), 1e-4);
}
