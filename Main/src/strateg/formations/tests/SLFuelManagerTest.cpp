/*
 * Drives a formation's fuel manager through single periods and checks where fuel comes from, where
 * it goes and what task the formation is left with. One update covers burning as well as
 * refuelling: a base's store serves a formation lying on it, while at sea own tankers come first,
 * then an escort's, and finally the ships share out what they carry. The counter is passed in
 * directly, so no formation id is added to it. Fuel in a unit's tank and oil in a tanker's hold
 * are separate amounts, and most tests check both sides of a transfer.
 */
#include "SLFuelManager.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLFormationAction.h"
#include "SLFuelManagerTestSupport.h"
#include "SLObject.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr std::uint8_t FUEL_LOCAL = 0;
constexpr std::uint8_t FUEL_COMPUTER = 1;

// The order does no work. Orders of this class differ in their name alone, so whatever endFueling
// decides from the queue has to come from getName.
class FuelNamedOrder : public SLFormationAction
{
public:
    explicit FuelNamedOrder(std::string name) : mName(std::move(name)) {}
    int execute(unsigned int) override { return KEEP_GOING; }
    std::string getName() const override { return mName; }

private:
    std::string mName;
};

struct FuelBurnCase
{
    const char* what;
    const char* model;
    std::int32_t task;
    std::uint32_t counter;
    std::uint8_t owner;
    bool inBattle;
    bool missionMode;
    float burnt;
};
}

TEST(SLFuelManager, unitsBurnOnlyInTheirFormationsMinutesAndOnlyWhenTheyMay)
{
    // Ships burn 6 an hour, the fighter 60: an hour's period costs a ship 6,
    // ten minutes cost the fighter 10.
    const FuelBurnCase cases[] = {
        {"a marching ship on the hour", "Ships.Cruiser", FT_MARCH, 120, FUEL_COMPUTER, false, false, 6.0f},
        {"a marching ship off the hour", "Ships.Cruiser", FT_MARCH, 130, FUEL_COMPUTER, false, false, 0.0f},
        {"a waiting ship", "Ships.Cruiser", FT_NONE, 120, FUEL_COMPUTER, false, false, 0.0f},
        {"a waiting airplane every ten minutes", "Airplanes.Fighter", FT_NONE, 130, FUEL_COMPUTER, false, false, 10.0f},
        {"an airplane between", "Airplanes.Fighter", FT_NONE, 135, FUEL_COMPUTER, false, false, 0.0f},
        {"a ship in a battle", "Ships.Cruiser", FT_MARCH, 120, FUEL_COMPUTER, true, false, 0.0f},
        {"the local player's ship in a mission", "Ships.Cruiser", FT_MARCH, 120, FUEL_LOCAL, false, true, 0.0f},
        {"the computer's ship in a mission", "Ships.Cruiser", FT_MARCH, 120, FUEL_COMPUTER, false, true, 6.0f},
    };
    for (const FuelBurnCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFuelTestWorld world;
        world.host.missionMode = c.missionMode;
        const std::int32_t unit = world.fuelled(c.model, 50.0f);
        SLFormation& formation = world.fleet({unit}, c.owner);
        formation.setTask(c.task);
        if (c.inBattle)
            formation.setBattleId(3);
        // Task and battle are set first because update reads them to decide whether this period
        // burns fuel.
        formation.getFuelManager().update(c.counter);
        EXPECT_FLOAT_EQ(50.0f - c.burnt, world.fuel(unit));
    }
}

TEST(SLFuelManager, aShipFoundDryStopsTheMarchBeforeAnotherBurns)
{
    SLFuelTestWorld world;
    const std::int32_t dry = world.fuelled("Ships.Cruiser", 0.0f);
    const std::int32_t full = world.fuelled("Ships.Cruiser", 50.0f);
    SLFormation& formation = world.fleet({dry, full});
    formation.setTask(FT_MARCH);

    // The dry ship stands first in the formation. Finding it ends the step, so the full ship keeps
    // its 50 and not even the 6 for an hour are taken.
    formation.getFuelManager().expendFuel(60.0f);

    EXPECT_EQ(FT_FUELING_IN_MARCH, formation.getTask());
    // The march is remembered as the previous task, and endFueling needs it to take the march up
    // again.
    EXPECT_EQ(FT_MARCH, formation.getFuelManager().getPreviousTask());
    EXPECT_FLOAT_EQ(50.0f, world.fuel(full));
}

