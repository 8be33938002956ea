/*
 * Checks how a base accounts for the goods in its two stores, hands them to units and formations,
 * and asks another base for people. Each table row builds its own StoreWorld, stocks it, calls an
 * SLBase method and compares the stores, the filed orders or the requests noted by the docks.
 * Promised goods sit as orders in the base's CargoManager, while people come the other way, from
 * the other base. Docks are attached with setDocks before the call that needs them and detached
 * before the world goes away.
 */
#include "SLBase.h"

#include "CargoManager.h"
#include "SLBaseBuilder.h"
#include "SLCargoTestSupport.h"
#include "SLEconomist.h"
#include "SLMen.h"
#include "SLPlayer.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// The docks are a member here while the bases come from CargoWorld, and C++ destroys a derived
// struct's members before its base class. A base still pointing at the docks would outlive them,
// so a test that attaches them must call setDocks(nullptr) before its world ends.
struct StoreWorld : CargoWorld
{
    StoreWorld() : base(baseAt("Home", 40.0f, 100.0f)), other(baseAt("Away", 200.0f, 100.0f)) {}
    CargoHold& dry() { return *base.getCargoStore(CargoHold::DRY); }
    CargoHold& liquid() { return *base.getCargoStore(CargoHold::LIQUID); }
    // Filed at `base`, the sender: CargoOrder takes the receiver's id first and the sender's
    // second. Piece goods pass their number in `quantity` with a weight of 0; weighed goods leave
    // `quantity` at 0.
    void order(const std::string& type, const std::string& id, float weight, std::int32_t quantity = 0)
    {
        base.getCargoManager().addOrder(CargoOrder(other.getId(), base.getId(), type, id, weight, quantity), false,
                                        -1.0f);
    }
    std::vector<float> orderWeights()
    {
        std::vector<float> weights;
        if (const CargoManager::OrderListRef list = base.getCargoManager().getOrders(other.getId()))
            for (const CargoOrder& filed : *list)
                weights.push_back(filed.isPieces() ? static_cast<float>(filed.CargoQuantity) : filed.CargoWeight);
        return weights;
    }
    // Names count from 0 at each call, so a second call for the same kind meets the same names
    // instead of adding buildings. The upgrade level stands on the kind's node and is shared by
    // its buildings.
    void build(const std::string& kind, std::int32_t count, std::int32_t level)
    {
        const ObjectAttributeRef kindNode = getChildObject(base.getBuildings(), kind, true);
        const ObjectAttributeRef buildings = getChildObject(kindNode, "Buildings", true);
        for (std::int32_t i = 0; i < count; ++i)
            getChildObject(buildings, kind + std::to_string(i), true);
        writeChildValue<IntegerAttribute>(kindNode, "UpgradeLevel", level);
    }

    SLBase& base;
    SLBase& other;
    RecordingDocks docks;
};
}

// In the second row 100 in store, less 30 on order and 20 queued at the docks, leaves 50. A
// capacity of 0.5 gives 0, while -1 means no limit and gives the whole 100.
TEST(SLBaseStores, storedAmountIsWhatOrdersAndDocksHaveNotPromised)
{
    struct Case
    {
        const char* what;
        float capacity;
        float ordered;
        float queued;
        float expected;
    };
    const Case cases[] = {
        {"an order of 30", 10000.0f, 30.0f, 0.0f, 70.0f},
        {"an order of 30 and 20 at the docks", 10000.0f, 30.0f, 20.0f, 50.0f},
        {"a store of no capacity", 0.5f, 0.0f, 0.0f, 0.0f},
        {"a home-country store without limit", -1.0f, 0.0f, 0.0f, 100.0f},
    };
    for (const Case& c : cases)
    {
        StoreWorld world;
        world.dry().setCapacity(c.capacity);
        world.dry().recomputeFree();
        world.dry().add("Ammos", "Ammo", 100.0);
        if (c.ordered > 0.0f)
            world.order("Ammos", "Ammo", c.ordered);
        world.docks.jobs.add("Ammos", "Ammo", c.queued);
        world.base.setDocks(&world.docks);
        EXPECT_FLOAT_EQ(c.expected, world.base.getStoredAmount(0, "Ammos", "Ammo")) << c.what;
        world.base.setDocks(nullptr);
    }
}

