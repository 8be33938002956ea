/*
 * Checks how a base's cargo manager files orders for other bases, matches their status to the room
 * at the destination and gives them ships, from filing through loading to unloading. Most tests
 * build a fresh CargoRoute, call the source's manager directly or run one update through step(),
 * then compare a flat copy of the orders with an expected list. Tests often reach into the live
 * order list to set a status or weight by hand, standing in for work the docks would do. The later
 * tests cover the queries, saving and loading, damaged data, disbanded formations and a computer
 * player that lacks a tanker.
 */
#include "CargoManager.h"

#include "GoToBaseAction.h"
#include "QMCC.h"
#include "SLBaseTestSupport.h"
#include "SLCargoTestSupport.h"
#include "SLFormationManager.h"
#include "SLPlayer.h"
#include "SLUnitManager.h"
#include "SLMen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// What a filed order must hold.
struct Filed
{
    std::string id;
    // Holds tons for resources and heads for people; it stays 0 for goods counted in pieces.
    float weight;
    // Holds the pieces of goods such as torpedoes; it stays 0 for goods ordered by weight.
    std::int32_t quantity;
    // The raw value of CargoOrder's status. In the expected lists 0 is an order that waits for a
    // carrier, 1 is LOADING, 3 is DONE and 4 is an order the destination lacks room for.
    std::int32_t status;
};

// Copies the orders in list order, so expectFiled can compare them by position. A destination
// without a list gives an empty vector, the same result as an empty list.
std::vector<Filed> filed(const CargoManager& cargo, std::int32_t destination)
{
    std::vector<Filed> result;
    if (const CargoManager::OrderListRef list = cargo.getOrders(destination))
        for (const CargoOrder& order : *list)
            result.push_back({order.CargoId, order.CargoWeight, order.CargoQuantity, order.Status});
    return result;
}

void expectFiled(const std::vector<Filed>& expected, const std::vector<Filed>& actual, const char* what)
{
    // A failed ASSERT leaves this helper but not the calling test. It keeps the loop from indexing
    // past the shorter list.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].id, actual[i].id) << what;
        EXPECT_FLOAT_EQ(expected[i].weight, actual[i].weight) << what;
        EXPECT_EQ(expected[i].quantity, actual[i].quantity) << what;
        EXPECT_EQ(expected[i].status, actual[i].status) << what;
    }
}

// Lists the action names from the front of the queue, so a test can check both which actions were
// queued and their order.
std::vector<std::string> queued(const SLFormation& formation)
{
    std::vector<std::string> names;
    for (const SLFormationAction* action : formation.getActions())
        names.push_back(action->getName());
    return names;
}

// Source and destination 160 map units apart, the source stocked.
struct CargoRoute : CargoWorld
{
    // Both members are references to bases made by baseAt. The body may hand out the address of
    // docks because members are built before the body runs.
    CargoRoute() : source(baseAt("Source", 40.0f, 100.0f)), destination(baseAt("Destination", 200.0f, 100.0f))
    {
        // These amounts are the ceilings the cutting cases rely on: 500 of iron, 500 of oil and 3
        // torpedoes.
        source.getCargoStore(CargoHold::DRY)->add("Resources", "Iron", 500.0);
        source.getCargoStore(CargoHold::LIQUID)->add("Resources", "Oil", 500.0);
        source.getCargoStore(CargoHold::DRY)->addCount("Ammos", "Torpedo", 3);
        source.setDocks(&docks);
    }
    // docks is destroyed before the CargoWorld part of this object, so the source must drop its
    // pointer first or it would be left with a dangling one.
    ~CargoRoute() { source.setDocks(nullptr); }
    // CargoOrder takes the destination first and the source second, the reverse of
    // assignTransporter.
    CargoOrder order(const std::string& type, const std::string& id, float weight, std::int32_t quantity = 0) const
    {
        return CargoOrder(destination.getId(), source.getId(), type, id, weight, quantity);
    }
    CargoManager& cargo() { return source.getCargoManager(); }
    // Empties the oil before adding, so the stock is exactly the given weight and not 500 plus it.
    void oilInStock(float weight)
    {
        CargoHold& tanks = *source.getCargoStore(CargoHold::LIQUID);
        tanks.take("Resources", "Oil", tanks.getAmount("Resources", "Oil"));
        tanks.add("Resources", "Oil", weight);
    }
    std::vector<Filed> list() { return filed(cargo(), destination.getId()); }
    // Sets the clock before the update, because what update() does depends on the minute. The
    // minutes between two steps are not played.
    void step(std::uint32_t minute)
    {
        ai->setUpdateCount(minute);
        cargo().update();
    }

