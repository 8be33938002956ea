/*
 * Checks when units and formations drop out of a running battle: for lack of fuel, from fatigue,
 * or because none of their units attacks any more. FuelFight sets up a battle at sea, and
 * BaseFight one at a base of the second side. The tests set fuel, clock or battle times, call one
 * check or handler of SLBattle directly, and read the outcome from its records. Those records are
 * leavingFormations, leavingUnits and killedUnits, which map a cause to ids. A formation's battle
 * id of 0 means it is still in this battle, and -1 that it has left.
 */
#include "SLBattleTestSupport.h"

#include "CargoHold.h"
#include "SLMen.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using UnitRef = SharedRef<SLUnit>;
constexpr std::uint8_t FIRST_SIDE = SLBattleWorld::FIRST;
constexpr std::uint8_t SECOND_SIDE = SLBattleWorld::SECOND;
const char* const PLANE = "Airplanes.SampleFighter";
const char* const FLATTOP = "Ships.SampleCarrier";

// Returns the same formation, so it can be used inside the initialisers of the fixtures.
SLFormation& ready(SLFormation& formation)
{
    formation.updateParams();
    return formation;
}

// A battle at sea of a formation of the first side against a cruiser of the
// second, on a minute when the hardest profile burns fuel.
struct FuelFight
{
    explicit FuelFight(std::initializer_list<const char*> first)
        : a(ready(world.force(FIRST_SIDE, first))), b(ready(world.force(SECOND_SIDE, {CRUISER}))),
          battle(std::make_unique<SLBattle>(0, a.getId(), b.getId()))
    {
        world.host.profile = true;
        world.host.difficulty = 2;
        world.ai->setUpdateCount(10);
    }
    // The index follows the order of getAllUnits(); at() throws when the formation has fewer
    // units.
    UnitRef unitOf(const SLFormation& formation, std::size_t index = 0) const
    {
        return world.get(formation.getAllUnits().at(index));
    }

    // The declaration order is needed: the formations come from the world and the battle is built
    // from their ids. On destruction the battle goes first and the world last.
    SLBattleWorld world;
    SLFormation& a;
    SLFormation& b;
    std::unique_ptr<SLBattle> battle;
};

// What ten minutes at full speed leave of `fuel`, the unit's fuel set back.
float fuelAfterBurn(SLUnit& unit, float fuel)
{
    // Measures by really burning and then puts `fuel` back, not what the unit held before the
    // call. Callers rely on this to leave the unit with a known load.
    unit.setFuel(fuel);
    unit.expendFuel(10.0, unit.getMaxSpeed());
    const float left = unit.getFuel();
    unit.setFuel(fuel);
    return left;
}

// A fuel load that ten minutes at full speed bring down to exactly `left`.
float fuelBurntTo(SLUnit& unit, float left)
{
    // First guess: the wanted rest plus what a load of 1000 burns. If 1000 burns 900 down to 100,
    // a rest of 50 starts the search at 950.
    float fuel = left + (fuelAfterBurn(unit, 1000.0f) < 1000.0f ? 1000.0f - fuelAfterBurn(unit, 1000.0f) : 0.0f);
    // Rounding can leave the guess slightly off, so it moves one float value at a time, up when
    // too little is left and down otherwise. After 1000 steps it gives up without a sign, so the
    // caller has to check that the rest is exact.
    for (int step = 0; step < 1000 && fuelAfterBurn(unit, fuel) != left; ++step)
        fuel = std::nextafter(fuel, fuelAfterBurn(unit, fuel) < left ? 1e9f : 0.0f);
    // The trials leave their own loads in the unit, so the load found is set once more.
    unit.setFuel(fuel);
    return fuel;
}

// One cause can stand for several ids, so each entry under it is looked at, not just the first.
bool recorded(const SLBattle::Reasons& reasons, const std::string& cause, std::int32_t id)
{
    const auto range = reasons.equal_range(cause);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == id)
            return true;
    return false;
}

