/*
 * Checks how formations take ammunition and fuel from the stores of a base or from the carriers of
 * their group, and how they pick a rack for their airplanes. Each test builds a fresh SupplyWorld,
 * puts empty fighters or a carrier into a formation, brings it to the base or leaves it at sea,
 * makes the call under test and compares what the units gained with what the stores lost. The
 * parameter tree, the rack file and the stocks belong together: a changed weight or count in one
 * of them shifts the expected numbers further down.
 */
#include "SLFormation.h"

#include "CargoHold.h"
#include "SLAmmoLoadout.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLCargoTestSupport.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLUnit.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A carrier (type 0) that carries "Fighter_Group", and a fighter (type 1)
// flying 300 on 2 fuel an hour, 1000 of its 3000 free for fuel, rack and
// 100 of gun ammunition.  Its racks: 1 two bombs, 2 four rockets, 3 nine
// bombs (no payload left), 4 one heavy piece (half a unit of payload: a
// range of 75).
const char* const SUPPLY_TEST_PARAMS =
    "<root><object name=\"GameParams\">"
    "<object name=\"UnitsType\"><object name=\"Cruiser\"><integer name=\"Num\" value=\"0\"/></object>"
    "<object name=\"Fighter\"><integer name=\"Num\" value=\"1\"/></object></object>"
    "<object name=\"UnitsByType\">"
    "<object name=\"0\"><object name=\"Carrier\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>"
    "<object name=\"1\"><object name=\"Fighter\"><string name=\"ChildTable\" value=\"Airplanes\"/></object></object>"
    "</object>"
    "<object name=\"Ships\"><object name=\"Carrier\"><integer name=\"Type\" value=\"0\"/>"
    "<float name=\"Speed\" value=\"20\"/><float name=\"Fuel\" value=\"5000\"/>"
    "<float name=\"StoreCapacity\" value=\"5000\"/><string name=\"Airgroup\" value=\"Fighter_Group\"/>"
    "<integer name=\"AirplanesCount\" value=\"4\"/><object name=\"Prototype\"/></object></object>"
    "<object name=\"Airplanes\"><object name=\"Fighter\"><integer name=\"Type\" value=\"1\"/>"
    "<string name=\"QMU\" value=\"fighter\"/><float name=\"MaxWeight\" value=\"3000\"/>"
    "<float name=\"Fuel\" value=\"400\"/><float name=\"StoreCapacity\" value=\"2000\"/>"
    "<string name=\"Basing\" value=\"Carrier\"/>"
    "<object name=\"Prototype\"><float name=\"MaxFuel\" value=\"400\"/><float name=\"Weight\" value=\"2000\"/>"
    "<float name=\"AmmoWeight\" value=\"100\"/><float name=\"Speed\" value=\"300\"/>"
    "<float name=\"FuelConsumption\" value=\"2\"/></object></object></object>"
    "<object name=\"Ammos\">"
    "<object name=\"Ammo\"><float name=\"Weight\" value=\"1\"/></object>"
    "<object name=\"Bomb\"><float name=\"Weight\" value=\"100\"/><boolean name=\"Production\" value=\"true\"/></object>"
    "<object name=\"Rocket\"><float name=\"Weight\" value=\"5\"/><boolean name=\"Production\" value=\"true\"/></object>"
    "<object name=\"Heavy\"><float name=\"Weight\" value=\"899.5\"/><boolean name=\"Production\" value=\"true\"/>"
    "</object></object>"
    "<object name=\"Resources\"><object name=\"Oil\"><float name=\"Weight\" value=\"1\"/></object></object>"
    "<object name=\"Formations\"><object name=\"Carrier_Group\"/>"
    "<object name=\"Fighter_Group\"><string name=\"Kind\" value=\"Avia\"/></object></object>"
    "</object></root>";

// Writes one port of the rack file; the Variant number ties the port to its rack. The whole count
// goes into NumbX while NumbY and NumbZ stay 1, so the two bombs of variant 1 are written as 2 by
// 1 by 1.
std::string supplyRackPort(const std::string& name, int variant, const std::string& ammo, int count)
{
    return "<object name=\"" + name + "\"><integer name=\"Variant\" value=\"" + std::to_string(variant) +
           "\"/><string name=\"AmmoType\" value=\"" + ammo + "\"/><float name=\"NumbX\" value=\"" +
           std::to_string(count) + "\"/><float name=\"NumbY\" value=\"1\"/><float name=\"NumbZ\" value=\"1\"/></object>";
}