TEST(SLFuelManager, aDryAirplaneIsLostAndTheEmptiedFormationGoesWithDelay)
{
    SLFuelTestWorld world;
    const std::int32_t dry = world.fuelled("Airplanes.Fighter", 0.0f);
    const std::int32_t flying = world.fuelled("Airplanes.Fighter", 50.0f);
    SLFormation& pair = world.fleet({dry, flying}, FUEL_COMPUTER, "Fighter_Group");
    const std::int32_t last = world.fuelled("Airplanes.Fighter", 0.0f);
    SLFormation& single = world.fleet({last}, FUEL_COMPUTER, "Fighter_Group");

    // A counter of 10 is a turn for airplanes, so the empty tanks are noticed in this period.
    pair.getFuelManager().update(10);
    single.getFuelManager().update(10);

    EXPECT_FALSE(world.get(dry));
    // The lost airplane leaves the unit list at once, and the pair carries on with the other.
    EXPECT_EQ(std::vector<std::int32_t>{flying}, pair.getAllUnits());
    EXPECT_FALSE(pair.isDestroyed());
    EXPECT_FALSE(world.get(last));
    // The formation that lost its last unit is marked as destroyed but can still be asked here, so
    // the object outlives the update that emptied it.
    EXPECT_TRUE(single.isDestroyed());
    // One entry is written for each airplane lost, two in all, and one more for the formation left
    // without units.
    EXPECT_EQ(2, world.countLog("SLFuelManager::expendFuel(), "));
    EXPECT_EQ(1, world.countLog("SLFuelManager::expendFuel in mFormation->getAllUnits().empty()"));
}

namespace
{
// A base of the computer player whose liquid store holds `oil`; a
// formation of three cruisers, each missing 50, lies on it.
struct BaseFuelWorld : SLFuelTestWorld
{
    explicit BaseFuelWorld(float oil)
    {
        const ObjectAttributeRef config = getChildObject(host.params, "Bases", true);
        getChildObject(config, "Midway", true);
        // The node for Midway is put into the configuration first, because the base is then
        // created by that name.
        bases = std::make_unique<SLBaseManager>(config);
        base = bases->getBase(bases->createBase("Midway"));
        base->setOwner(FUEL_COMPUTER);
        // The capacity is set before the oil goes in, and 1000 leaves room for the amounts the
        // tests add later.
        store().setCapacity(1000.0f);
        store().add("Resources", "Oil", oil);
        for (std::int32_t& id : ships)
            id = fuelled("Ships.Cruiser", 50.0f);
        fleetOnBase = &fleet({ships[0], ships[1], ships[2]});
        fleetOnBase->setBaseId(base->getId());
    }
    ~BaseFuelWorld()
    {
        // The formations have to go before the base they lie on. Left to the language the order
        // would be reversed, since members of this struct are destroyed before those of its
        // parent.
        formations.reset();
        bases.reset();
    }
    CargoHold& store() const { return *base->getCargoStore(CargoHold::LIQUID); }

    std::unique_ptr<SLBaseManager> bases;
    SLBase* base = nullptr;
    std::int32_t ships[3] = {};
    SLFormation* fleetOnBase = nullptr;
};
}

// A trace of oil counts as none: no ship gets a part of it, and the store keeps its 0.001 instead
// of being drained to zero.
TEST(SLFuelManager, aBaseAlmostWithoutOilRefuelsNobody)
{
    BaseFuelWorld world(0.001f);
    world.fleetOnBase->getFuelManager().update(60);
    for (std::int32_t id : world.ships)
        EXPECT_FLOAT_EQ(50.0f, world.fuel(id));
    EXPECT_FLOAT_EQ(0.001f, world.store().getAmount("Resources", "Oil"));
}

