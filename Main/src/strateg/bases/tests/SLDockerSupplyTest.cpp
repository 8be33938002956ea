/*
 * Checks what the docks do when a unit is supplied, and what they answer about the work they have
 * queued. For ships and tankers supplyUnit turns a need into dock orders, which the tests read
 * back in list order as Job values; cargo does not move, since the docks are not stepped here.
 * Aircraft take another path: their ammunition is exchanged with the base's store at once and a
 * preparation time starts, with no dock orders. The later tests queue orders by hand and check the
 * sums, status keys, free stock and loading estimates derived from them.
 */
#include "SLDocker.h"

#include "SLDockerTestSupport.h"
#include "SLAmmoLoadout.h"
#include "SLUnitManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What a dock order holds, in list order.
struct Job
{
    // 0 brings cargo into the unit, 1 takes it out.
    std::int32_t type;
    std::string good;
    // The weight of the whole order, not of one piece: two shells of 10 give 20.
    float weight;
    // 0 for bulk goods, which are measured by weight alone.
    std::int32_t pieces;
};

std::vector<Job> jobsOf(const SLDocker& docks)
{
    std::vector<Job> jobs;
    for (const DockOrder& order : docks.getDockOrders())
        jobs.push_back({order.Type, order.Cargo.mId, order.Cargo.mWeight, order.Cargo.mAmount});
    return jobs;
}

void expectJobs(const std::vector<Job>& expected, const std::vector<Job>& actual, const char* what)
{
    // A differing size ends this helper before the loop could index past the shorter list. It ends
    // the helper only; the calling test goes on.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_EQ(expected[k].type, actual[k].type) << what << k;
        EXPECT_EQ(expected[k].good, actual[k].good) << what << k;
        EXPECT_NEAR(expected[k].weight, actual[k].weight, 1e-3) << what << k;
        EXPECT_EQ(expected[k].pieces, actual[k].pieces) << what << k;
    }
}

// A transport of "AmmoWeight" 40 lying on the docks' base, whose store
// holds 1000 "Ammo" and 10 shells.
struct SupplyWorld : DockWorld
{
    SupplyWorld()
    {
        writeChildValue<FloatAttribute>(node("Ships.Transport.Prototype"), "AmmoWeight", 40.0f);
        dry().add("Ammos", "Ammo", 1000.0);
        dry().addCount("Ammos", "Shell", 10);
    }
    // Replaces the whole ammunition template of the formation's first unit, so goods not named in
    // `wanted` are no longer wanted.
    SLUnit& ship(SLFormation& formation, std::map<std::string, float> wanted)
    {
        SLUnit& unit = *get(firstUnit(formation));
        unit.getAmmoTemplate() = std::move(wanted);
        return unit;
    }
};
}

TEST(SLDocker, aShipIsSuppliedWithWhatItsOwnAmmunitionLacks)
{
    struct Case
    {
        const char* what;
        std::map<std::string, float> wanted;
        std::function<void(SupplyWorld&, SLUnit&)> before;
        int supplies;
        std::vector<Job> expected;
    };
    const auto nothing = [](SupplyWorld&, SLUnit&) {};
    // The numbers follow from "AmmoWeight" 40 and shells of 10 each. A wish for 100 "Ammo" is cut
    // to 40. Three shells wanted with one aboard leave 2 to order, weighing 20. In the third case
    // 10 of iron already queued take up the whole capacity of 10, so the iron stays the only
    // order.
    const Case cases[] = {
        {"a transport's bulk ammunition is capped", {{"Ammo", 100.0f}}, nothing, 1, {{0, "Ammo", 40.0f, 0}}},
        {"pieces fill what the hold lacks", {{"Shell", 3.0f}},
         [](SupplyWorld&, SLUnit& ship) { ship.getCargoHold()->addCount("Ammos", "Shell", 1); }, 1,
         {{0, "Shell", 20.0f, 2}}},
        {"a hold full of queued orders gets none", {{"Ammo", 30.0f}, {"Shell", 3.0f}},
         [](SupplyWorld& w, SLUnit& ship) {
             // The capacity is lowered before the iron is queued, so that this one order fills the
             // hold exactly.
             ship.getCargoHold()->setCapacity(10.0f);
             w.docks().addDockOrder(w.into(ship.getId(), CargoRecord::makeBulk("Resources", "Iron", 10.0f)), 1);
         },
         1, {{0, "Iron", 10.0f, 0}}},
        {"a second supply orders the bulk need again but no queued pieces", {{"Ammo", 30.0f}, {"Shell", 2.0f}},
         nothing, 2, {{0, "Ammo", 30.0f, 0}, {0, "Shell", 20.0f, 2}, {0, "Ammo", 30.0f, 0}}},
    };
    for (const Case& c : cases)
    {
        SupplyWorld world;
        SLUnit& ship = world.ship(world.onBase(), c.wanted);
        c.before(world, ship);
        // The call reports success even when it adds no order, as in the case of the full hold;
        // the job list, not the result, shows what was queued.
        for (int k = 0; k < c.supplies; ++k)
            EXPECT_TRUE(world.docks().supplyUnit(&ship, SLDocker::SUPPLY_OWN_AMMO, true)) << c.what;
        expectJobs(c.expected, jobsOf(world.docks()), c.what);
    }
}