// The base and the formations made by holding() share this owner. The docks test overrides it on
// both, with 1 standing for a computer player.
constexpr std::uint8_t SUPPLY_OWNER = 0;

// The fighters' racks, the two players and one base of the local player
// whose stores hold 10 bombs, 8 rockets, 1000 of gun ammunition and 5000
// of oil.
struct SupplyWorld : SLFormationTestWorld
{
    SupplyWorld() : SLFormationTestWorld(SUPPLY_TEST_PARAMS)
    {
        // The name is the model's QMU value "fighter" followed by "_rack.qmu". With 3000 - 2000 =
        // 1000 free and 100 gone to gun ammunition, rack 1 leaves 700 for fuel, rack 2 leaves 880,
        // rack 3 nothing and rack 4 half a unit; the tank itself holds at most 400.
        env.provider.resources["fighter_rack.qmu"] =
            "<root><object name=\"Rack\"><object name=\"Ports\">" + supplyRackPort("B1", 1, "Bomb", 2) +
            supplyRackPort("B2", 2, "Rocket", 4) + supplyRackPort("B3", 3, "Bomb", 9) +
            supplyRackPort("B4", 4, "Heavy", 1) + "</object></object></root>";
        // The formations go before the unit manager is replaced, so that none of them is left with
        // units of a manager that is gone.
        formations.reset();
        units = std::make_unique<SLUnitManager>();
        formations = std::make_unique<SLFormationManager>();
        ai = makeFormationTestPlayers(*this);
        // The parameter text has no Bases section, so it is added here, and the node of the base
        // is in place before the manager is built from it.
        const ObjectAttributeRef config = getChildObject(host.params, "Bases", true);
        getChildObject(config, "Midway", true);
        bases = std::make_unique<SLBaseManager>(config);
        base = bases->getBase(bases->createBase("Midway"));
        base->setOwner(SUPPLY_OWNER);
        // Room far beyond the stock, so that nothing added is cut for lack of space: the dry goods
        // weigh 10 * 100 + 8 * 5 + 1000 = 2040.
        dry().setCapacity(100000.0f);
        liquid().setCapacity(100000.0f);
        dry().addCount("Ammos", "Bomb", 10);
        dry().addCount("Ammos", "Rocket", 8);
        dry().add("Ammos", "Ammo", 1000.0);
        liquid().add("Resources", "Oil", 5000.0);
    }
    // Members of this struct die before those of its parent, so without this body the bases and
    // players would be gone while the formations still lived. Resetting the formations first keeps
    // all they may refer to alive until they end.
    ~SupplyWorld()
    {
        formations.reset();
        bases.reset();
        ai.reset();
    }
    CargoHold& dry() const { return *base->getCargoStore(CargoHold::DRY); }
    // Airplanes fuelled by the base draw on the oil in this store; those fuelled at sea draw on
    // the fuel of the carriers instead.
    CargoHold& liquid() const { return *base->getCargoStore(CargoHold::LIQUID); }
    // An empty, dry fighter with the rack variant.
    std::int32_t fighter(std::uint8_t variant)
    {
        // Everything aboard is emptied after the variant is set, so whatever a fighter holds later
        // came from the call under test. A test that needs fuel aboard sets it afterwards.
        const std::int32_t id = unit("Airplanes.Fighter");
        get(id)->setRackVariant(variant, false);
        get(id)->getCargoHold()->clear();
        get(id)->getLoadout()->clear();
        get(id)->setAirGunsAmmo(0.0f);
        get(id)->setFuel(0.0f);
        return id;
    }
    // The units are added without a refresh and updateParams() runs once at the end, so the
    // formation's kind and totals are right before the first call of a test.
    SLFormation& holding(const std::string& type, const std::vector<std::int32_t>& unitIds)
    {
        SLFormation& made = formation(type);
        made.setOwner(SUPPLY_OWNER);
        for (std::int32_t id : unitIds)
            made.addUnit(id, false);
        made.updateParams();
        return made;
    }
    // The group of fighters as the air group of the first carrier of a
    // carrier group of `carriers`.
    SLFormation& carrierGroupWith(std::int32_t carriers, const std::vector<std::int32_t>& fighters)
    {
        // Needs at least one carrier, since the first one is given the air group. The result is
        // the air group and not the carrier group, which is reached through the parent id.
        std::vector<std::int32_t> carrierIds;
        for (std::int32_t i = 0; i < carriers; ++i)
            carrierIds.push_back(unit("Ships.Carrier"));
        SLFormation& group = holding("Carrier_Group", carrierIds);
        SLFormation& air = holding("Fighter_Group", fighters);
        // The carriers joined before any of them named an air group, so addUnit() had none to
        // bring along and the links are made by hand. All three have to agree: the parent
        // formation, the carrier's air group id and the group's carrier id. The refresh from the
        // root comes last, so that it sees them all.
        group.attachChild(&air);
        get(carrierIds[0])->setAirgroupId(air.getId());
        air.setCarrierId(carrierIds[0]);
        group.updateRootParams();
        return air;
    }