TEST(SLFuelManager, aBaseShortOfOilFillsTheUnitsInTurnOverSuccessivePeriods)
{
    BaseFuelWorld world(30.0f);
    SLFuelManager& fuel = world.fleetOnBase->getFuelManager();

    // The three ships miss 150 together and there are 30. The first ship gets them all and reaches
    // 80, so the oil is not split evenly.
    fuel.update(60);
    EXPECT_FLOAT_EQ(80.0f, world.fuel(world.ships[0]));
    EXPECT_FLOAT_EQ(50.0f, world.fuel(world.ships[1]));
    EXPECT_FLOAT_EQ(0.0f, world.store().getAmount("Resources", "Oil"));

    // The next period goes on with the second ship, although the first still misses 20. The second
    // takes 50 and the third gets the remaining 20. Starting from the first ship again would have
    // filled that one before the others.
    world.store().add("Resources", "Oil", 70.0f);
    fuel.update(120);
    EXPECT_FLOAT_EQ(80.0f, world.fuel(world.ships[0]));
    EXPECT_FLOAT_EQ(100.0f, world.fuel(world.ships[1]));
    EXPECT_FLOAT_EQ(70.0f, world.fuel(world.ships[2]));
    EXPECT_FLOAT_EQ(0.0f, world.store().getAmount("Resources", "Oil"));

    // Now there is enough for everybody: the first ship takes 20 and the third 30, which leaves
    // 100 - 50 = 50. The place in the turn is kept by the fuel manager, so the same manager has to
    // be used for all three periods.
    world.store().add("Resources", "Oil", 100.0f);
    fuel.update(180);
    EXPECT_FLOAT_EQ(100.0f, world.fuel(world.ships[0]));
    EXPECT_FLOAT_EQ(100.0f, world.fuel(world.ships[1]));
    EXPECT_FLOAT_EQ(100.0f, world.fuel(world.ships[2]));
    EXPECT_FLOAT_EQ(50.0f, world.store().getAmount("Resources", "Oil"));
}

namespace
{
struct FuelSourceCase
{
    const char* what;
    float ownOil;
    float escortOil;
    float cruiserFuel;
    std::int32_t task;
    float ownOilLeft;
    float escortOilLeft;
};
}

TEST(SLFuelManager, atSeaOwnTankersThenAnEscortsGiveFuelElseTheShipsShareOut)
{
    // An idle formation of a cruiser with 50 and a full tanker; the escort
    // is a full tanker too.  Sharing out evens the two ships at 75.
    const FuelSourceCase cases[] = {
        {"own tankers with exactly 1.0", 1.0f, 0.0f, 51.0f, FT_FUELING_IN_MARCH, 0.0f, 0.0f},
        {"own tankers with plenty", 30.0f, 0.0f, 80.0f, FT_FUELING_IN_MARCH, 0.0f, 0.0f},
        {"an escort with exactly 1.0", 0.0f, 1.0f, 75.0f, FT_NONE, 0.0f, 1.0f},
        {"an escort with 5", 0.0f, 5.0f, 55.0f, FT_FUELING_FROM_ESCORT, 0.0f, 0.0f},
        {"own tankers below 1.0 leave it to the escort", 0.5f, 5.0f, 55.0f, FT_FUELING_FROM_ESCORT, 0.5f, 0.0f},
    };
    for (const FuelSourceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFuelTestWorld world;
        const std::int32_t cruiser = world.fuelled("Ships.Cruiser", 50.0f);
        // The tanker's own tank is full, so it takes no oil for itself and the whole amount can go
        // to the cruiser.
        const std::int32_t tanker = world.fuelled("Ships.Tanker", 100.0f);
        SLFormation& formation = world.fleet({cruiser, tanker});
        world.loadOil(tanker, c.ownOil, formation);
        const std::int32_t escortTanker = world.fuelled("Ships.Tanker", 100.0f);
        SLFormation& escort = world.fleet({escortTanker});
        world.loadOil(escortTanker, c.escortOil, escort);
        // An escort counts as a source once it is linked here. It stays a formation of its own and
        // not a child.
        formation.getFuelManager().getEscorts().link(&escort);

        formation.getFuelManager().update(60);

        // The task tells which source was used: one for own tankers, another for an escort, and
        // none when the ships merely share out.
        EXPECT_FLOAT_EQ(c.cruiserFuel, world.fuel(cruiser));
        EXPECT_EQ(c.task, formation.getTask());
        EXPECT_FLOAT_EQ(c.ownOilLeft, world.get(tanker)->getCargoHold()->getAmount("Resources", "Oil"));
        EXPECT_FLOAT_EQ(c.escortOilLeft, world.get(escortTanker)->getCargoHold()->getAmount("Resources", "Oil"));
    }
}

