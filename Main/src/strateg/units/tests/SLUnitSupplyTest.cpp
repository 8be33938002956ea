/*
 * Checks a unit's supplies: fuel burnt and taken on, the fuel it needs to get home, the airplane's
 * racks, and ammunition moved into the hold. The tests run on one set of parameters,
 * SUPPLY_PARAMS, and a rack file that SupplyWorld adds before it builds the manager. A unit
 * derives its ammo template and fuel capacity from its type and rack variant, refill() turns the
 * template into cargo within the hold's capacity, and the loadout tracks what hangs on the rack.
 * Expected values are mostly written as the formula they come from, so a change in SUPPLY_PARAMS
 * has to be followed through the tests.
 */
#include "CargoHold.h"
#include "SLAmmoLoadout.h"
#include "SLMainAI.h"
#include "SLUnit.h"
#include "SLUnitTestSupport.h"
#include "TreeValues.h"

#include "QMCC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Cruiser 0, Fighter 1, Tanker 2; a barge without a cruising speed; the
// fighter's racks: variant 1 two bombs, variant 2 a drop tank and rockets.
const char* const SUPPLY_PARAMS =
    "<root><object name=\"GameParams\">" SL_UNIT_TEST_TYPES
    "<object name=\"UnitsByType\">"
    "<object name=\"0\"><object name=\"Cruiser\"><string name=\"ChildTable\" value=\"Ships\"/></object>"
    "<object name=\"Barge\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>"
    "<object name=\"1\"><object name=\"Fighter\"><string name=\"ChildTable\" value=\"Airplanes\"/></object></object>"
    "<object name=\"2\"><object name=\"Tanker\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>"
    "</object>"
    "<object name=\"Ships\">"
    "<object name=\"Cruiser\"><integer name=\"Type\" value=\"0\"/><float name=\"Speed\" value=\"30\"/>"
    "<float name=\"MaxSpeed\" value=\"35\"/><float name=\"Fuel\" value=\"1500\"/>"
    "<float name=\"StoreCapacity\" value=\"1000\"/>"
    "<string name=\"AmmoLoadingTemplate\" value=\"Shell 25 Torpedo 25\"/>"
    "<object name=\"Prototype\"><float name=\"FuelConsumption\" value=\"60\"/></object></object>"
    "<object name=\"Barge\"><integer name=\"Type\" value=\"0\"/><float name=\"Fuel\" value=\"100\"/>"
    "<object name=\"Prototype\"><float name=\"FuelConsumption\" value=\"6\"/></object></object>"
    "<object name=\"Tanker\"><integer name=\"Type\" value=\"2\"/><float name=\"StoreCapacity\" value=\"500\"/>"
    "<object name=\"Prototype\"/></object>"
    "</object>"
    "<object name=\"Airplanes\">"
    "<object name=\"Fighter\"><integer name=\"Type\" value=\"1\"/><string name=\"QMU\" value=\"fighter\"/>"
    "<float name=\"MaxWeight\" value=\"3000\"/><float name=\"Fuel\" value=\"400\"/>"
    "<float name=\"StoreCapacity\" value=\"2000\"/><integer name=\"DefaultRack\" value=\"1\"/>"
    "<string name=\"RacksVsShip\" value=\"1;2\"/><string name=\"RacksVsAirplane\" value=\"2\"/>"
    "<object name=\"Prototype\"><float name=\"MaxFuel\" value=\"400\"/><float name=\"Weight\" value=\"2000\"/>"
    "<float name=\"AmmoWeight\" value=\"100\"/><float name=\"Speed\" value=\"300\"/>"
    "<float name=\"FuelConsumption\" value=\"2\"/></object></object>"
    "</object>"
    "<object name=\"Ammos\">"
    "<object name=\"Ammo\"><float name=\"Weight\" value=\"1\"/></object>"
    "<object name=\"Shell\"><float name=\"Weight\" value=\"1\"/><boolean name=\"Production\" value=\"true\"/>"
    "<string name=\"Analog\" value=\"ShellB;ShellC\"/></object>"
    "<object name=\"ShellB\"><float name=\"Weight\" value=\"1\"/><boolean name=\"Production\" value=\"true\"/></object>"
    "<object name=\"Torpedo\"><float name=\"Weight\" value=\"1\"/><boolean name=\"Production\" value=\"true\"/></object>"
    "<object name=\"Bomb\"><float name=\"Weight\" value=\"100\"/><boolean name=\"Production\" value=\"true\"/></object>"
    "<object name=\"Gun20\"><float name=\"Weight\" value=\"2\"/></object>"
    "<object name=\"R4M_AA\"><float name=\"Weight\" value=\"5\"/><boolean name=\"Production\" value=\"true\"/></object>"
    "<object name=\"DropTank\"><float name=\"Weight\" value=\"100\"/><string name=\"AmmoType\" value=\"DropFuelTank\"/>"
    "<float name=\"WeightExplosive\" value=\"300\"/></object>"
    "</object>"
    "<object name=\"Resources\"><object name=\"Oil\"><float name=\"Weight\" value=\"1\"/></object></object>"
    "</object></root>";