// The battle at the second side's base, attacked by a cruiser of the first.
struct BaseFight
{
    // The battle is made without its sides. A test can still stock the base or register formations
    // there before start() brings in attacker and base.
    BaseFight()
        : base(world.base("SampleBase", SECOND_SIDE)), attacker(ready(world.force(FIRST_SIDE, {CRUISER}))),
          battle(std::make_unique<SLBattle>(0))
    {
        base.setZoneId(0);
        base.setPosition(Ogre::Vector2(50.0f, 50.0f));
        // An airfield for every aircraft.
        base.setMaxAirplaneWeight(1.0e6f);
        world.host.profile = true;
        world.host.difficulty = 2;
        world.ai->setUpdateCount(10);
    }
    // Has to be called before joining(), which adds to a battle already under way.
    void start() { battle->setBase(attacker.getId(), base.getId()); }
    // A formation of the side that joins the battle once it started.
    SLFormation& joining(std::uint8_t player, std::initializer_list<const char*> models)
    {
        SLFormation& formation = ready(world.force(player, models));
        battle->addFormation(formation.getId(), false);
        return formation;
    }

    SLBattleWorld world;
    SLBase& base;
    SLFormation& attacker;
    std::unique_ptr<SLBattle> battle;
};
}

// Varies one condition at a time around the case that burns: difficulty 2 or more, a profile, no
// mission and a minute divisible by ten. Minute 30 burns and minute 15 does not.
TEST(SLBattleChecks, fuelBurnsOnlyEveryTenMinutesOfAHardProfileOutsideMissions)
{
    struct Case
    {
        const char* name;
        bool profile;
        std::int32_t difficulty;
        bool mission;
        std::uint32_t minute;
        bool burns;
    };
    const Case cases[] = {
        {"difficulty 0", true, 0, false, 10, false}, {"difficulty 1", true, 1, false, 10, false},
        {"difficulty 2", true, 2, false, 10, true},  {"difficulty 3", true, 3, false, 30, true},
        {"off the tenth minute", true, 2, false, 15, false}, {"in a mission", true, 2, true, 10, false},
        {"without a profile", false, 2, false, 10, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FuelFight fight({PLANE, CRUISER});
        fight.world.host.profile = c.profile;
        fight.world.host.difficulty = c.difficulty;
        fight.world.host.missionMode = c.mission;
        fight.world.ai->setUpdateCount(c.minute);
        const UnitRef fighter = fight.unitOf(fight.a, 0);
        const UnitRef ship = fight.unitOf(fight.a, 1);
        const UnitRef withdrawn = fight.unitOf(fight.b);
        ASSERT_TRUE(fighter->isAirplane());
        // The enemy cruiser is taken out of the attack but still gets a full tank, so any burning
        // by a unit that no longer attacks would show.
        fight.battle->withdrawUnit(withdrawn);
        const float full = 5000.0f;
        // Measured beforehand with the same ten minutes at full speed, and both units are left
        // with a full load. The check below must then reach exactly these values.
        const float fighterLeft = fuelAfterBurn(*fighter, full);
        const float shipLeft = fuelAfterBurn(*ship, full);
        withdrawn->setFuel(full);
        ASSERT_LT(fighterLeft, full);
        ASSERT_LT(shipLeft, full);
        // The fighter has to stay above its critical fuel, or it would go home and the later
        // expectations would not hold.
        ASSERT_GT(fighterLeft, fighter->getCriticalFuel());

        fight.battle->checkFuel();

        EXPECT_EQ(fighter->getFuel(), c.burns ? fighterLeft : full);
        EXPECT_EQ(ship->getFuel(), c.burns ? shipLeft : full);
        // Only attackers burn fuel.
        EXPECT_EQ(withdrawn->getFuel(), full);
        EXPECT_TRUE(fighter->isInFighting());
        EXPECT_TRUE(fight.battle->leavingFormations.empty());
        EXPECT_TRUE(fight.battle->killedUnits.empty());
    }
}

// The limit counts as reached when fuel equals the critical amount: 1.5 times it stays, exactly
// 1.0 goes home. Zero is handled as lost, not as a retreat.
TEST(SLBattleChecks, anAircraftAtItsCriticalFuelTakesItsFormationHomeAndOneWithoutFuelIsLost)
{
    struct Case
    {
        const char* name;
        float criticalShare;
        bool retreats;
        bool lost;
    };
    const Case cases[] = {
        {"above its critical fuel", 1.5f, false, false},
        {"exactly at its critical fuel", 1.0f, true, false},
        {"without fuel", 0.0f, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FuelFight fight({PLANE});
        const UnitRef fighter = fight.unitOf(fight.a);
        // Has the unit work out its critical fuel; the next line makes sure it is above zero,
        // since at zero the three cases would be the same.
        fighter->setCriticalFuel(0.0f, 0.0f);
        ASSERT_GT(fighter->getCriticalFuel(), 0.0f);
        // checkFuel() burns before it compares, so the load is chosen to arrive at the wanted
        // share after burning. The assertion that follows confirms the search met it exactly.
        fuelBurntTo(*fighter, fighter->getCriticalFuel() * c.criticalShare);
        ASSERT_EQ(fuelAfterBurn(*fighter, fighter->getFuel()), fighter->getCriticalFuel() * c.criticalShare);

        fight.battle->checkFuel();

        SLBattle& battle = *fight.battle;
        EXPECT_EQ(recorded(battle.leavingFormations, "CriticalFuel", fight.a.getId()), c.retreats);
        EXPECT_EQ(recorded(battle.killedUnits, "FuelEnd", fighter->getId()), c.lost);
        EXPECT_EQ(battle.AllUnits.count(fighter->getId()), c.retreats || c.lost ? 0u : 1u);
        // Losing its only aircraft does not take the formation out within this check; only the
        // retreat sets the id to -1.
        EXPECT_EQ(fight.a.getBattleId(), c.retreats ? -1 : 0);
    }
}

// Calls onFuelEnd() directly for the same aircraft type on either side of the battle. A landing is
// recorded under leavingUnits and the aircraft becomes an unformed unit of the base; otherwise it
// is recorded as killed.
TEST(SLBattleChecks, anAircraftOutOfFuelLandsOnlyOnItsOwnBase)
{
    struct Case
    {
        const char* name;
        std::uint8_t player;
        bool lands;
    };
    const Case cases[] = {
        {"over its own base", SECOND_SIDE, true},
        {"over the enemy's base", FIRST_SIDE, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BaseFight fight;
        fight.start();
        SLFormation& group = fight.joining(c.player, {PLANE});
        const UnitRef fighter = fight.world.get(group.getAllUnits().at(0));
        // Holds in both cases, so whose base it is decides the outcome, not whether the base could
        // take the aircraft.
        ASSERT_TRUE(fight.base.canHostAircraft(*fighter));
        ASSERT_TRUE(fighter->isInFighting());
        fighter->setFuel(0.0f);

        fight.battle->onFuelEnd(fighter);

        SLBattle& battle = *fight.battle;
        EXPECT_EQ(recorded(battle.leavingUnits, "FuelEnd", fighter->getId()), c.lands);
        EXPECT_EQ(recorded(battle.killedUnits, "FuelEnd", fighter->getId()), !c.lands);
        EXPECT_EQ(fight.base.getUnformedUnits().count(fighter->getId()), c.lands ? 1u : 0u);
        // A landed aircraft stays a target of the battle.
        EXPECT_EQ(battle.AllUnits.count(fighter->getId()), c.lands ? 1u : 0u);
        EXPECT_FALSE(fighter->isInFighting());
        if (c.lands)
            EXPECT_EQ(fighter->getFormationId(), -1);
    }
}

// This battle has no base, so there is nowhere to land and the aircraft leaves the list of units
// altogether.
TEST(SLBattleChecks, anAircraftOutOfFuelAtSeaIsLost)
{
    FuelFight fight({PLANE});
    const UnitRef fighter = fight.unitOf(fight.a);
    fighter->setFuel(0.0f);
    fight.battle->onFuelEnd(fighter);
    EXPECT_TRUE(recorded(fight.battle->killedUnits, "FuelEnd", fighter->getId()));
    EXPECT_TRUE(fight.battle->leavingUnits.empty());
    EXPECT_EQ(fight.battle->AllUnits.count(fighter->getId()), 0u);
}

// Goes through the ways out in turn. Carriers refuel their own aircraft; a land-based one in a
// carrier group withdraws alone; in other formations the root goes home with it. When the root
// cannot be found, nothing changes.
TEST(SLBattleChecks, atItsCriticalFuelAnAircraftAwayFromItsBaseLeavesByItsFormation)
{
    struct Case
    {
        const char* name;
        bool carrierGroup;
        bool landBased;
        bool rootLost;
        bool refuelled;
        bool withdrawn;
        bool rootRetreats;
    };
    const Case cases[] = {
        {"in a carrier group, refuelled by its carriers", true, false, false, true, false, false},
        {"land-based in a carrier group", true, true, false, false, true, false},
        {"land-based in a formation", false, true, false, false, false, true},
        {"in a formation with no base to refuel from", false, false, false, false, false, true},
        {"whose tree lost its root", false, false, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        // Written to the model before the formations are forced, so the fighter is made from the
        // changed description.
        if (c.landBased)
            writeChildValue<StringAttribute>(world.node("Airplanes.SampleFighter"), "Basing", std::string("Land"));
        SLFormation& root = world.force(FIRST_SIDE, {c.carrierGroup ? FLATTOP : PLANE});
        std::int32_t fighterId = 0;
        if (c.carrierGroup)
        {
            // The fighter sits one level below the carrier, so the handler has to climb to the
            // root to learn that this is a carrier group.
            SLFormation& airGroup = world.child(root, {}, "Carrier_Fighter_Squadron_usa");
            fighterId = world.owned(FIRST_SIDE, PLANE);
            airGroup.addUnit(fighterId, false);
        }
        // The parameters are updated only now, with the air group and its fighter already in the
        // tree.
        ready(root);
        if (!c.carrierGroup)
            fighterId = root.getAllUnits().at(0);
        ASSERT_EQ(root.getKind() == FK_CARRIER_GROUP, c.carrierGroup);
        SLFormation& enemy = ready(world.force(SECOND_SIDE, {CRUISER}));
        SLBattle battle(0, root.getId(), enemy.getId());
        const UnitRef fighter = world.get(fighterId);
        // An air group joins on its own.
        if (c.carrierGroup)
            battle.addUnit(FIRST_SIDE, fighter);
        ASSERT_TRUE(fighter->isInFighting());
        const float fuel = 1.0f;
        fighter->setFuel(fuel);
        // Points the fighter at an id far from the root's, so the search for its formation finds
        // none.
        if (c.rootLost)
            fighter->setFormationId(root.getId() + 1000);

        battle.onCriticalFuel(fighter);

        EXPECT_EQ(fighter->getFuel() > fuel, c.refuelled);
        EXPECT_EQ(recorded(battle.leavingUnits, "CriticalFuelForCarrierAirplane", fighterId), c.withdrawn);
        EXPECT_EQ(recorded(battle.leavingFormations, "CriticalFuel", root.getId()), c.rootRetreats);
        // Refuelled aircraft and those without a root go on fighting; both kinds of leaving end
        // it.
        EXPECT_EQ(fighter->isInFighting(), !c.withdrawn && !c.rootRetreats);
        EXPECT_EQ(root.getBattleId(), c.rootRetreats ? -1 : 0);
    }
}

// The fighter's own base takes precedence over going home. With oil in store it is refuelled, and
// without any a formation registered there still stays in the battle at fuel 1.
TEST(SLBattleChecks, atItsCriticalFuelAnAircraftAtItsOwnBaseStays)
{
    struct Case
    {
        const char* name;
        bool registered;
        float storedFuel;
        bool refuelled;
    };
    const Case cases[] = {
        {"resupplied by its base", false, 1000.0f, true},
        {"of a formation registered at the base, with no fuel there", true, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BaseFight fight;
        SLFormation& home = ready(fight.world.force(SECOND_SIDE, {PLANE}));
        ASSERT_NE(home.getKind(), FK_CARRIER_GROUP);
        if (c.registered)
        {
            // Done before start(). A registered formation comes into the battle together with its
            // base, so it is not added again below.
            fight.base.addFormation(home.getId(), false);
            ASSERT_EQ(home.getRegBaseId(), fight.base.getId());
        }
        // The capacity is set before the oil is added, so that there is room for the 1000 units.
        fight.base.getCargoStore(CargoHold::LIQUID)->setCapacity(10000.0f);
        if (c.storedFuel > 0.0f)
            fight.base.getCargoStore(CargoHold::LIQUID)->add("Resources", "Oil", c.storedFuel);
        fight.start();
        if (!c.registered)
            fight.battle->addFormation(home.getId(), false);
        const UnitRef fighter = fight.world.get(home.getAllUnits().at(0));
        ASSERT_TRUE(fighter->isAirplane());
        ASSERT_TRUE(fighter->isInFighting());
        fighter->setFuel(1.0f);

        fight.battle->onCriticalFuel(fighter);

        EXPECT_EQ(fighter->getFuel() > 1.0f, c.refuelled);
        EXPECT_TRUE(fighter->isInFighting());
        EXPECT_EQ(home.getBattleId(), 0);
        EXPECT_TRUE(fight.battle->leavingFormations.empty());
        EXPECT_TRUE(fight.battle->leavingUnits.empty());
    }
}

// The check acts at minutes 1, 61 and 121, one past each full hour, and not at 60 or 62. Fatigue
// on one side is not enough: with an enemy limit of 100000 nobody leaves.
TEST(SLBattleChecks, tiredFormationsGoHomeOnlyOnTheHourlyCheckWhenTheEnemyIsTiredToo)
{
    struct Case
    {
        const char* name;
        std::uint32_t minute;
        std::int32_t enemyTime;
        bool leave;
    };
    const Case cases[] = {
        {"minute 1", 1, 30, true},
        {"minute 61", 61, 30, true},
        {"minute 121", 121, 30, true},
        {"minute 60", 60, 30, false},
        {"minute 62", 62, 30, false},
        {"the enemy still has time", 61, 100000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FuelFight fight({CRUISER});
        SLBattle& battle = *fight.battle;
        SLFormation& second = ready(fight.world.force(FIRST_SIDE, {CRUISER}));
        battle.addFormation(second.getId(), false);
        fight.world.ai->setUpdateCount(c.minute);
        for (const SLFormation* formation : {&fight.a, &second})
        {
            // Sets the start of the count 100 minutes before zero and the limit to 30. Even at
            // minute 1 that makes 101 minutes, well past the limit.
            battle.ZeroTime[formation->getId()] = -100;
            battle.MaxTime[formation->getId()] = 30;
        }
        battle.ZeroTime[fight.b.getId()] = -100;
        battle.MaxTime[fight.b.getId()] = c.enemyTime;

        battle.checkFatigue();

        // Both tired formations of the first side go, the walk surviving the
        // first removal; then the second side, its enemy gone, goes as well.
        for (const SLFormation* formation : {&fight.a, &second, &fight.b})
        {
            EXPECT_EQ(recorded(battle.leavingFormations, "Fatigue", formation->getId()), c.leave);
            EXPECT_EQ(formation->getBattleId(), c.leave ? -1 : 0);
        }
        EXPECT_EQ(battle.leavingFormations.size(), c.leave ? 3u : 0u);
    }
}

// One unit still attacking keeps the formation in the battle. So does a listed id whose unit no
// longer exists, even with the other units withdrawn.
TEST(SLBattleChecks, aFormationWhoseUnitsAllStoppedAttackingGoesOut)
{
    struct Case
    {
        const char* name;
        std::size_t withdrawn;
        bool missingUnit;
        bool goesOut;
    };
    const Case cases[] = {
        {"every unit withdrawn", 2, false, true},
        {"one unit still attacking", 1, false, false},
        {"a unit missing", 2, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FuelFight fight({CRUISER, CRUISER});
        SLBattle& battle = *fight.battle;
        for (std::size_t k = 0; k < c.withdrawn; ++k)
            battle.withdrawUnit(fight.unitOf(fight.a, k));
        if (c.missingUnit)
        {
            // Added after the withdrawals, so the new cruiser is third in the list, at index 2. It
            // is then destroyed while its id stays there, and the check meets an id without a
            // unit.
            fight.a.addUnit(fight.world.owned(FIRST_SIDE, CRUISER), false);
            ready(fight.a);
            const std::int32_t gone = fight.a.getAllUnits().at(2);
            fight.world.units->destroyUnit(gone, "test");
            ASSERT_FALSE(fight.world.get(gone));
            ASSERT_EQ(fight.a.getAllUnits().size(), 3u);
        }

        battle.checkGoingOut();

        EXPECT_EQ(recorded(battle.leavingFormations, "GoingOut", fight.a.getId()), c.goesOut);
        EXPECT_EQ(fight.a.getBattleId(), c.goesOut ? -1 : 0);
        EXPECT_FALSE(recorded(battle.leavingFormations, "GoingOut", fight.b.getId()));
    }
}

// With no units there is none that still attacks, so the empty formation leaves, while the one
// with a fighting cruiser on the same side stays.
TEST(SLBattleChecks, aFormationWithoutUnitsGoesOut)
{
    FuelFight fight({CRUISER});
    SLFormation& empty = ready(fight.world.force(FIRST_SIDE, {}));
    fight.battle->addFormation(empty.getId(), false);
    ASSERT_EQ(fight.battle->Formations[FIRST_SIDE].count(empty.getId()), 1u);
    ASSERT_TRUE(empty.getAllUnits().empty());

    fight.battle->checkGoingOut();

    EXPECT_TRUE(recorded(fight.battle->leavingFormations, "GoingOut", empty.getId()));
    EXPECT_FALSE(recorded(fight.battle->leavingFormations, "GoingOut", fight.a.getId()));
}