TEST(SLFuelManager, withoutAnySourceTheShipsShareOutWhatTheyCarry)
{
    SLFuelTestWorld world;
    const std::int32_t large = world.fuelled("Ships.Cruiser", 55.0f);
    const std::int32_t small = world.fuelled("Ships.Destroyer", 5.0f);
    SLFormation& formation = world.fleet({large, small});

    formation.getFuelManager().update(60);

    // The sum of 60 is kept: the destroyer gains 5 and the cruiser gives those 5. The fuel is not
    // halved by amount, which would put 30 into each ship.
    EXPECT_FLOAT_EQ(10.0f, world.fuel(small));
    EXPECT_FLOAT_EQ(50.0f, world.fuel(large));
    // Sharing out is finished within the period, so the formation does not enter a fuelling task.
    EXPECT_EQ(FT_NONE, formation.getTask());
    EXPECT_EQ(0, formation.getRole());
}

namespace
{
struct FuelTakeCase
{
    const char* what;
    const char* model;
    float fuel;
    bool scouting;
    float fuelAfter;
};
}

TEST(SLFuelManager, whatOneUnitTakesFromTheTankersInAPeriod)
{
    // A unit takes the smallest of what it misses and twice the period's minutes: the cruiser is
    // stopped by the 50 it misses, the battleship by 2 * 60 = 120. The third case misses 0.00005
    // and is passed over. The check can still tell that from 100, because floats just below 100
    // lie about 0.0000076 apart and EXPECT_FLOAT_EQ allows four such steps.
    const FuelTakeCase cases[] = {
        {"a unit missing 50", "Ships.Cruiser", 50.0f, false, 100.0f},
        {"a unit held by the scouting flag", "Ships.Cruiser", 50.0f, true, 50.0f},
        {"a unit missing less than 0.0001", "Ships.Cruiser", 99.99995f, false, 99.99995f},
        {"at most twice the period's minutes", "Ships.Battleship", 0.0f, false, 120.0f},
    };
    for (const FuelTakeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFuelTestWorld world;
        const std::int32_t taker = world.fuelled(c.model, c.fuel);
        world.get(taker)->setProblem(ProblemScouting, c.scouting);
        const std::int32_t tanker = world.fuelled("Ships.Tanker", 100.0f);
        SLFormation& formation = world.fleet({taker, tanker});
        // With 500 the tanker cannot run out in any case, so the limit that shows is the unit's
        // own.
        world.loadOil(tanker, 500.0f, formation);

        formation.getFuelManager().update(60);

        EXPECT_FLOAT_EQ(c.fuelAfter, world.fuel(taker));
        // What the unit gains has to be what the tanker loses, so a unit that takes nothing leaves
        // the 500 whole.
        EXPECT_FLOAT_EQ(500.0f - (c.fuelAfter - c.fuel),
                        world.get(tanker)->getCargoHold()->getAmount("Resources", "Oil"));
    }
}