// A port of the fighter's rack file: NumbX × NumbY × NumbZ pieces.
std::string rackPort(const std::string& name, int variant, const std::string& ammo, int count)
{
    // The whole count goes into NumbX and the other two factors stay 1, so the product equals the
    // count: rackPort("B3", 2, "R4M_AA", 4) gives 4 × 1 × 1 = 4 rockets.
    return "<object name=\"" + name + "\"><integer name=\"Variant\" value=\"" + std::to_string(variant)
           + "\"/><string name=\"AmmoType\" value=\"" + ammo + "\"/><float name=\"NumbX\" value=\""
           + std::to_string(count) + "\"/><float name=\"NumbY\" value=\"1\"/><float name=\"NumbZ\" value=\"1\"/></object>";
}

// Extends the common test world with the supply parameters and the fighter's racks. The base
// constructor has already made a manager by the time the body runs, which is why the body replaces
// it.
struct SupplyWorld : SLUnitTestWorld
{
    SupplyWorld() : SLUnitTestWorld(SUPPLY_PARAMS)
    {
        // The resource name is the type's QMU value "fighter" with "_rack.qmu" added. Variant 2 is
        // spread over three ports, B2 to B4, which together form one rack.
        env.provider.resources["fighter_rack.qmu"] =
            "<root><object name=\"Rack\"><object name=\"Ports\">" + rackPort("B1", 1, "Bomb", 2)
            + rackPort("B2", 2, "DropTank", 1) + rackPort("B3", 2, "R4M_AA", 4) + rackPort("B4", 2, "Gun20", 10)
            + "</object></object></root>";
        // The old manager is destroyed first; a plain assignment would build the new one while the
        // old still existed.
        manager.reset();
        manager = std::make_unique<SLUnitManager>();
    }
    // Makes a new unit on each call, so two calls with the same path give two separate units. The
    // manager owns them, and the reference is good only as long as that manager lives.
    SLUnit& unit(const std::string& path) { return *manager->getUnit(create(path)); }
};
}

// Time is in minutes, so 60 minutes at cruising speed burn the hourly rate of 60. At 1.2 times
// that speed the factor is 1.2³ = 1.728, which burns 103.68 and leaves 896.32; at half speed it is
// 1/8, which burns 7.5.
TEST(SLUnit, fuelLawSpendsByTheCubeOfTheSpeedRatio)
{
    SupplyWorld world;
    SLUnit& cruiser = world.unit("Ships.Cruiser");
    SLUnit& barge = world.unit("Ships.Barge");
    struct Case { SLUnit* unit; float speedFactor; float used; };
    const Case cases[] = {
        {&cruiser, 1.2f, 60.0f * 1.728f},
        {&cruiser, 0.5f, 60.0f / 8.0f},
        {&cruiser, 1.0f, 60.0f},
        {&barge, 3.0f, 6.0f},   // no cruising speed: the hourly rate
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speedFactor);
        c.unit->setFuel(1000.0f);
        // The barge has no cruising speed to scale, so it is driven at a plain 40 and its row's
        // factor serves only as a trace label.
        const float speed = c.unit->getSpeed() > 0.0f ? c.unit->getSpeed() * c.speedFactor : 40.0f;
        EXPECT_TRUE(c.unit->expendFuel(60.0, speed));
        EXPECT_NEAR(1000.0f - c.used, c.unit->getFuel(), 0.01f);
    }
}