    SLBase& source;
    SLBase& destination;
    RecordingDocks docks;
};
}

// Each case runs on its own route. The last two arguments of addOrder are the strict flag and the
// minimum weight; -1 sets a minimum that no order here can fall below.
TEST(CargoManager, addOrderCutsMergesAndFilesOrders)
{
    struct Case
    {
        const char* what;
        // Prepares the route and files the orders; it runs before the list is read.
        std::function<void(CargoRoute&)> give;
        std::vector<Filed> expected;
    };
    const Case cases[] = {
        {"two orders of one good merge",
         [](CargoRoute& r) {
             // The second order raises the first to 100 + 50 = 150 instead of adding an entry.
             r.cargo().addOrder(r.order("Resources", "Iron", 100.0f), false, -1.0f);
             r.cargo().addOrder(r.order("Resources", "Iron", 50.0f), false, -1.0f);
         },
         {{"Iron", 150.0f, 0, 0}}},
        {"a finished order takes no more cargo",
         [](CargoRoute& r) {
             r.cargo().addOrder(r.order("Resources", "Iron", 100.0f), false, -1.0f);
             // getOrders hands out the live list, so this changes the filed order itself. The next
             // order for the same good then needs an entry of its own.
             r.cargo().getOrders(r.destination.getId())->front().Status = CargoOrder::DONE;
             r.cargo().addOrder(r.order("Resources", "Iron", 50.0f), false, -1.0f);
         },
         {{"Iron", 100.0f, 0, 3}, {"Iron", 50.0f, 0, 0}}},
        {"0.05 of oil in stock is dropped",
         [](CargoRoute& r) {
             // The order for 100 can only be served with the 0.05 in stock, which is too little to
             // file. With the next case this puts the limit above 0.05 and no higher than 0.1.
             r.oilInStock(0.05f);
             r.cargo().addOrder(r.order("Resources", "Oil", 100.0f), false, -1.0f);
         },
         {}},
        {"0.1 of oil in stock is kept",
         [](CargoRoute& r) {
             r.oilInStock(0.1f);
             r.cargo().addOrder(r.order("Resources", "Oil", 100.0f), false, -1.0f);
         },
         {{"Oil", 0.1f, 0, 0}}},
        {"a weight order is cut to the stock",
         [](CargoRoute& r) { r.cargo().addOrder(r.order("Resources", "Iron", 800.0f), false, -1.0f); },
         {{"Iron", 500.0f, 0, 0}}},
        {"a piece order is cut to the stored count",
         [](CargoRoute& r) { r.cargo().addOrder(r.order("Ammos", "Torpedo", 0.0f, 5), false, -1.0f); },
         {{"Torpedo", 0.0f, 3, 0}}},
        {"a piece order of a good not stored is dropped",
         [](CargoRoute& r) { r.cargo().addOrder(r.order("Ammos", "Mine", 0.0f, 5), false, -1.0f); },
         {}},
        {"strict drops an order below its minimum weight",
         [](CargoRoute& r) { r.cargo().addOrder(r.order("Resources", "Iron", 20.0f), true, 50.0f); },
         {}},
        {"strict drops an order the destination has no room for",
         [](CargoRoute& r) {
             // Room for 10 cannot take 100, and a strict order is refused outright instead of
             // being filed to wait.
             r.destination.getCargoStore(CargoHold::DRY)->setCapacity(10.0f);
             r.cargo().addOrder(r.order("Resources", "Iron", 100.0f), true, -1.0f);
         },
         {}},
        {"without strict it waits for room",
         [](CargoRoute& r) {
             // The same lack of room as in the case before, but the order is filed at its full 100
             // with status 4.
             r.destination.getCargoStore(CargoHold::DRY)->setCapacity(10.0f);
             r.cargo().addOrder(r.order("Resources", "Iron", 100.0f), false, -1.0f);
         },
         {{"Iron", 100.0f, 0, 4}}},
        {"people are never cut and skip the room test",
         [](CargoRoute& r) { r.cargo().addOrder(r.order("Men", "Seamen", 1000.0f), true, -1.0f); },
         {{"Seamen", 1000.0f, 0, 0}}},
        {"the home country takes any amount of resources",
         [](CargoRoute& r) {
             // Capacity 10 would make a strict order for 100 fail, as shown above; being the home
             // country lifts that test for resources.
             r.destination.setMetropoly(true);
             r.destination.getCargoStore(CargoHold::DRY)->setCapacity(10.0f);
             r.cargo().addOrder(r.order("Resources", "Iron", 100.0f), true, -1.0f);
         },
         {{"Iron", 100.0f, 0, 0}}},
        {"a store without limit has room for anything",
         [](CargoRoute& r) {
             r.destination.setMetropoly(true);
             r.cargo().addOrder(r.order("Ammos", "Torpedo", 0.0f, 2), true, -1.0f);
         },
         {{"Torpedo", 0.0f, 2, 0}}},
    };
    for (const Case& c : cases)
    {
        CargoRoute route;
        c.give(route);
        expectFiled(c.expected, route.list(), c.what);
    }
}