// 10 pieces less 4 ordered and 3 queued leave 3. The docks are detached by the second check, so
// subtraction alone would give 6; the 0 comes from the capacity.
TEST(SLBaseStores, storedCountSubtractsOrderedAndQueuedPieces)
{
    StoreWorld world;
    world.dry().addCount("Ammos", "Torpedo", 10);
    world.order("Ammos", "Torpedo", 0.0f, 4);
    world.docks.jobs.addCount("Ammos", "Torpedo", 3);
    world.base.setDocks(&world.docks);
    EXPECT_EQ(3, world.base.getStoredCount("Ammos", "Torpedo"));
    world.base.setDocks(nullptr);
    world.dry().setCapacity(0.0f);
    EXPECT_EQ(0, world.base.getStoredCount("Ammos", "Torpedo"));
}

// Iron falls to 300, so its order for 400 is cut to 300. No coal is left, so that order disappears
// instead of staying at 0. Torpedoes fall from 5 to 2, and their order from 4 to 2. The 50 seamen
// aren't goods of the stores and keep their order, which makes three entries out of four orders.
TEST(SLBaseStores, promisesShrinkToWhatALossLeftInTheStores)
{
    StoreWorld world;
    world.other.getCargoStore(CargoHold::DRY)->setCapacity(100000.0f);
    world.dry().add("Resources", "Iron", 500.0);
    world.dry().add("Resources", "Coal", 100.0);
    world.dry().addCount("Ammos", "Torpedo", 5);
    world.order("Resources", "Iron", 400.0f);
    world.order("Resources", "Coal", 100.0f);
    world.order("Ammos", "Torpedo", 0.0f, 4);
    world.order("Men", "Seamen", 50.0f);
    world.dry().take("Resources", "Iron", 200.0);
    world.dry().take("Resources", "Coal", 100.0);
    world.dry().takeCount("Ammos", "Torpedo", 3);

    world.base.fitReservationsToStores();
    EXPECT_EQ((std::vector<float>{300.0f, 2.0f, 50.0f}), world.orderWeights());
}

// The loss share grows with the minutes: 20000 x 4.6296295e-6 is about 0.0926. Oil in a tank of
// level 0 bears all of it; the store at level 2 divides it by 3, so the dry goods are given about
// 0.0309.
TEST(SLBaseStores, storageLossDependsOnMinutesAndTheStoresUpgradeLevel)
{
    StoreWorld world;
    world.build("Store", 1, 2);
    world.build("Tank", 1, 0);
    world.dry().add("Resources", "Iron", 1000.0);
    world.dry().addCount("Ammos", "Torpedo", 1000);
    world.liquid().add("Resources", "Oil", 1000.0);
    CargoHold expectedDry(CargoHold::DRY, 10000.0f);
    expectedDry.add("Resources", "Iron", 1000.0);
    expectedDry.addCount("Ammos", "Torpedo", 1000);
    CargoHold expectedLiquid(CargoHold::LIQUID, 10000.0f);
    expectedLiquid.add("Resources", "Oil", 1000.0);

    const float minutes = 20000.0f;
    // Both runs start from the same random table, so the expected holds get the same draws as the
    // base's stores. The liquid hold has to go first below, as in the base; swapping the two calls
    // would hand each hold the other's draws.
    OgreExt::Math::buildRandTable(77);
    world.base.applyStorageLoss(minutes);
    OgreExt::Math::buildRandTable(77);
    expectedLiquid.applyLoss(minutes * 4.6296295e-6f, true);
    expectedDry.applyLoss(minutes * 4.6296295e-6f / 3.0f, true);

    EXPECT_FLOAT_EQ(expectedLiquid.getAmount("Resources", "Oil"), world.liquid().getAmount("Resources", "Oil"));
    EXPECT_FLOAT_EQ(expectedDry.getAmount("Resources", "Iron"), world.dry().getAmount("Resources", "Iron"));
    EXPECT_EQ(expectedDry.getCount("Ammos", "Torpedo"), world.dry().getCount("Ammos", "Torpedo"));
    EXPECT_LT(world.liquid().getAmount("Resources", "Oil"), 1000.0f);
}