    std::unique_ptr<SLMainAI> ai;
    std::unique_ptr<SLBaseManager> bases;
    SLBase* base = nullptr;
};
}

// The two empty fighters need 2 bombs and 400 of fuel each, so the base goes from 10 bombs to 6
// and from 5000 of oil to 4200. The time given to the call must show on each airplane, and the
// problem flag on the airplanes and on their formation.
TEST(SLFormationSupply, anAmmunitionChangeOnABaseRearmsAndRefuelsTheAircraft)
{
    SupplyWorld world;
    const std::int32_t first = world.fighter(1);
    const std::int32_t second = world.fighter(1);
    SLFormation& group = world.holding("Fighter_Group", {first, second});
    ASSERT_TRUE(group.enterBase(world.base->getId(), false));

    group.changeAirplaneAmmo(60);

    for (std::int32_t id : {first, second})
    {
        const SLUnit& fighter = *world.get(id);
        EXPECT_EQ(60, fighter.getPreparationTime());
        EXPECT_NE(0u, fighter.getProblems() & ProblemAmmoChange);
        EXPECT_EQ(2, fighter.getCargoHold()->getCount("Ammos", "Bomb"));
        EXPECT_FLOAT_EQ(400.0f, fighter.getFuel());
    }
    EXPECT_NE(0u, group.getProblems() & ProblemAmmoChange);
    EXPECT_EQ(6, world.dry().getCount("Ammos", "Bomb"));
    EXPECT_FLOAT_EQ(4200.0f, world.liquid().getAmount("Resources", "Oil"));
}

// The carrier's tank is empty and the base has plenty of oil, so only the kind of the formation
// can keep the two amounts as they are.
TEST(SLFormationSupply, aShipFormationIsNotSuppliedAsAnAirFormation)
{
    SupplyWorld world;
    const std::int32_t carrier = world.unit("Ships.Carrier");
    world.get(carrier)->setFuel(0.0f);
    SLFormation& ships = world.holding("Carrier_Group", {carrier});
    ASSERT_TRUE(ships.enterBase(world.base->getId(), false));

    ships.supplyFromBase();

    EXPECT_FLOAT_EQ(0.0f, world.get(carrier)->getFuel());
    EXPECT_FLOAT_EQ(5000.0f, world.liquid().getAmount("Resources", "Oil"));
}

// The group is not on the base, so supplyFromBase() turns to the carriers of the parent formation.
TEST(SLFormationSupply, anAirGroupAtSeaTakesFromItsCarriersInTurn)
{
    SupplyWorld world;
    const std::int32_t first = world.fighter(1);
    const std::int32_t second = world.fighter(1);
    SLFormation& air = world.carrierGroupWith(2, {first, second});
    const std::vector<std::int32_t> carriers(world.formations->getFormation(air.getParentFormation())
                                                 ->getUnitsId().begin(),
                                             world.formations->getFormation(air.getParentFormation())
                                                 ->getUnitsId().end());
    // The first carrier gives its only 2 bombs, the second gives 2 of its 4. Either carrier's 1000
    // of fuel would do for both airplanes, so 1000 - 400 = 600 left on each shows that the
    // carriers really take turns.
    ASSERT_EQ(2u, carriers.size());
    // Only the first carrier's bombs and the second's together arm both.
    world.get(carriers[0])->getCargoHold()->clear();
    world.get(carriers[1])->getCargoHold()->clear();
    world.get(carriers[0])->getCargoHold()->addCount("Ammos", "Bomb", 2);
    world.get(carriers[1])->getCargoHold()->addCount("Ammos", "Bomb", 4);
    for (std::int32_t id : carriers)
        world.get(id)->setFuel(1000.0f);

    air.supplyFromBase();

    for (std::int32_t id : {first, second})
    {
        EXPECT_EQ(2, world.get(id)->getCargoHold()->getCount("Ammos", "Bomb"));
        EXPECT_FLOAT_EQ(400.0f, world.get(id)->getFuel());
    }
    EXPECT_EQ(0, world.get(carriers[0])->getCargoHold()->getCount("Ammos", "Bomb"));
    EXPECT_EQ(2, world.get(carriers[1])->getCargoHold()->getCount("Ammos", "Bomb"));
    // Each carrier fuels one airplane: the turns go on from carrier to carrier.
    EXPECT_FLOAT_EQ(600.0f, world.get(carriers[0])->getFuel());
    EXPECT_FLOAT_EQ(600.0f, world.get(carriers[1])->getFuel());
}