// An empty tank refuses the trip and returns false. A tank that holds too little still returns
// true and is cut off at zero rather than going negative.
TEST(SLUnit, expendFuelStopsAtAnEmptyTank)
{
    SupplyWorld world;
    SLUnit& cruiser = world.unit("Ships.Cruiser");
    cruiser.setFuel(0.0f);
    EXPECT_FALSE(cruiser.expendFuel(60.0, cruiser.getSpeed()));
    EXPECT_FLOAT_EQ(0.0f, cruiser.getFuel());
    cruiser.setFuel(0.5f);
    EXPECT_TRUE(cruiser.expendFuel(60.0, cruiser.getSpeed()));
    EXPECT_FLOAT_EQ(0.0f, cruiser.getFuel());
    // The counter shows the full demand of the second call, 60, and not the 0.5 that was in the
    // tank; the refused call added nothing.
    EXPECT_NEAR(60.0f, cruiser.getFuelUsed(), 0.01f);
}

// The reserve is hours × hourly rate × cube of the speed ratio × 1.1. At cruising speed 111.12 /
// 55.56 = 2 hours, so 2 × 60 × 1.1 = 132; at half speed 4 hours at 7.5 give 33. With no distance
// or no speed there is no trip to reckon, and a tenth of the tank is used instead: 150 of 1500 for
// the cruiser, 10 of 100 for the barge.
TEST(SLUnit, criticalFuelIsTheWayHomePlusATenth)
{
    SupplyWorld world;
    SLUnit& cruiser = world.unit("Ships.Cruiser");
    SLUnit& barge = world.unit("Ships.Barge");
    struct Case { SLUnit* unit; float distance; float speedFactor; float critical; };
    const Case cases[] = {
        {&cruiser, 111.12f, 1.0f, 111.12f / 55.56f * 60.0f * 1.1f},
        {&cruiser, 111.12f, 0.5f, 111.12f / 27.78f * 60.0f / 8.0f * 1.1f},
        {&cruiser, 0.0f, 1.0f, 150.0f},
        {&cruiser, 100.0f, 0.0f, 150.0f},
        {&barge, 100.0f, 1.0f, 10.0f},   // no cruising speed
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.distance) + " at " + std::to_string(c.speedFactor));
        c.unit->setCriticalFuel(c.distance, c.unit->getSpeed() * c.speedFactor);
        EXPECT_NEAR(c.critical, c.unit->getCriticalFuel(), 0.01f);
    }
}

// Sets the same critical fuel as setCriticalFuel(), but the cube law is measured from the top
// speed instead of the cruising speed. Two hours at top speed need 2 × 60 × 1.1 = 132. The
// fallback differs too: it is a tenth of the hourly rate, 6, and not a tenth of the tank.
TEST(SLUnit, fuelUseIsJudgedAgainstTheTopSpeed)
{
    SupplyWorld world;
    SLUnit& cruiser = world.unit("Ships.Cruiser");
    SLUnit& barge = world.unit("Ships.Barge");
    // The top speed is read back from the unit because the getter gives a converted value, not the
    // 35 written in the parameters.
    const float top = cruiser.getMaxSpeed();
    struct Case { SLUnit* unit; float distance; float speed; float critical; };
    const Case cases[] = {
        {&cruiser, 2.0f * top, top, 2.0f * 60.0f * 1.1f},
        {&cruiser, 2.0f * top, top / 2.0f, 4.0f * 60.0f / 8.0f * 1.1f},
        {&cruiser, -1.0f, -1.0f, 6.0f},   // idle on a base: a tenth of the hourly rate
        {&cruiser, 100.0f, 0.0f, 6.0f},
        {&barge, 100.0f, 50.0f, 100.0f * 6.0f / 50.0f * 1.1f},   // no top speed
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.distance) + " at " + std::to_string(c.speed));
        c.unit->setFuelUse(c.distance, c.speed);
        EXPECT_NEAR(c.critical, c.unit->getCriticalFuel(), 0.01f);
    }
}