// The guns hold 10 of 30, so each row takes 20 from the dry store and 100 becomes 80; the hold
// counts as changed even when no fuel is taken. A tank 0.005 short still ends at its maximum, but
// fuelTaken stays false for so small a gap.
TEST(SLBaseStores, supplyUnitFillsGunAmmunitionAndFuel)
{
    struct Case
    {
        const char* what;
        float fuel;
        bool fuelTaken;
    };
    const Case cases[] = {{"a full tank", 100.0f, false}, {"0.005 short", 99.995f, false}, {"half full", 50.0f, true}};
    for (const Case& c : cases)
    {
        StoreWorld world;
        writeChildValue<FloatAttribute>(world.node("Ships.Transport.Prototype"), "AmmoWeight", 30.0f);
        writeChildValue<FloatAttribute>(world.node("Ships.Transport"), "MaxFuel", 100.0f);
        const std::int32_t id = world.fuelledUnit("Ships.Transport");
        SLUnit& unit = *world.get(id);
        unit.setFuel(c.fuel);
        unit.setAirGunsAmmo(10.0f);
        world.dry().add("Ammos", "Ammo", 100.0);
        world.liquid().add("Resources", "Oil", 100.0);
        const float maxFuel = unit.getMaxFuel();

        const SLBase::SupplyResult result = world.base.supplyUnit(unit);
        EXPECT_EQ(c.fuelTaken, result.fuelTaken) << c.what;
        EXPECT_TRUE(result.holdChanged) << c.what;
        EXPECT_FLOAT_EQ(maxFuel, unit.getFuel()) << c.what;
        EXPECT_FLOAT_EQ(30.0f, unit.getAirGunsAmmo()) << c.what;
        EXPECT_FLOAT_EQ(80.0f, world.dry().getAmount("Ammos", "Ammo")) << c.what;
    }
}

// The docks note pairs of unit and request, where 1 is ammunition and 2 is fuel. Request 1 needs
// two things: a free stock that reaches the reserve of the user's base (10000 at the main base,
// 5000 elsewhere, none for a computer player), and a formation no more than nine tenths full.
TEST(SLBaseStores, supplyFormationAsksForAmmunitionOnlyAboveTheReserve)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        bool mainBase;
        float freeAmmo;
        float ammoFraction;
        bool ammoAsked;
    };
    const Case cases[] = {
        {"the user's main base at its reserve", 0, true, 10000.0f, 0.5f, true},
        {"the user's main base below its reserve", 0, true, 9999.0f, 0.5f, false},
        {"another base of the user at its reserve", 0, false, 5000.0f, 0.5f, true},
        {"another base of the user below it", 0, false, 4999.0f, 0.5f, false},
        {"a computer player's base", 1, true, 1.0f, 0.5f, true},
        {"a formation nine tenths full", 1, true, 1.0f, 0.9f, true},
        {"a formation above nine tenths", 1, true, 1.0f, 0.95f, false},
    };
    for (const Case& c : cases)
    {
        StoreWorld world;
        world.base.setOwner(c.owner);
        world.base.setMainBase(c.mainBase);
        world.base.setOption(SLBase::FUEL_LEVEL_OPT, false);
        world.dry().setCapacity(100000.0f);
        world.dry().add("Ammos", "Ammo", c.freeAmmo);
        writeChildValue<FloatAttribute>(world.node("Ships.Transport.Prototype"), "AmmoWeight", 100.0f);
        SLFormation& ships = world.transporter(40.0f, 100.0f);
        const std::int32_t unitId = ships.getAllUnits().front();
        world.get(unitId)->getCargoHold()->add("Ammos", "Ammo", 100.0f * c.ammoFraction);
        world.base.setDocks(&world.docks);

        world.base.supplyFormation(ships);
        const std::vector<std::pair<std::int32_t, std::int32_t>> expected =
            c.ammoAsked ? std::vector<std::pair<std::int32_t, std::int32_t>>{{unitId, 0}, {unitId, 1}, {unitId, 2}}
                        : std::vector<std::pair<std::int32_t, std::int32_t>>{{unitId, 0}, {unitId, 2}};
        EXPECT_EQ(expected, world.docks.supplied) << c.what;
        world.base.setDocks(nullptr);
    }
}

// The 500 of oil equals the fuel level, so nothing lies above the reserve and request 2, the fuel,
// must not appear.
TEST(SLBaseStores, supplyFormationKeepsTheFuelLevel)
{
    StoreWorld world;
    world.base.setOwner(1);
    world.base.setOption(SLBase::FUEL_LEVEL_OPT, true);
    world.base.setFuelLevel(500.0f);
    world.liquid().add("Resources", "Oil", 500.0);
    SLFormation& ships = world.transporter(40.0f, 100.0f);
    world.base.setDocks(&world.docks);
    world.base.supplyFormation(ships);
    for (const auto& [unit, what] : world.docks.supplied)
        EXPECT_NE(2, what);
    world.base.setDocks(nullptr);
}