// On the base a rack has to pass two tests: the stores can fill it, and the weight left for fuel
// gives enough range. A rack tried and given up must leave no trace in the stores.
TEST(SLFormationSupply, rackVariantsAreChosenByRangeAndByWhatTheBaseFills)
{
    struct Case
    {
        const char* what;
        const char* variants;   // null: the fighter has no list
        bool onBase;
        bool baseHasBombs;
        // The variant that stays and the load it leaves aboard. The fighter starts on variant 1
        // with nothing loaded.
        std::int32_t variant;
        std::int32_t bombs;
        std::int32_t rockets;
    };
    // In the second row the base could fill rack 3, as it has 10 bombs for nine, but 900 and 100
    // of gun ammunition use up the 1000 free and leave no fuel. Rack 1 then takes 2, and 8 bombs
    // have to remain, so the nine are not lost. In the sea row rack 4 reaches only 75 and rack 3
    // nothing, so rack 2 stays although it is not the last tried.
    const Case cases[] = {
        {"the first rack the base fills is kept", "1;2", true, true, 1, 2, 0},
        {"a rack without range is passed over", "3;1", true, true, 1, 2, 0},
        {"a rack the base cannot fill is passed over", "1;2", true, false, 2, 0, 4},
        {"an entry that is no variant is skipped", "x;9;2", true, true, 2, 0, 4},
        {"without a list the fighter is only supplied", nullptr, true, true, 1, 2, 0},
        // At sea nothing is supplied: every variant is tried on what the
        // airplane carries, the last one that flies far enough stays.
        {"at sea the base's stores stay untouched", "4;2;3", false, true, 2, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SupplyWorld world;
        if (c.variants != nullptr)
            writeChildValue<StringAttribute>(world.node("Airplanes.Fighter.Prototype"), "RacksVsShip", c.variants);
        // Takes the whole stock of 10, which leaves rockets as the only load the base can give.
        if (!c.baseHasBombs)
            world.dry().takeCount("Ammos", "Bomb", 10);
        const std::int32_t id = world.fighter(1);
        world.get(id)->setFuel(300.0f);
        SLFormation& group = world.holding("Fighter_Group", {id});
        if (c.onBase)
        {
            ASSERT_TRUE(group.enterBase(world.base->getId(), false));
        }

        group.chooseRackVariants("RacksVsShip");

        const SLUnit& fighter = *world.get(id);
        EXPECT_EQ(c.variant, fighter.getRackVariant());
        EXPECT_EQ(c.bombs, fighter.getCargoHold()->getCount("Ammos", "Bomb"));
        EXPECT_EQ(c.rockets, fighter.getCargoHold()->getCount("Ammos", "Rocket"));
        // On the base the tank is filled up from 300 to 400; at sea the 300 have to survive the
        // trial of racks that leave less room for fuel.
        EXPECT_FLOAT_EQ(c.onBase ? 400.0f : 300.0f, fighter.getFuel());
        EXPECT_EQ(c.baseHasBombs ? 10 - c.bombs : 0, world.dry().getCount("Ammos", "Bomb"));
        EXPECT_EQ(8 - c.rockets, world.dry().getCount("Ammos", "Rocket"));
    }
}

// The list is written on the model itself and not on its Prototype node, which has none here. The
// fighter starts on variant 1, so ending on 2 proves that the list was read.
TEST(SLFormationSupply, theModelsListServesWhenTheModificationHasNone)
{
    SupplyWorld world;
    writeChildValue<StringAttribute>(world.node("Airplanes.Fighter"), "RacksVsShip", "2");
    const std::int32_t id = world.fighter(1);
    SLFormation& group = world.holding("Fighter_Group", {id});
    ASSERT_TRUE(group.enterBase(world.base->getId(), false));

    group.chooseRackVariants("RacksVsShip");

    EXPECT_EQ(2, world.get(id)->getRackVariant());
    EXPECT_EQ(4, world.get(id)->getCargoHold()->getCount("Ammos", "Rocket"));
}

// Rack 4 leaves 0.5 for fuel, which at 2 an hour and a speed of 300 gives 0.5 / 2 * 300 = 75. It
// is refused, and the airplane must be back on rack 1 with its full tank limit; fuel cut to the
// trial's limit would show as a loss of the 300.
TEST(SLFormationSupply, aRackTooShortForFlightLeavesTheFuelAboard)
{
    SupplyWorld world;
    writeChildValue<StringAttribute>(world.node("Airplanes.Fighter.Prototype"), "RacksVsShip", "4");
    const std::int32_t id = world.fighter(1);
    world.get(id)->setFuel(300.0f);
    SLFormation& group = world.holding("Fighter_Group", {id});

    group.chooseRackVariants("RacksVsShip");

    EXPECT_EQ(1, world.get(id)->getRackVariant());
    EXPECT_FLOAT_EQ(300.0f, world.get(id)->getFuel());
    EXPECT_FLOAT_EQ(400.0f, world.get(id)->getMaxFuel());
}

// Both conditions are needed, an air formation and the request to change ammunition. The fighter
// is made in each row but joins only the air formations, so in the ship row the formation's
// problem flag is what speaks for the ships.
TEST(SLFormationSupply, aBaseTakingAircraftToRearmStartsAnHourOfChange)
{
    struct Case
    {
        bool air;
        bool changeAmmo;
        std::int32_t minutes;
    };
    const Case cases[] = {{true, true, 60}, {true, false, 0}, {false, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.air) + " " + std::to_string(c.changeAmmo));
        SupplyWorld world;
        const std::int32_t fighter = world.fighter(1);
        const std::int32_t carrier = world.unit("Ships.Carrier");
        SLFormation& formation =
            c.air ? world.holding("Fighter_Group", {fighter}) : world.holding("Carrier_Group", {carrier});

        ASSERT_TRUE(formation.enterBase(world.base->getId(), c.changeAmmo));

        EXPECT_EQ(c.minutes, world.get(fighter)->getPreparationTime());
        EXPECT_EQ(c.minutes != 0, (formation.getProblems() & ProblemAmmoChange) != 0);
    }
}