// Ten minutes allow 20 units each. The first ship takes all 20, the second has room for only 10,
// and the pool falls from 50 to 20. The calls share the pool, so each one sees what the earlier
// ones left.
TEST(SLUnit, refuelTakesTwoAMinuteFromThePool)
{
    SupplyWorld world;
    SLUnit& first = world.unit("Ships.Cruiser");
    SLUnit& second = world.unit("Ships.Cruiser");
    SLUnit& scout = world.unit("Ships.Cruiser");
    first.setFuel(1000.0f);
    second.setFuel(1490.0f);
    scout.setFuel(0.0f);
    scout.setProblem(ProblemScouting, true);
    float pool = 50.0f;
    EXPECT_FALSE(first.refuel(10.0, &pool));
    // This call fills the tank to 1500 and still returns false; only the next call, which finds it
    // full, returns true.
    EXPECT_FALSE(second.refuel(10.0, &pool));
    // A scouting unit returns true at once, so the caller need not wait for it, yet its tank and
    // the pool stay as they were.
    EXPECT_TRUE(scout.refuel(10.0, &pool));
    EXPECT_FLOAT_EQ(1020.0f, first.getFuel());
    EXPECT_FLOAT_EQ(1500.0f, second.getFuel());
    EXPECT_FLOAT_EQ(0.0f, scout.getFuel());
    EXPECT_FLOAT_EQ(20.0f, pool);
    EXPECT_TRUE(second.refuel(10.0, &pool));   // full
}

// The amount moved is the smaller of the room left and what the other unit has: from 1400 of 1500
// with 300 on offer, 100 moves and 200 stays behind. The result tells whether the tank is full,
// not whether anything moved. The last row shows the tolerance, as 1499.995 counts as full even
// with an empty donor.
TEST(SLUnit, takeFuelFromFillsUpToTheCapacity)
{
    SupplyWorld world;
    SLUnit& unit = world.unit("Ships.Cruiser");
    SLUnit& tanker = world.unit("Ships.Cruiser");
    struct Case { float fuel; float other; bool full; float after; float otherAfter; };
    const Case cases[] = {
        {1400.0f, 50.0f, false, 1450.0f, 0.0f},
        {1400.0f, 300.0f, true, 1500.0f, 200.0f},
        {1499.995f, 0.0f, true, 1499.995f, 0.0f},
    };
    for (const Case& c : cases)
    {
        unit.setFuel(c.fuel);
        tanker.setFuel(c.other);
        EXPECT_EQ(c.full, unit.takeFuelFrom(tanker)) << c.fuel << " + " << c.other;
        EXPECT_FLOAT_EQ(c.after, unit.getFuel());
        EXPECT_FLOAT_EQ(c.otherAfter, tanker.getFuel());
    }
}

// Follows one fighter from its default rack through a listed variant to an unlisted one, so each
// step starts from the state left by the one before.
TEST(SLUnit, rackVariantChangesTheTemplateAndTheFuelCapacity)
{
    SupplyWorld world;
    world.host.debug = true;
    SLUnit& fighter = world.unit("Airplanes.Fighter");
    ASSERT_NE(nullptr, fighter.getLoadout());
    EXPECT_EQ(1, fighter.getRackVariant());
    EXPECT_FLOAT_EQ(2.0f, fighter.getAmmoTemplate().at("Bomb"));
    EXPECT_FLOAT_EQ(400.0f, fighter.getMaxFuel());   // the tank alone; the bombs leave room

    EXPECT_TRUE(fighter.setRackVariant(2, false));
    // The bombs of the old rack stay in the template with a count of 0 instead of being removed,
    // so at() still finds them.
    EXPECT_FLOAT_EQ(0.0f, fighter.getAmmoTemplate().at("Bomb"));
    EXPECT_FLOAT_EQ(4.0f, fighter.getAmmoTemplate().at("R4M_AA"));
    // The type's AmmoWeight of 100 and the rack's ten Gun20 at weight 2 share the one "Ammo"
    // entry.
    EXPECT_FLOAT_EQ(100.0f + 20.0f, fighter.getAmmoTemplate().at("Ammo"));
    // A drop tank is not ammunition: it shows up as fuel capacity, its WeightExplosive of 300
    // being added to the 400 of the main tank.
    EXPECT_EQ(0u, fighter.getAmmoTemplate().count("DropTank"));
    // free 1000 − rack 100 + 20 + 20 − guns 100 = 760 ≥ 400 + 300
    EXPECT_FLOAT_EQ(700.0f, fighter.getMaxFuel());

    // The rack file has no variant 7. Without the second argument the call is refused and variant
    // 2 stays; with it the number is stored although there is no rack behind it, so getRack() is
    // null and the template drops to the guns' own 100.
    EXPECT_FALSE(fighter.setRackVariant(7, false));
    EXPECT_EQ(2, fighter.getRackVariant());
    EXPECT_TRUE(fighter.setRackVariant(7, true));
    EXPECT_EQ(7, fighter.getRackVariant());
    EXPECT_FLOAT_EQ(0.0f, fighter.getAmmoTemplate().at("R4M_AA"));
    EXPECT_FLOAT_EQ(100.0f, fighter.getAmmoTemplate().at("Ammo"));
    EXPECT_EQ(nullptr, fighter.getLoadout()->getRack());
    // A ship has no racks, so even the forced call fails.
    EXPECT_FALSE(world.unit("Ships.Cruiser").setRackVariant(1, true));
}