TEST(SLDocker, aTransportCarriesWhatItsTreeWantsInPassesOfTen)
{
    struct Case
    {
        const char* what;
        std::map<std::string, float> wanted;
        std::vector<Job> expected;
    };
    // The wishes weigh 50 for "Ammo" and 5 * 10 = 50 for the shells, but the room is 45. The
    // expected orders fill it exactly, 30 + 15, and equal three rounds of one shell (10) and 5
    // "Ammo", a tenth of the 50 wanted. Neither good crowds out the other.
    const Case cases[] = {
        {"the tree wants nothing", {}, {}},
        {"ammunition and shells share the room", {{"Ammo", 50.0f}, {"Shell", 5.0f}},
         {{0, "Shell", 30.0f, 3}, {0, "Ammo", 15.0f, 0}}},
    };
    for (const Case& c : cases)
    {
        SupplyWorld world;
        SLFormation& ships = world.onBase({"Ships.Transport", "Ships.Cruiser"});
        SLUnit& transport = world.ship(ships, {});
        transport.getCargoHold()->setCapacity(45.0f);
        // The wishes are set on the second unit, the cruiser, while the transport's own template
        // is empty. What the transport is given to carry is therefore for the others of its
        // formation.
        world.get(*std::next(ships.getUnitsId().begin()))->getAmmoTemplate() = c.wanted;
        EXPECT_TRUE(world.docks().supplyUnit(&transport, SLDocker::SUPPLY_FORMATION_AMMO, true)) << c.what;
        expectJobs(c.expected, jobsOf(world.docks()), c.what);
        // The status key follows the dock orders: a supply that queued nothing leaves the
        // transport idle.
        EXPECT_EQ(c.expected.empty() ? "IDS_FT_None" : "IDS_FT_Loading", transport.getStatusKey()) << c.what;
    }
}

TEST(SLDocker, aTankerIsFilledWithOilAndKindsThatDoNotApplyAreRefused)
{
    SupplyWorld world;
    SLFormation& ships = world.onBase({"Ships.Tanker", "Ships.Transport", "Ships.Cruiser"});
    const std::vector<std::int32_t> units(ships.getUnitsId().begin(), ships.getUnitsId().end());
    SLUnit& tanker = *world.get(units[0]);
    SLUnit& transport = *world.get(units[1]);
    SLUnit& cruiser = *world.get(units[2]);

    EXPECT_TRUE(world.docks().supplyUnit(&tanker, SLDocker::SUPPLY_OIL, true));
    expectJobs({{0, "Oil", 500.0f, 0}}, jobsOf(world.docks()), "the store's oil");
    // Each kind of supply fits certain units: oil is refused for a transport and formation
    // ammunition for a cruiser. A refusal, like a null unit, returns false and adds nothing, so
    // the tanker's order remains the only one.
    EXPECT_FALSE(world.docks().supplyUnit(&transport, SLDocker::SUPPLY_OIL, true));
    EXPECT_FALSE(world.docks().supplyUnit(&cruiser, SLDocker::SUPPLY_FORMATION_AMMO, true));
    EXPECT_FALSE(world.docks().supplyUnit(nullptr, SLDocker::SUPPLY_OWN_AMMO, true));
    EXPECT_EQ(1u, world.docks().getDockOrders().size());
}

TEST(SLDocker, anAmmunitionWithoutWeightIsSkippedWithAWarning)
{
    SupplyWorld world;
    // "Mystery" sorts before "Shell" in the map, so the test also shows that skipping a good does
    // not stop the ones after it or fail the supply.
    SLUnit& ship = world.ship(world.onBase(), {{"Mystery", 4.0f}, {"Shell", 1.0f}});
    EXPECT_TRUE(world.docks().supplyUnit(&ship, SLDocker::SUPPLY_OWN_AMMO, true));
    expectJobs({{0, "Shell", 10.0f, 1}}, jobsOf(world.docks()), "only shells");
    EXPECT_TRUE(world.env.log.contains("no weight of ammunition 'Mystery'"));
}