// Only the source's manager is called here, so filing an order must also write the source's id
// into the destination's manager.
TEST(CargoManager, aFiledOrderMakesTheSourceKnownAtTheDestination)
{
    CargoRoute route;
    route.cargo().addOrder(route.order("Resources", "Iron", 10.0f), false, -1.0f);
    EXPECT_EQ(std::set<std::int32_t>{route.source.getId()}, route.destination.getCargoManager().getSrcBases());
}

TEST(CargoManager, aPeopleOrderTurnsToNoRoomAtTheNextStepWhenTheDestinationIsFull)
{
    CargoRoute route;
    // Filing does not test the room for people, so the order starts with status 0 although 1000
    // men exceed the 400 places.
    route.cargo().addOrder(route.order("Men", "Seamen", 1000.0f), false, -1.0f);
    route.step(1);
    expectFiled({{"Seamen", 1000.0f, 0, 4}}, route.list(), "400 places for 1000 men");
    // Lowers the head count in the live order. 300 fits into 400, so the next update must take the
    // status back from 4 to 0.
    route.cargo().getOrders(route.destination.getId())->front().CargoWeight = 300.0f;
    route.step(2);
    expectFiled({{"Seamen", 300.0f, 0, 0}}, route.list(), "room for 300 men");
}

TEST(CargoManager, nothingHappensWhileTheSourceBaseFights)
{
    CargoRoute route;
    route.cargo().addOrder(route.order("Resources", "Iron", 10.0f), false, -1.0f);
    // A finished order is removed by an update that does its work, so the length of the list shows
    // whether the update ran or was held back.
    route.cargo().getOrders(route.destination.getId())->front().Status = CargoOrder::DONE;
    route.source.setBattleId(7);
    route.step(800);
    EXPECT_EQ(1u, route.list().size());
    // -1 means no battle. The very next update then clears the finished order.
    route.source.setBattleId(-1);
    route.step(801);
    EXPECT_TRUE(route.list().empty());
}

TEST(CargoManager, theNearestFreeTransporterIsSentToLoadEvery800Minutes)
{
    CargoRoute route;
    route.cargo().addOrder(route.order("Resources", "Iron", 10.0f), false, -1.0f);
    // Seen from the source at (40, 100), the four formations stand about 800, 201, 102 and 54
    // units away in the order they are made. The two closest must both be passed over, which
    // leaves the one at 201.
    SLFormation& far = route.transporter(60.0f, 900.0f);
    SLFormation& near = route.transporter(60.0f, 300.0f);
    SLFormation& nearer = route.transporter(60.0f, 200.0f);
    // The closest of all, but it holds nothing but tankers and the order is for iron, a dry good.
    SLFormation& tankers = route.transporter(60.0f, 150.0f, {"Ships.Tanker"});
    // The nearest with a transport lies on a base held by a problem: it
    // refuses to move and is passed over.
    nearer.setBaseId(route.destination.getId());
    nearer.setProblem(SLFormation::PROBLEM_NO_UNITS, true);

    // One minute short of the interval nothing is sent, and without a group getTransporters gives
    // null.
    route.step(799);
    EXPECT_EQ(nullptr, route.cargo().getTransporters(route.destination.getId()));
    route.step(800);
    const TrackedObject* group = route.cargo().getTransporters(route.destination.getId());
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(1u, group->size());
    EXPECT_TRUE(group->contains(&near));
    // The formation first travels to the base, then enters it, then loads; the actions run in this
    // order.
    EXPECT_EQ((std::vector<std::string>{"GoToPoint", "GoToBase", "LoadCargo"}), queued(near));
    // Role 1 marks a formation as taken for cargo work, and 0 leaves it free. The ones passed over
    // must keep role 0 and an empty queue.
    EXPECT_EQ(1, near.getRole());
    for (const SLFormation* passed : {&far, &nearer, &tankers})
    {
        EXPECT_EQ(0, passed->getRole());
        EXPECT_EQ(0u, passed->getActionCount());
    }
    // At the next interval the destination already has its transporter, so the free one far away
    // is not added.
    route.step(1600);
    EXPECT_EQ(1u, group->size());
}