// Target class 1 is judged by RacksVsShip, "1;2", and class 2 by RacksVsAirplane, "2". Variant 2
// is in both lists and is still turned down for 0, 3 and 5, which have no list here.
TEST(SLUnit, rackSuitsTheTargetClassesItsTypeLists)
{
    SupplyWorld world;
    SLUnit& fighter = world.unit("Airplanes.Fighter");
    struct Case { int variant; std::int32_t target; bool suited; };
    const Case cases[] = {{1, 1, true}, {1, 2, false}, {2, 2, true}, {2, 3, false}, {2, 5, false}, {2, 0, false}};
    for (const Case& c : cases)
    {
        fighter.setRackVariant(static_cast<std::uint8_t>(c.variant), true);
        EXPECT_EQ(c.suited, fighter.isRackSuitedFor(c.target)) << c.variant << " vs " << c.target;
    }
}

// The template asks for 25 of each and a piece weighs 1. In supply mode the kinds take turns by
// tens, so a hold of 20 gets 10 and 10, and one of 60 stops at the template's 25 and 25 with room
// to spare. Outside supply mode the first kind is served in full before the next, which leaves no
// room for torpedoes in a hold of 20.
TEST(SLUnit, refillInSupplyModeSharesTheHoldInRoundsOfTen)
{
    struct Case { float capacity; bool supply; std::int32_t shells; std::int32_t torpedoes; };
    const Case cases[] = {
        {20.0f, true, 10, 10},
        {40.0f, true, 20, 20},
        {60.0f, true, 25, 25},
        {20.0f, false, 20, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.capacity) + (c.supply ? " supply" : " own"));
        SupplyWorld world;
        SLUnit& cruiser = world.unit("Ships.Cruiser");
        // Supply mode works from a separate template, which is filled here through the returned
        // reference.
        cruiser.getSupplyTemplate() = cruiser.getAmmoTemplate();
        cruiser.getCargoHold()->setCapacity(c.capacity);
        cruiser.refill(c.supply, true, true);
        EXPECT_EQ(c.shells, cruiser.getCargoHold()->getCount("Ammos", "Shell"));
        EXPECT_EQ(c.torpedoes, cruiser.getCargoHold()->getCount("Ammos", "Torpedo"));
    }
}

TEST(SLUnit, refillTakesOnlyWhatTheOwnersEconomistHasAvailable)
{
    SupplyWorld world;
    SLMainAI ai;
    ai.createPlayer("USA");
    const std::uint8_t owner = 0;
    // Only the shell is entered as available to this owner. The torpedo stays out of the hold
    // until the third argument of refill() is true, which lifts the check.
    world.manager->getAvailableModifications(owner)->getOrCreateByPath(AttributePath("Ammos.Shell.Shell"), ATTR_OBJECT);
    struct Case { bool free; std::int32_t torpedoes; };
    for (const Case& c : {Case{false, 0}, Case{true, 25}})
    {
        SLUnit& cruiser = world.unit("Ships.Cruiser");
        cruiser.setOwner(owner);
        cruiser.refill(false, true, c.free);
        EXPECT_EQ(25, cruiser.getCargoHold()->getCount("Ammos", "Shell")) << c.free;
        EXPECT_EQ(c.torpedoes, cruiser.getCargoHold()->getCount("Ammos", "Torpedo")) << c.free;
    }
}