TEST(SLDocker, anAircraftStartsItsAmmunitionChangeWithoutDockOrders)
{
    SupplyWorld world;
    SLFormation& group = world.onBase({});
    const std::int32_t fighter = world.unit("Airplanes.Fighter");
    group.addUnit(fighter, true);
    SLUnit& plane = *world.get(fighter);
    // A precondition: from a fraction of 0.999 up an aircraft counts as armed and no change would
    // start.
    ASSERT_LT(plane.getAmmoFraction(), 0.999f);

    // The refused kind comes first, while the preparation time is still 0, to show that a refusal
    // leaves the aircraft untouched.
    EXPECT_FALSE(world.docks().supplyUnit(&plane, SLDocker::SUPPLY_FORMATION_AMMO, true));
    EXPECT_EQ(0, plane.getPreparationTime());
    EXPECT_TRUE(world.docks().supplyUnit(&plane, SLDocker::SUPPLY_OWN_AMMO, true));
    EXPECT_EQ(20, plane.getPreparationTime());
    EXPECT_NE(0u, plane.getProblems() & ProblemAmmoChange);
    EXPECT_TRUE(world.docks().getDockOrders().empty());
}

namespace
{
// The docks' fighter model with a hold and a rack of two bombs (variant 1),
// counted by the piece.
struct ArmedFighterWorld : SupplyWorld
{
    ArmedFighterWorld()
    {
        const ObjectAttributeRef model = node("Airplanes.Fighter");
        writeChildValue<StringAttribute>(model, "QMU", "fighter");
        writeChildValue<FloatAttribute>(model, "StoreCapacity", 500.0f);
        // Has to match the "Variant" of the port in the rack text below. That port holds 2 * 1 * 1
        // = 2 bombs.
        writeChildValue<IntegerAttribute>(model, "DefaultRack", 1);
        // Bombs go aboard by the piece.
        writeChildValue<BooleanAttribute>(node("Ammos.Bomb"), "Production", true);
        env.provider.resources["fighter_rack.qmu"] =
            "<root><object name=\"Rack\"><object name=\"Ports\"><object name=\"B1\">"
            "<integer name=\"Variant\" value=\"1\"/><string name=\"AmmoType\" value=\"Bomb\"/>"
            "<float name=\"NumbX\" value=\"2\"/><float name=\"NumbY\" value=\"1\"/>"
            "<float name=\"NumbZ\" value=\"1\"/></object></object></object></root>";
        // The racks are read when the manager is made.
        units.reset();
        // The old manager is destroyed before this one is constructed; assigning without the reset
        // would have both alive for a moment. It must happen before the fighter is made, since
        // units belong to the manager.
        units = std::make_unique<SLUnitManager>();
    }
    SLUnit& fighterOnBase()
    {
        SLFormation& group = onBase({});
        const std::int32_t id = unit("Airplanes.Fighter");
        group.addUnit(id, true);
        return *get(id);
    }
};
}