TEST(CargoManager, aDestinationWhoseOrdersAllLackRoomGetsNoTransporter)
{
    CargoRoute route;
    // Room for 1 against an order of 10 gives the order status 4. The same ships at the same place
    // are sent in the test above, so the lack of room is what stops them here.
    route.destination.getCargoStore(CargoHold::DRY)->setCapacity(1.0f);
    route.cargo().addOrder(route.order("Resources", "Iron", 10.0f), false, -1.0f);
    SLFormation& ships = route.transporter(60.0f, 300.0f);
    route.step(800);
    EXPECT_EQ(nullptr, route.cargo().getTransporters(route.destination.getId()));
    EXPECT_EQ(0, ships.getRole());
}

TEST(CargoManager, statusesFollowTheRoomAtTheDestinationAndFinishedOrdersGo)
{
    CargoRoute route;
    route.cargo().addOrder(route.order("Resources", "Iron", 100.0f), false, -1.0f);
    route.cargo().addOrder(route.order("Ammos", "Torpedo", 0.0f, 1), false, -1.0f);
    // Shrinks the room after filing. The iron's 100 no longer fits into 50, while the torpedo
    // still does, so the status is judged order by order.
    route.destination.getCargoStore(CargoHold::DRY)->setCapacity(50.0f);
    route.step(1);
    expectFiled({{"Iron", 100.0f, 0, 4}, {"Torpedo", 0.0f, 1, 0}}, route.list(), "too little room for the iron");
    route.destination.getCargoStore(CargoHold::DRY)->setCapacity(500.0f);
    // back() is the torpedo, filed last. One update both removes it and returns the iron to status
    // 0.
    route.cargo().getOrders(route.destination.getId())->back().Status = CargoOrder::DONE;
    route.step(2);
    expectFiled({{"Iron", 100.0f, 0, 0}}, route.list(), "room again; the torpedo delivered");
}

TEST(CargoManager, aLoadedTransporterIsSentOnToUnloadAtTheDestination)
{
    CargoRoute route;
    route.cargo().addOrder(route.order("Resources", "Iron", 10.0f), false, -1.0f);
    SLFormation& ships = route.transporter(40.0f, 100.0f);
    ships.enterBase(route.source.getId(), false);
    route.cargo().addTransporter(&ships, route.destination.getId());
    // Set by hand in place of docks that have finished loading; this task is what makes the next
    // update send the formation on.
    ships.setTask(FT_END_LOADING);

    // Minute 3 is no multiple of 800, so sending loaded ships on does not wait for the interval.
    route.step(3);
    // The formation has left the group, but the group itself stays: the pointer is still valid and
    // its size is 0.
    EXPECT_EQ(0u, route.cargo().getTransporters(route.destination.getId())->size());
    EXPECT_EQ((std::vector<std::string>{"GoToPoint", "GoToBase", "UnloadCargo"}), queued(ships));
    const auto* going = dynamic_cast<const GoToBaseAction*>(ships.getActions()[1]);
    ASSERT_NE(nullptr, going);
    EXPECT_EQ(route.destination.getId(), going->getBaseId());
    EXPECT_EQ(1, ships.getRole());
    // The formation moves from the source's group into the destination's list of incoming ships,
    // where the amounts on their way are looked up.
    EXPECT_TRUE(route.destination.getCargoManager().getTransportersWithOrders().contains(&ships));
}

// While one order to the destination is left, the carrier must keep its role, task and queue; with
// the last one gone, all three are reset and the group disappears.
TEST(CargoManager, erasingTheLastOrderOfADestinationReleasesItsTransporters)
{
    struct Case
    {
        const char* what;
        bool secondOrder;
        bool released;
    };
    const Case cases[] = {{"the only order", false, true}, {"one of two orders", true, false}};
    for (const Case& c : cases)
    {
        CargoRoute route;
        route.cargo().addOrder(route.order("Resources", "Iron", 10.0f), false, -1.0f);
        if (c.secondOrder)
            route.cargo().addOrder(route.order("Resources", "Oil", 10.0f), false, -1.0f);
        SLFormation& ships = route.transporter(60.0f, 300.0f);
        // Assigns the ships directly, so the test need not wait for minute 800.
        route.cargo().assignTransporter(route.source.getId(), route.destination.getId(),
                                        route.cargo().getOrders(route.destination.getId()));
        ASSERT_EQ(1, ships.getRole()) << c.what;
        // Puts the formation in the middle of loading, so releasing it must also take it off the
        // docks.
        ships.setTask(FT_LOADING);

        // The weight of 0 differs from the filed 10, and the order is still found: the amount
        // plays no part in the match.
        route.cargo().removeOrder(route.order("Resources", "Iron", 0.0f));
        EXPECT_EQ(c.released, route.cargo().getTransporters(route.destination.getId()) == nullptr) << c.what;
        EXPECT_EQ(c.released ? 0 : 1, ships.getRole()) << c.what;
        EXPECT_EQ(c.released ? FT_NONE : FT_LOADING, ships.getTask()) << c.what;
        EXPECT_EQ(c.released, ships.getActionCount() == 0) << c.what;
        EXPECT_EQ(c.released ? 1u : 0u, route.docks.removed.size()) << c.what;
    }
}