// With oil at weight 1, the amount equals the whole StoreCapacity of 500.
TEST(SLUnit, aTankerInSupplyModeFillsWithOil)
{
    SupplyWorld world;
    SLUnit& tanker = world.unit("Ships.Tanker");
    tanker.refill(true, true, true);
    EXPECT_FLOAT_EQ(500.0f, tanker.getCargoHold()->getAmount("Resources", "Oil"));
}

// One refill fills the hold and arms the loadout. The hold's 120 of "Ammo" covers 100 for the
// type's own guns and 20 for the rack guns, which at weight 2 makes ten Gun20. The rockets are
// counted both in the hold and as loaded on the rack.
TEST(SLUnit, refillLoadsTheRackAndTheGuns)
{
    SupplyWorld world;
    SLUnit& fighter = world.unit("Airplanes.Fighter");
    fighter.setRackVariant(2, false);
    fighter.refill(false, true, true);
    EXPECT_EQ(4, fighter.getCargoHold()->getCount("Ammos", "R4M_AA"));
    EXPECT_FLOAT_EQ(4.0f, fighter.getLoadout()->getLoaded("R4M_AA"));
    EXPECT_FLOAT_EQ(120.0f, fighter.getCargoHold()->getAmount("Ammos", "Ammo"));
    EXPECT_FLOAT_EQ(100.0f, fighter.getAirGunsAmmo());
    EXPECT_FLOAT_EQ(10.0f, fighter.getLoadout()->getLoaded("Gun20"));
    std::string rocket;
    EXPECT_FLOAT_EQ(4.0f, fighter.getLoadout()->getRocketAmmo(rocket));
}

TEST(SLUnit, replenishFromStopsWhenTheHoldIsFull)
{
    SupplyWorld world;
    SLUnit& cruiser = world.unit("Ships.Cruiser");
    // At weight 1 there is room for a single piece. The shell takes it, and the torpedoes must
    // stay in the source.
    cruiser.getCargoHold()->setCapacity(1.0f);
    CargoHold source(CargoHold::DRY, -1.0f);
    source.addCount("Ammos", "Shell", 5);
    source.addCount("Ammos", "Torpedo", 5);
    cruiser.replenishFrom(source, 100.0f, true);
    EXPECT_EQ(1, cruiser.getCargoHold()->getCount("Ammos", "Shell"));
    EXPECT_EQ(0, cruiser.getCargoHold()->getCount("Ammos", "Torpedo"));
    EXPECT_EQ(5, source.getCount("Ammos", "Torpedo"));

    cruiser.getCargoHold()->setCapacity(100.0f);
    cruiser.replenishFrom(source, 100.0f, true);
    // The hold now has room for far more, yet this call adds one piece of each kind: shells go
    // from 1 to 2 and torpedoes from 0 to 1.
    EXPECT_EQ(2, cruiser.getCargoHold()->getCount("Ammos", "Shell"));
    EXPECT_EQ(1, cruiser.getCargoHold()->getCount("Ammos", "Torpedo"));
}

// ShellB is named in the shell's Analog list, so 5 + 5 count as 10 of the 25 shells wanted.
// Torpedoes are capped at their 25, so the 5 extra can't hide missing shells: 35 / 50 = 0.7.
TEST(SLUnit, ammoFractionCountsAnalogues)
{
    SupplyWorld world;
    SLUnit& cruiser = world.unit("Ships.Cruiser");
    EXPECT_FLOAT_EQ(0.0f, cruiser.getAmmoFraction());
    cruiser.getCargoHold()->addCount("Ammos", "Shell", 5);
    cruiser.getCargoHold()->addCount("Ammos", "ShellB", 5);
    cruiser.getCargoHold()->addCount("Ammos", "Torpedo", 30);
    EXPECT_FLOAT_EQ((10.0f + 25.0f) / 50.0f, cruiser.getAmmoFraction());
    EXPECT_FLOAT_EQ(0.0f, world.unit("Ships.Barge").getAmmoFraction());   // no hold
}