TEST(SLFuelManager, theOilTakenLeavesTheTankersInTurn)
{
    SLFuelTestWorld world;
    const std::int32_t cruiser = world.fuelled("Ships.Cruiser", 50.0f);
    const std::int32_t poor = world.fuelled("Ships.Tanker", 100.0f);
    const std::int32_t rich = world.fuelled("Ships.Tanker", 100.0f);
    SLFormation& formation = world.fleet({cruiser, poor, rich});
    world.loadOil(poor, 5.0f, formation);
    world.loadOil(rich, 100.0f, formation);

    formation.getFuelManager().update(60);

    // The cruiser misses 50. The first tanker gives its 5 until it is empty and the second the
    // other 45, so 100 - 45 = 55 stay behind.
    EXPECT_FLOAT_EQ(100.0f, world.fuel(cruiser));
    EXPECT_FLOAT_EQ(0.0f, world.get(poor)->getCargoHold()->getAmount("Resources", "Oil"));
    EXPECT_FLOAT_EQ(55.0f, world.get(rich)->getCargoHold()->getAmount("Resources", "Oil"));
    // The total kept by the manager has to follow the withdrawal: 105 at the start less 50 is 55,
    // the same as the two holds together.
    EXPECT_FLOAT_EQ(55.0f, formation.getFuelManager().getOilTotal());
}

TEST(SLFuelManager, aLoadedTransportResuppliesEachRefuelledUnitWithTwiceThePeriod)
{
    SLFuelTestWorld world;
    const std::int32_t cruiser = world.fuelled("Ships.Cruiser", 50.0f);
    const std::int32_t freighter = world.fuelled("Ships.Freighter", 100.0f);
    const std::int32_t tanker = world.fuelled("Ships.Tanker", 100.0f);
    SLFormation& formation = world.fleet({cruiser, freighter, tanker});
    // The ammunition goes straight into the hold, past the fuel manager, which is why
    // updateSupplies has to run before the transport is known to be loaded.
    world.get(freighter)->getCargoHold()->add("Ammos", "Ammo", 900.0f);
    world.loadOil(tanker, 50.0f, formation);
    formation.getFuelManager().updateSupplies();
    ASSERT_TRUE(formation.getFuelManager().hasLoadedTransport());

    formation.getFuelManager().update(60);

    // Twice the period of 60 makes 120, and the freighter loses the same amount: 900 - 120 = 780.
    // The cruiser is short of fuel on purpose, since the ammunition comes along with refuelling.
    EXPECT_FLOAT_EQ(120.0f, world.get(cruiser)->getCargoHold()->getAmount("Ammos", "Ammo"));
    EXPECT_FLOAT_EQ(780.0f, world.get(freighter)->getCargoHold()->getAmount("Ammos", "Ammo"));
}

TEST(SLFuelManager, anIdleFormationWithFullTanksLeavesFuellingAsItEnteredIt)
{
    SLFuelTestWorld world;
    const std::int32_t cruiser = world.fuelled("Ships.Cruiser", 100.0f);
    const std::int32_t tanker = world.fuelled("Ships.Tanker", 100.0f);
    SLFormation& formation = world.fleet({cruiser, tanker});
    world.loadOil(tanker, 50.0f, formation);

    // The tanker has oil to give but nobody misses any. The formation is back at no task after
    // this one period, and the oil stays at 50.
    formation.getFuelManager().update(60);

    EXPECT_EQ(FT_NONE, formation.getTask());
    EXPECT_FLOAT_EQ(50.0f, world.get(tanker)->getCargoHold()->getAmount("Resources", "Oil"));
}

namespace
{
struct FuelEndCase
{
    const char* what;
    std::int32_t previousTask;
    const char* queued;
    std::int32_t task;
    std::int32_t role;
};
}

TEST(SLFuelManager, endingFuellingGoesBackToTheTaskBefore)
{
    // A march is taken up again only if the queue holds a GoToPoint; with a Patrol the formation
    // ends without a task. Loading comes back without such an order. Where a task is resumed the
    // role stays 2, and where none is, the role is set to 0 as well.
    const FuelEndCase cases[] = {
        {"a march with a point to go to", FT_MARCH, "GoToPoint", FT_MARCH, 2},
        {"a march with nowhere to go", FT_MARCH, "Patrol", FT_NONE, 0},
        {"no task before", FT_NONE, "GoToPoint", FT_NONE, 0},
        {"loading before", FT_LOADING, "", FT_LOADING, 2},
    };
    for (const FuelEndCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFuelTestWorld world;
        SLFormation& formation = world.fleet({world.fuelled("Ships.Cruiser", 50.0f)});
        if (*c.queued != '\0')
            formation.addAction(std::make_unique<FuelNamedOrder>(c.queued), false);
        // The fuelling state is built by hand and not through startFueling, which would overwrite
        // the previous task that the case sets.
        formation.setTask(FT_FUELING_IN_MARCH);
        formation.setRole(2);
        formation.getFuelManager().setPreviousTask(c.previousTask);

        formation.getFuelManager().endFueling();

        EXPECT_EQ(c.task, formation.getTask());
        EXPECT_EQ(c.role, formation.getRole());
    }
}