TEST(CargoManager, ordersToABaseGoWithItsOwnerChange)
{
    CargoRoute route;
    SLBase& other = route.baseAt("Other", 60.0f, 500.0f);
    other.getCargoStore(CargoHold::DRY)->add("Resources", "Iron", 50.0);
    // An order in the other direction, from a third base to the source. It lies in that base's
    // manager, so the owner change has to reach beyond the source's own lists.
    other.getCargoManager().addOrder(CargoOrder(route.source.getId(), other.getId(), "Resources", "Iron", 20.0f, 0),
                                     false, -1.0f);
    route.cargo().addOrder(route.order("Resources", "Iron", 10.0f), false, -1.0f);
    SLFormation& ships = route.transporter(60.0f, 300.0f);
    route.cargo().addTransporter(&ships, route.destination.getId());
    ships.setRole(1);

    // Drops the source's own orders, frees its carriers and removes the orders that other bases
    // hold for it.
    route.cargo().onOwnerChanged();
    EXPECT_TRUE(route.cargo().getAllOrders().empty());
    EXPECT_EQ(nullptr, route.cargo().getTransporters(route.destination.getId()));
    EXPECT_EQ(0, ships.getRole());
    EXPECT_FALSE(other.getCargoManager().getOrders(route.source.getId()));

    // The manager still takes orders after the owner change, which gives removeOrdersTo something
    // to erase.
    route.cargo().addOrder(route.order("Resources", "Iron", 10.0f), false, -1.0f);
    route.cargo().removeOrdersTo(route.destination.getId());
    EXPECT_FALSE(route.cargo().getOrders(route.destination.getId()));
}

TEST(CargoManager, ordersBeingLoadedWaitAgainWhenNoLoadingCarrierOfTheirKindIsLeft)
{
    CargoRoute route;
    route.cargo().addOrder(route.order("Resources", "Iron", 10.0f), false, -1.0f);
    route.cargo().addOrder(route.order("Resources", "Oil", 10.0f), false, -1.0f);
    SLFormation& ships = route.transporter(40.0f, 100.0f);
    ships.enterBase(route.source.getId(), false);
    route.cargo().addTransporter(&ships, route.destination.getId());
    ships.setTask(FT_LOADING);
    for (CargoOrder& order : *route.cargo().getOrders(route.destination.getId()))
        order.Status = CargoOrder::LOADING;

    // The group has a transport for the dry iron but no tanker for the oil, so the iron stays at
    // LOADING and the oil falls back to 0.
    route.cargo().reviewLoadingOrders(route.destination.getId());
    expectFiled({{"Iron", 10.0f, 0, 1}, {"Oil", 10.0f, 0, 0}}, route.list(), "a transport loads, no tanker");
    // Removing the last carrier reviews the orders by itself: the iron returns to 0 with no
    // further call to reviewLoadingOrders. A second removal finds nothing and gives false.
    EXPECT_TRUE(route.cargo().removeTransporter(&ships));
    EXPECT_FALSE(route.cargo().removeTransporter(&ships));
    expectFiled({{"Iron", 10.0f, 0, 0}, {"Oil", 10.0f, 0, 0}}, route.list(), "the transport left");
}