// Two units wanting 150 make 300. Pieces are summed before they become a whole number: 2.5 twice
// is 5, where cutting each want first would give 4. Mines are wanted too but are absent from the
// player's modification table, so they get no entry.
TEST(SLBaseStores, ammoNeedsSumTheRegisteredFormationsAvailableWants)
{
    StoreWorld world;
    SLFormation& ships = world.transporter(40.0f, 100.0f, {"Ships.Transport", "Ships.Transport"});
    ships.enterBase(world.base.getId(), false);
    for (std::int32_t unitId : ships.getAllUnits())
    {
        world.get(unitId)->getAmmoTemplate()["Ammo"] = 150.0f;
        world.get(unitId)->getAmmoTemplate()["Torpedo"] = 2.5f;
        world.get(unitId)->getAmmoTemplate()["Mine"] = 4.0f;
    }
    getChildObject(getChildObject(world.host.params, "Ammos", true), "Ammo", true);
    ObjectAttributeRef table = world.ai->getPlayer(0)->getEconomist().getModifications();
    ASSERT_TRUE(table);
    for (const char* name : {"Ammo", "Torpedo"})
        getChildObject(getChildObject(getChildObject(table, "Ammos", true), name, true), name, true);

    world.base.updateAmmoNeeds();
    EXPECT_FLOAT_EQ(300.0f, world.base.getAmmoNeeds().getAmount("Ammos", "Ammo"));
    EXPECT_EQ(5, world.base.getAmmoNeeds().getCount("Ammos", "Torpedo"));
    EXPECT_EQ(nullptr, world.base.getAmmoNeeds().find("Ammos", "Mine"));
}

// The second argument of the call is the target, the third the number wanted. With 100 present and
// a target of 400, a wish for 2000 is cut to 300. A wish for 50 under a minimum of 100 returns 50
// but files no order, so the return value alone doesn't tell whether people are coming.
TEST(SLBaseStores, orderMenDeliveryOrdersPeopleFromAWellPeopledBase)
{
    struct Case
    {
        const char* what;
        std::int32_t sourceSeamen;
        bool pending;
        std::int32_t amount;
        std::int32_t minimum;
        std::int32_t expected;
        bool ordered;
    };
    const Case cases[] = {
        {"a source of 999 people", 999, false, 200, 1, 0, false},
        {"an order already under way", 5000, true, 200, 1, 0, false},
        {"up to the target", 5000, false, 2000, 1, 300, true},
        {"fewer than the configured minimum", 5000, false, 50, 100, 50, false},
        {"less than one", 5000, false, 0, 1, 0, false},
    };
    for (const Case& c : cases)
    {
        StoreWorld world;
        world.host.setInt("StrategLevel.Misc.MenDelivery.MinSeamen", c.minimum);
        world.other.getMen().addMen(0, 0, c.sourceSeamen, 0.5f);
        world.base.getMen().addMen(0, 0, 100, 0.5f);
        if (c.pending)
            world.other.getCargoManager().addOrder(
                CargoOrder(world.base.getId(), world.other.getId(), "Men", "Seamen", 10.0f, 0), false, -1.0f);
        const std::int32_t before = world.other.getCargoManager().countOrdersTo(world.base.getId(), "Seamen");

        EXPECT_EQ(c.expected, world.base.orderMenDelivery(0, 400, c.amount, world.other)) << c.what;
        EXPECT_EQ(before + (c.ordered ? 1 : 0),
                  world.other.getCargoManager().countOrdersTo(world.base.getId(), "Seamen"))
            << c.what;
    }
}

TEST(SLBaseStores, orderMenDeliveryCapsAnOrderAt1000People)
{
    StoreWorld world;
    world.other.getMen().addMen(3, 0, 5000, 0.5f);
    // Houses enough for the people ordered.
    world.build("House", 40, 0);
    EXPECT_EQ(1000, world.base.orderMenDelivery(3, 5000, 3000, world.other));
    const CargoManager::OrderListRef list = world.other.getCargoManager().getOrders(world.base.getId());
    ASSERT_TRUE(list);
    EXPECT_FLOAT_EQ(1000.0f, list->front().CargoWeight);
    EXPECT_EQ("Engineers", list->front().CargoId);
}

// The 30 of iron on order stay counted, where getStoredAmount would leave 50. Oil is read from the
// liquid store alone: the 5 in the dry store don't add to the 60.
TEST(SLBaseStores, resourceAmountCountsPromisedGoodsToo)
{
    StoreWorld world;
    world.dry().add("Resources", "Iron", 80.0);
    world.liquid().add("Resources", "Oil", 60.0);
    world.dry().add("Resources", "Oil", 5.0);
    world.order("Resources", "Iron", 30.0f);
    EXPECT_FLOAT_EQ(80.0f, world.base.getResourceAmount("Iron"));
    EXPECT_FLOAT_EQ(60.0f, world.base.getResourceAmount("Oil"));
    EXPECT_FLOAT_EQ(0.0f, world.base.getResourceAmount("Coal"));
}