TEST(SLFuelManager, onlyAnIdleFormationStartsFuelling)
{
    SLFuelTestWorld world;
    SLFormation& formation = world.fleet({world.fuelled("Ships.Cruiser", 50.0f)});
    // This is an old value that startFueling has to replace. The previous task afterwards is
    // FT_NONE, the one the formation had when fuelling began.
    formation.getFuelManager().setPreviousTask(FT_LOADING);
    EXPECT_TRUE(formation.getFuelManager().startFueling());
    EXPECT_EQ(FT_FUELING_IN_MARCH, formation.getTask());
    EXPECT_EQ(FT_NONE, formation.getFuelManager().getPreviousTask());
    // The formation is now fuelling and no longer idle, so the second start is refused. Otherwise
    // it would record fuelling itself as the task to go back to.
    EXPECT_FALSE(formation.getFuelManager().startFueling());
}

TEST(SLFuelManager, returningAirplanesShareOneAllowance)
{
    SLFuelTestWorld world;
    const std::int32_t first = world.fuelled("Airplanes.Fighter", 70.0f);
    const std::int32_t second = world.fuelled("Airplanes.Fighter", 70.0f);
    const std::int32_t third = world.fuelled("Airplanes.Fighter", 70.0f);
    SLFormation& formation = world.fleet({first}, FUEL_COMPUTER, "Fighter_Group");

    // The airplanes are handed over as a list, and the second and third do not belong to the
    // formation whose manager serves them.
    formation.getFuelManager().refuelUnits({world.get(first), world.get(second), world.get(third)});

    // Each airplane misses 30. The first two get 20 each and the third gets 10, which makes 50
    // together, so the order of the list decides who comes off short.
    EXPECT_FLOAT_EQ(90.0f, world.fuel(first));
    EXPECT_FLOAT_EQ(90.0f, world.fuel(second));
    EXPECT_FLOAT_EQ(80.0f, world.fuel(third));
}

TEST(SLFuelManager, suppliesCountTankersOilAndLoadedTransports)
{
    SLFuelTestWorld world;
    const std::int32_t tanker = world.fuelled("Ships.Tanker", 100.0f);
    const std::int32_t freighter = world.fuelled("Ships.Freighter", 100.0f);
    const std::int32_t cruiser = world.fuelled("Ships.Cruiser", 100.0f);
    SLFormation& formation = world.fleet({tanker, freighter, cruiser});
    // The cargo is put directly into the holds, so the manager learns of it when updateSupplies
    // counts.
    world.get(tanker)->getCargoHold()->add("Resources", "Oil", 40.0f);
    world.get(cruiser)->getCargoHold()->add("Ammos", "Ammo", 40.0f);
    world.get(freighter)->getCargoHold()->add("Ammos", "Ammo", 0.5f);

    // The result is the oil of the tanker alone. The cruiser's 40 of ammunition do not make it a
    // loaded transport, and the freighter's 0.5 are too little.
    EXPECT_FLOAT_EQ(40.0f, formation.getFuelManager().updateSupplies());
    EXPECT_FALSE(formation.getFuelManager().hasLoadedTransport());
    // The extra 0.1 brings the freighter to 0.6, which is enough to count as loaded. The answer is
    // stored by updateSupplies, so it has to run again after a hold has changed.
    world.get(freighter)->getCargoHold()->add("Ammos", "Ammo", 0.1f);
    formation.getFuelManager().updateSupplies();
    EXPECT_TRUE(formation.getFuelManager().hasLoadedTransport());
}