TEST(CargoManager, aTransporterLoadsAndUnloadsThroughTheDocks)
{
    CargoRoute route;
    route.cargo().addOrder(route.order("Resources", "Iron", 10.0f), false, -1.0f);
    SLFormation& ships = route.transporter(40.0f, 100.0f);
    SLFormation& stranger = route.transporter(40.0f, 100.0f);
    route.cargo().addTransporter(&ships, route.destination.getId());

    // The stranger was never added to a group, so the manager has no destination and no orders to
    // load it for.
    EXPECT_FALSE(route.cargo().startLoading(stranger));
    route.docks.acceptLoading = false;
    EXPECT_FALSE(route.cargo().startLoading(ships));
    // When the docks refuse, the task must stay untouched, so that a later try can still succeed.
    EXPECT_EQ(FT_NONE, ships.getTask());
    route.docks.acceptLoading = true;
    EXPECT_TRUE(route.cargo().startLoading(ships));
    EXPECT_EQ(FT_LOADING, ships.getTask());
    // Compares addresses: the docks get the manager's own list, not a copy, so a status they
    // change is seen by the manager too.
    EXPECT_EQ(route.cargo().getOrders(route.destination.getId()).get(), route.docks.loading.back().second.get());

    route.cargo().getTransportersWithOrders().link(&ships);
    // Once unloading starts, the formation is taken off the list of incoming ships.
    EXPECT_TRUE(route.cargo().startUnloading(ships));
    EXPECT_TRUE(route.cargo().hasNoTransportersWithOrders());
}

TEST(CargoManager, queriesOverTheOrders)
{
    CargoRoute route;
    // The icon is a property of the good in the parameters, not of the order, so hasOrderWithIcon
    // has to look it up through the order's type and id.
    const ObjectAttributeRef torpedo = getChildObject(getChildObject(route.host.params, "Ammos", true), "Torpedo", true);
    writeChildValue<StringAttribute>(torpedo, "Icon", "Artillery");
    route.cargo().addOrder(route.order("Resources", "Iron", 100.0f), false, -1.0f);
    route.cargo().addOrder(route.order("Ammos", "Torpedo", 0.0f, 2), false, -1.0f);
    route.cargo().addOrder(route.order("Resources", "Oil", 30.0f), false, -1.0f);
    route.cargo().getOrders(route.destination.getId())->back().Status = CargoOrder::DONE;
    const std::int32_t to = route.destination.getId();

    struct Case
    {
        const char* id;
        std::int32_t orders;
        float amount;
        std::int32_t count;
    };
    // The oil order is DONE, so it still counts as one order but adds nothing to the amount. Coal
    // has no order, so both the orders and the amounts are 0.
    const Case cases[] = {{"Iron", 1, 100.0f, 0}, {"Torpedo", 1, 0.0f, 2}, {"Oil", 1, 0.0f, 0}, {"Coal", 0, 0.0f, 0}};
    for (const Case& c : cases)
    {
        // Starting from -1 proves that getQueuedTo writes both results, even when no order
        // matches.
        float amount = -1.0f;
        std::int32_t count = -1;
        route.cargo().getQueuedTo(to, c.id, amount, count);
        EXPECT_EQ(c.orders, route.cargo().countOrdersTo(to, c.id)) << c.id;
        EXPECT_FLOAT_EQ(c.amount, amount) << c.id;
        EXPECT_EQ(c.count, count) << c.id;
    }
    EXPECT_EQ(0, route.cargo().countOrdersTo(to + 10, "Iron"));
    EXPECT_TRUE(route.cargo().hasOrderWithIcon(to, "Artillery"));
    EXPECT_FALSE(route.cargo().hasOrderWithIcon(to, "AAGun"));
    EXPECT_FALSE(route.cargo().hasOrderWithIcon(to + 10, "Artillery"));
}

TEST(CargoManager, amountInTransportsCountsTheRightCarriersAndTheSourcesQueues)
{
    CargoRoute route;
    route.cargo().addOrder(route.order("Resources", "Iron", 100.0f), false, -1.0f);
    route.cargo().addOrder(route.order("Ammos", "Torpedo", 0.0f, 2), false, -1.0f);
    SLFormation& ships = route.transporter(100.0f, 100.0f, {"Ships.Transport", "Ships.Tanker", "Ships.Cruiser"});
    for (std::int32_t unitId : ships.getAllUnits())
    {
        CargoHold* hold = route.get(unitId)->getCargoHold();
        if (hold == nullptr)
            continue;
        hold->add("Resources", route.get(unitId)->isTanker() ? "Oil" : "Iron", 40.0);
        // The tanker's hold gets a torpedo as well, yet it is not counted: 2 ordered plus 1 in the
        // transport make the expected 3.
        hold->addCount("Ammos", "Torpedo", 1);
    }
    route.destination.getCargoManager().getTransportersWithOrders().link(&ships);

    struct Case
    {
        const char* type;
        const char* id;
        float amount;
        std::int32_t count;
    };
    // The iron is 100 still queued at the source plus 40 in the transport. No oil is ordered, so
    // its 40 come from the tanker alone.
    const Case cases[] = {{"Resources", "Iron", 140.0f, 0}, {"Resources", "Oil", 40.0f, 0}, {"Ammos", "Torpedo", 0.0f, 3}};
    for (const Case& c : cases)
    {
        float amount = -1.0f;
        std::int32_t count = -1;
        route.destination.getCargoManager().getAmountInTransports(c.type, c.id, amount, count);
        EXPECT_FLOAT_EQ(c.amount, amount) << c.id;
        EXPECT_EQ(c.count, count) << c.id;
    }
}