// The time, the problem flag and the status move together: a time above zero sets all three, and
// zero clears them again.
TEST(SLUnit, ammoChangeTimeSetsAndClearsTheFlagAndStatus)
{
    SupplyWorld world;
    SLUnit& fighter = world.unit("Airplanes.Fighter");
    fighter.setAmmoChangeTime(60);
    EXPECT_NE(0u, fighter.getProblems() & ProblemAmmoChange);
    EXPECT_EQ("IDS_ChangeAmmoStatus", fighter.getStatus());
    EXPECT_EQ(60, fighter.getPreparationTime());
    fighter.setAmmoChangeTime(0);
    EXPECT_EQ(0u, fighter.getProblems() & ProblemAmmoChange);
    EXPECT_EQ("IDS_FT_None", fighter.getStatus());
    EXPECT_EQ(0, fighter.getPreparationTime());
}

TEST(SLUnit, anAirplaneWithoutRacksKeepsItsLoadoutThroughASave)
{
    SupplyWorld world;
    world.env.provider.resources.erase("fighter_rack.qmu");
    // The manager is rebuilt after the rack file is gone, so that the fighter is made without
    // racks and reports variant -1.
    world.manager.reset();
    world.manager = std::make_unique<SLUnitManager>();
    SLUnit& fighter = world.unit("Airplanes.Fighter");
    ASSERT_EQ(-1, fighter.getRackVariant());
    const ObjectAttributeRef first = makeObjectAttribute();
    ASSERT_TRUE(fighter.save(first));
    // The copy takes the same id, modification and type node as the saved unit but is not held by
    // the manager.
    SLUnit copy(fighter.getId(), fighter.getModification(), fighter.getTypeNode());
    ASSERT_TRUE(copy.load(first));
    const ObjectAttributeRef again = makeObjectAttribute();
    ASSERT_TRUE(copy.save(again));
    EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(first)), QMCC::saveTreeToText(AttributeRef(again)));
    EXPECT_EQ(-1, copy.getRackVariant());
}

TEST(SLUnit, rackRoundTripsWithTheUnit)
{
    SupplyWorld world;
    SLUnit& fighter = world.unit("Airplanes.Fighter");
    fighter.setRackVariant(2, false);
    // Three rockets instead of the rack's four, so a load that simply filled the rack would be
    // noticed.
    fighter.getLoadout()->loadAmmo("R4M_AA", 3);
    const ObjectAttributeRef first = makeObjectAttribute();
    ASSERT_TRUE(fighter.save(first));
    SLUnit copy(fighter.getId(), fighter.getModification(), fighter.getTypeNode());
    ASSERT_TRUE(copy.load(first));
    EXPECT_EQ(2, copy.getRackVariant());
    EXPECT_FLOAT_EQ(3.0f, copy.getLoadout()->getLoaded("R4M_AA"));
    // Compares pointers: both loadouts must refer to the same rack object, not to equal copies.
    EXPECT_EQ(fighter.getLoadout()->getRack(), copy.getLoadout()->getRack());
    EXPECT_FLOAT_EQ(fighter.getMaxFuel(), copy.getMaxFuel());

    const ObjectAttributeRef battle = fighter.writeBattleInfo();
    const ObjectAttributeRef rack = getChildObject(battle, "Rack", false);
    ASSERT_TRUE(rack);
    EXPECT_EQ("R4M_AA.3.", readChildValue<StringAttribute>(rack, "Ammo", "", false, "test"));
    // After two rockets are spent, reading the battle info must put the count back to 3. It
    // replaces the loaded amount; adding to it would give 4.
    fighter.getLoadout()->spend("R4M_AA", 2);
    fighter.readBattleInfo(battle);
    EXPECT_FLOAT_EQ(3.0f, fighter.getLoadout()->getLoaded("R4M_AA"));
}