TEST(SLDocker, anAircraftExchangesItsRackWithTheStoreAtOnce)
{
    struct Case
    {
        const char* label;
        std::int32_t aboard;   // bombs in the hold and on the rack before
        std::int32_t stored;   // bombs in the base's store before
        std::int32_t holdAfter;
        std::int32_t storeAfter;
    };
    // What is aboard goes ashore first, then up to 2 bombs come back. In the second case 1 + 5 = 6
    // lie in the store and 2 go up, leaving 4. In the last the single bomb goes ashore and
    // returns. No bomb is gained or lost: aboard plus stored is the same before and after.
    const Case cases[] = {
        {"empty rack, full store", 0, 5, 2, 3},
        {"half a rack comes ashore and a full one goes up", 1, 5, 2, 4},
        {"the store has one bomb", 0, 1, 1, 0},
        {"the store has none", 1, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ArmedFighterWorld world;
        SLUnit& plane = world.fighterOnBase();
        ASSERT_NE(nullptr, plane.getCargoHold());
        ASSERT_NE(nullptr, plane.getLoadout());
        ASSERT_NE(nullptr, plane.getLoadout()->getRack());
        if (c.aboard > 0)
        {
            // The bombs are recorded twice, as cargo in the hold and as loaded on the rack. Both
            // have to be set alike here, and both are checked after the exchange.
            plane.getCargoHold()->addCount("Ammos", "Bomb", c.aboard);
            plane.getLoadout()->loadAmmo("Bomb", c.aboard);
        }
        world.dry().addCount("Ammos", "Bomb", c.stored);
        ASSERT_LT(plane.getAmmoFraction(), 0.999f);

        EXPECT_TRUE(world.docks().supplyUnit(&plane, SLDocker::SUPPLY_OWN_AMMO, true));
        EXPECT_EQ(c.holdAfter, plane.getCargoHold()->getCount("Ammos", "Bomb"));
        EXPECT_FLOAT_EQ(float(c.holdAfter), plane.getLoadout()->getLoaded("Bomb"));
        EXPECT_EQ(c.storeAfter, world.dry().getCount("Ammos", "Bomb"));
        // The preparation time is the same 20 in each case, even where the aircraft ends with the
        // one bomb it had.
        EXPECT_EQ(20, plane.getPreparationTime());
        EXPECT_TRUE(world.docks().getDockOrders().empty());
    }
}

TEST(SLDocker, aFullyArmedAircraftIsLeftAsItIs)
{
    ArmedFighterWorld world;
    SLUnit& plane = world.fighterOnBase();
    plane.getCargoHold()->addCount("Ammos", "Bomb", 2);
    plane.getLoadout()->loadAmmo("Bomb", 2);
    world.dry().addCount("Ammos", "Bomb", 5);
    ASSERT_GE(plane.getAmmoFraction(), 0.999f);
    // Being full is a success, not a refusal: the call returns true but starts no preparation and
    // leaves hold and store alone.
    EXPECT_TRUE(world.docks().supplyUnit(&plane, SLDocker::SUPPLY_OWN_AMMO, true));
    EXPECT_EQ(0, plane.getPreparationTime());
    EXPECT_EQ(5, world.dry().getCount("Ammos", "Bomb"));
    EXPECT_EQ(2, plane.getCargoHold()->getCount("Ammos", "Bomb"));
}

TEST(SLDocker, queriesSumTheDockOrdersOfAUnit)
{
    SupplyWorld world;
    SLFormation& ships = world.onBase({"Ships.Transport", "Ships.Transport", "Ships.Transport", "Ships.Transport"});
    const std::vector<std::int32_t> units(ships.getUnitsId().begin(), ships.getUnitsId().end());
    for (std::int32_t unit : units)
        world.hold(unit).add("Resources", "Iron", 50.0);
    SLDocker& docks = world.docks();
    docks.addDockOrder(world.into(units[0], CargoRecord::makeBulk("Resources", "Iron", 5.0f)), 1);
    docks.addDockOrder(world.into(units[0], CargoRecord::makePieces("Ammos", "Shell", 2, 10.0f)), 1);
    docks.addDockOrder(DockOrder{DockOrder::OUT_OF_UNIT, units[0], CargoRecord::makeBulk("Resources", "Iron", 3.0f)}, 1);
    docks.addDockOrder(world.into(units[1], CargoRecord::makeBulk("Resources", "Iron", 4.0f)), 1);
    docks.addDockOrder(DockOrder{DockOrder::OUT_OF_UNIT, units[2], CargoRecord::makeBulk("Resources", "Iron", 6.0f)}, 1);

    struct AmountCase
    {
        std::int32_t unit;
        std::int32_t type;
        const char* name;
        float expected;
    };
    // For the first unit, loading sums to 5 of iron plus 2 shells of 10, which is 25; unloading is
    // counted apart and gives 3. The last unit has no orders and gets 0.
    const AmountCase amounts[] = {{units[0], 0, "", 25.0f}, {units[0], 0, "Shell", 20.0f}, {units[0], 1, "", 3.0f},
                                  {units[1], 0, "Iron", 4.0f}, {units[3], 0, "", 0.0f}};
    for (const AmountCase& c : amounts)
        EXPECT_FLOAT_EQ(c.expected, docks.getQueuedAmount(c.unit, c.type, c.name)) << c.unit << c.type << c.name;
    // All units together: 3 from the first and 6 from the third.
    EXPECT_FLOAT_EQ(9.0f, docks.getQueuedUnloadWeight());

    const std::pair<std::int32_t, const char*> keys[] = {{units[0], "IDS_Status_Loading_Unloading"},
                                                         {units[1], "IDS_FT_Loading"},
                                                         {units[2], "IDS_FT_Unloading"},
                                                         {units[3], "IDS_FT_None"}};
    for (const auto& [unit, key] : keys)
        EXPECT_EQ(key, docks.getUnitStatusKey(unit)) << unit;

    // Stock already queued to leave is not free: 50 - 6 = 44.
    EXPECT_FLOAT_EQ(44.0f, docks.getUnitFreeAmount(*world.get(units[2]), "Resources", "Iron", 1));
    // For a formation the unloads of all its units count against the hold given: 50 - 3 - 6 = 41,
    // where the first unit's own order alone would leave 47.
    EXPECT_FLOAT_EQ(41.0f, docks.getFormationFreeAmount(ships, world.hold(units[0]), "Resources", "Iron", 1));
}

TEST(SLDocker, storeReservationsCountOnlyStoresThatExist)
{
    SupplyWorld world;
    const std::int32_t unit = world.firstUnit(world.onBase());
    world.docks().addDockOrder(world.into(unit, CargoRecord::makePieces("Ammos", "Shell", 3, 10.0f)), 1);
    struct Case
    {
        const char* what;
        std::int32_t type;
        float capacity;
        std::int32_t expected;
    };
    // The limits that matter: a dry store of 0.5 counts as not existing, so nothing is reserved
    // from it, while -1 means no limit. A temporary hold counts even at capacity 0.
    const Case cases[] = {{"a store of no capacity", CargoHold::DRY, 0.5f, 0},
                          {"a temporary hold whatever its capacity", CargoHold::TEMPORARY, 0.0f, 3},
                          {"a store without limit", CargoHold::DRY, -1.0f, 3},
                          {"a built store", CargoHold::DRY, 100.0f, 3}};
    for (const Case& c : cases)
    {
        // A free-standing hold, not one of the base's stores: the answer depends on the type and
        // capacity of the hold passed in.
        const CargoHold hold(c.type, c.capacity);
        EXPECT_EQ(c.expected, world.docks().getQueuedStoreCount(hold, "Ammos", "Shell", 0)) << c.what;
        EXPECT_FLOAT_EQ(float(c.expected) * 10.0f, world.docks().getQueuedStoreAmount(hold, "Ammos", "Shell", 0))
            << c.what;
    }
}

TEST(SLDocker, theBaseKeepsWhatTheDocksReservedOutOfItsFreeStock)
{
    SupplyWorld world;
    world.dry().take("Ammos", "Ammo", 900.0);
    const std::int32_t unit = world.firstUnit(world.onBase());
    world.base.getCargoManager().addOrder(world.order("Ammos", "Ammo", 30.0f), false, -1.0f);
    ASSERT_TRUE(world.docks().addDockOrder(world.into(unit, CargoRecord::makeBulk("Ammos", "Ammo", 20.0f)), 1));
    // Both kinds of reservation come off the stock: 100 left in the store, less 30 for the cargo
    // order and 20 for the dock order, makes 50.
    EXPECT_FLOAT_EQ(50.0f, world.base.getStoredAmount(CargoHold::DRY, "Ammos", "Ammo"));

    // A loss leaves 10: the order gives up all its 30, then the job 10.
    world.dry().take("Ammos", "Ammo", 90.0);
    // 50 are reserved but 10 remain, so 40 must be given up. The cargo order yields before the
    // dock order: 30 from it, then 10 of the job's 20.
    world.base.fitReservationsToStores();
    // Either outcome is accepted, no list for the destination or an empty one.
    EXPECT_FALSE(world.base.getCargoManager().getOrders(world.far.getId())
                 && !world.base.getCargoManager().getOrders(world.far.getId())->empty());
    EXPECT_FLOAT_EQ(10.0f, world.docks().getDockOrders().front().Cargo.mWeight);
}

TEST(SLDocker, aLoadingUnitsEstimateSharesItsOrdersAmongItsKind)
{
    SupplyWorld world;
    SLFormation& ships = world.onBase({"Ships.Transport", "Ships.Transport", "Ships.Tanker"});
    const std::vector<std::int32_t> units(ships.getUnitsId().begin(), ships.getUnitsId().end());
    ASSERT_TRUE(world.docks().startLoading(
        ships, world.orders({world.order("Resources", "Iron", 300.0f), world.order("Ammos", "Shell", 20.0f, 2),
                             world.order("Resources", "Oil", 100.0f)})));
    const std::int32_t lone = world.firstUnit(world.onBase());
    struct Case
    {
        std::int32_t unit;
        float expected;
    };
    // The two transports share the dry goods: 300 of iron and 20 * 36 = 720 for the shells make
    // 1020, so 510 each. The oil counts for the tanker alone. A unit that is not loading gets 0,
    // and so does an id that belongs to no unit.
    const Case cases[] = {{units[0], (300.0f + 20.0f * 36.0f) / 2.0f}, {units[2], 100.0f}, {lone, 0.0f}, {-5, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, world.docks().getLoadingEstimate(c.unit)) << c.unit;
}