TEST(CargoManager, saveThenLoadThenSaveGivesTheSameTree)
{
    CargoRoute route;
    SLBase& third = route.baseAt("Third", 100.0f, 600.0f);
    // With room for 1, each order of 5 to this base is filed with status 4, so the saved tree
    // holds more than one status.
    third.getCargoStore(CargoHold::DRY)->setCapacity(1.0f);
    const char* const goods[] = {"Iron", "Coal", "Copper", "Wood", "Rubber", "Tin"};
    for (const char* good : goods)
    {
        route.source.getCargoStore(CargoHold::DRY)->add("Resources", good, 50.0);
        route.cargo().addOrder(route.order("Resources", good, 5.0f), false, -1.0f);
        route.cargo().addOrder(CargoOrder(third.getId(), route.source.getId(), "Resources", good, 5.0f, 0), false,
                               -1.0f);
    }
    SLFormation& ships = route.transporter(60.0f, 300.0f);
    SLFormation& coming = route.transporter(60.0f, 400.0f);
    route.cargo().addTransporter(&ships, third.getId());
    route.cargo().getTransportersWithOrders().link(&coming);
    route.destination.getCargoStore(CargoHold::DRY)->add("Resources", "Iron", 50.0);
    // An order back to the source fills the source's set of source bases; without it the
    // comparison of the two sets would be between empty ones.
    route.destination.getCargoManager().addOrder(
        CargoOrder(route.source.getId(), route.destination.getId(), "Resources", "Iron", 5.0f, 0), false, -1.0f);

    const ObjectAttributeRef first = makeObjectAttribute("Base");
    ASSERT_TRUE(route.cargo().save(first));
    const ObjectAttributeRef orders = getChildObject(getChildObject(first, "CargoManager", false), "Orders", false);
    ASSERT_TRUE(orders);
    // One child for each destination, not for each order: twelve orders go to two bases.
    EXPECT_EQ(2u, orders->childCount());

    CargoManager copy(route.source);
    ASSERT_TRUE(copy.load(first));
    const ObjectAttributeRef second = makeObjectAttribute("Base");
    ASSERT_TRUE(copy.save(second));
    // Equal texts show that load and save agree with each other, but not that the data is right,
    // so the orders and source bases are also compared with the original.
    EXPECT_EQ(QMCC::saveTreeToText(first), QMCC::saveTreeToText(second));
    expectFiled(filed(route.cargo(), third.getId()), filed(copy, third.getId()), "orders of the third base");
    EXPECT_EQ(route.cargo().getSrcBases(), copy.getSrcBases());

    CargoManager untouched(route.source);
    // Without a CargoManager section, load reports false.
    EXPECT_FALSE(untouched.load(makeObjectAttribute("Base")));
}

TEST(CargoManager, aBaseChangingHandsLosesItsOrders)
{
    CargoRoute route;
    route.cargo().addOrder(route.order("Resources", "Iron", 10.0f), false, -1.0f);
    // Only the player of the base is changed here; the orders must go as a result of that, without
    // a direct call to the manager.
    route.source.setPlayerId(1);
    EXPECT_TRUE(route.cargo().getAllOrders().empty());
}