// The group enters without asking for an ammunition change and nothing else supplies it by name,
// so the load is checked once leaveBase() has run: 2 of the 10 bombs and a full tank.
TEST(SLFormationSupply, leavingTheBaseAnAirFormationTakesWhatItLacks)
{
    SupplyWorld world;
    const std::int32_t id = world.fighter(1);
    SLFormation& group = world.holding("Fighter_Group", {id});
    ASSERT_TRUE(group.enterBase(world.base->getId(), false));

    ASSERT_TRUE(group.leaveBase());

    EXPECT_EQ(2, world.get(id)->getCargoHold()->getCount("Ammos", "Bomb"));
    EXPECT_FLOAT_EQ(400.0f, world.get(id)->getFuel());
    EXPECT_EQ(8, world.dry().getCount("Ammos", "Bomb"));
}

TEST(SLFormationSupply, theDocksRearmAComputersFormationEveryFiveHours)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        std::int32_t task;
        std::uint32_t minute;
        bool supplied;
    };
    // Five hours are 300 minutes, so 300 and 600 are due and 200 is not. The loading row uses a
    // minute that is due, which leaves the task as the only reason for the refusal; likewise only
    // the owner differs between the first row and the last.
    const Case cases[] = {
        {"a computer's formation", 1, FT_NONE, 300, true},
        {"a computer's formation in between", 1, FT_NONE, 200, false},
        {"a computer's formation loading cargo", 1, FT_LOADING, 600, false},
        {"the local player's formation", 0, FT_NONE, 300, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SupplyWorld world;
        RecordingDocks docks;
        world.base->setDocks(&docks);
        world.base->setOwner(c.owner);
        const std::int32_t carrier = world.unit("Ships.Carrier");
        SLFormation& formation = world.holding("Carrier_Group", {carrier});
        // holding() made the local player the owner, so the owner of the row is set again here, to
        // match the one given to the base.
        formation.setOwner(c.owner);
        formation.setBaseId(world.base->getId());
        formation.setTask(c.task);

        formation.updateOnBase(c.minute);

        const bool supplied =
            std::find(docks.supplied.begin(), docks.supplied.end(), std::make_pair(carrier, 0)) != docks.supplied.end();
        EXPECT_EQ(c.supplied, supplied);
        // The docks were declared after the world and die before it, so the base has to let go of
        // them while they still exist.
        world.base->setDocks(nullptr);
    }
}