TEST(CargoManager, aDamagedSectionLoadsWhatIsReadableAndLogsTheRest)
{
    CargoRoute route;
    const std::string to = std::to_string(route.destination.getId());
    // Damaged in three places: the transporter entry 'x' names no base, the orders to '7' are a
    // string instead of a list, and the weight of the first order is text. The second order merely
    // lacks a status.
    const ObjectAttributeRef base(QMCC::parseText(
        "<root><object name=\"Base\"><object name=\"CargoManager\">"
        "<object name=\"Transporters\"><string name=\"x\" value=\"1_\"/></object>"
        "<object name=\"Orders\"><string name=\"7\" value=\"junk\"/><object name=\"" + to + "\">"
        "<object name=\"0\"><integer name=\"DestBaseId\" value=\"" + to + "\"/>"
        "<string name=\"CargoType\" value=\"Resources\"/><string name=\"CargoId\" value=\"Iron\"/>"
        "<string name=\"CargoWeight\" value=\"heavy\"/><integer name=\"Status\" value=\"4\"/></object>"
        "<object name=\"1\"><integer name=\"DestBaseId\" value=\"" + to + "\"/>"
        "<string name=\"CargoType\" value=\"Resources\"/><string name=\"CargoId\" value=\"Coal\"/>"
        "<float name=\"CargoWeight\" value=\"5\"/></object>"
        "</object></object></object></object></root>"));
    ASSERT_TRUE(base);
    // Damage inside the section does not make load fail; it returns true and logs what it skipped.
    EXPECT_TRUE(route.cargo().load(base));
    // An unreadable field falls back to 0 while the rest of its order is kept: the iron still has
    // status 4. The missing status of the coal reads as 0.
    expectFiled({{"Iron", 0.0f, 0, 4}, {"Coal", 5.0f, 0, 0}}, route.list(), "readable orders");
    EXPECT_TRUE(route.cargo().getAllOrders().count(7) == 0);
    EXPECT_TRUE(route.env.log.contains("'CargoWeight' is string"));
    EXPECT_TRUE(route.env.log.contains("transporters of 'x' name no base"));
    EXPECT_TRUE(route.env.log.contains("orders to '7' are no list"));
}

TEST(CargoManager, aDisbandedTransporterLeavesItsGroupUnlessItWorksAtTheDocks)
{
    struct Case
    {
        const char* what;
        std::int32_t unitsAtDocks;
        bool leaves;
    };
    const Case cases[] = {{"idle at the docks", 0, true}, {"units still loading", 2, false}};
    for (const Case& c : cases)
    {
        CargoRoute route;
        SLFormation& ships = route.transporter(40.0f, 100.0f);
        route.cargo().addTransporter(&ships, route.destination.getId());
        ships.setRole(1);
        // The docks' count of units at work decides the case: 0 lets the formation go, while 2
        // keeps it in the group with its role.
        route.docks.counts[ships.getId()] = c.unitsAtDocks;
        route.cargo().onFormationDisbanded(&ships);
        // A null formation is accepted and changes nothing.
        route.cargo().onFormationDisbanded(nullptr);
        EXPECT_EQ(c.leaves, !route.cargo().getTransporters(route.destination.getId())->contains(&ships)) << c.what;
        EXPECT_EQ(c.leaves ? 0 : 1, ships.getRole()) << c.what;
    }
}

TEST(CargoManager, aComputerWithoutAFreeTankerHasItsMainBaseFormOne)
{
    BaseZoneWorld world;
    for (const char* type : {"Tanker_Ship_Division_japan", "Tanker_Ship_Division_usa"})
        getChildObject(getChildObject(world.host.params, "Formations", true), type, true);
    world.makeManager();
    world.makeZones();
    world.ai->init();
    SLUnitManager units;
    SLFormationManager formations;
    struct Case
    {
        const char* what;
        std::uint8_t player;
        bool forms;
    };
    // Both passes share one world and swap the roles of the two main bases: the source of the
    // first is the destination of the second. The checks look at the pass's own source.
    for (const Case& c : {Case{"the computer", 1, true}, Case{"the user", 0, false}})
    {
        SCOPED_TRACE(c.what);
        SLBase& main = *world.manager->getBase(world.ai->getPlayer(c.player)->getMainBaseId());
        SLBase& destination = *world.manager->getBase(world.ai->getPlayer(1 - c.player)->getMainBaseId());
        main.setOwner(c.player);
        CargoHold& tanks = *main.getCargoStore(CargoHold::LIQUID);
        // Both tanks hold far more than the 50 ordered, so neither stock nor room can be the
        // reason that no tanker is formed.
        tanks.setCapacity(1000.0f);
        tanks.add("Resources", "Oil", 500.0);
        destination.getCargoStore(CargoHold::LIQUID)->setCapacity(1000.0f);
        main.getCargoManager().addOrder(CargoOrder(destination.getId(), main.getId(), "Resources", "Oil", 50.0f, 0),
                                        false, -1.0f);
        const std::string type = std::string("Tanker_Ship_Division_") + (c.player == 1 ? "japan" : "usa");
        // Two intervals are played, yet one formation is expected at the end, so the second must
        // not form another.
        for (std::uint32_t minute : {800u, 1600u})
        {
            world.ai->setUpdateCount(minute);
            main.getCargoManager().update();
        }
        EXPECT_EQ(c.forms, main.hasFormationOfType(type));
        EXPECT_EQ(c.forms ? 1u : 0u, main.getFormations().size());
    }
}
