/*
 * Checks how an SLBattle lets go of its participants: single units that are removed, withdrawn,
 * retreated, killed or out of ammunition, then whole formations, a whole side, and finally the
 * release at the end of a battle. SeaBattle and BaseBattle build a fresh world and a battle with
 * id 0, so a battle id of 0 means "in the battle" and -1 means "in none". Each test makes one
 * departure call, or repeats it to show what a second call does, then compares the battle's lists
 * and counters with the state of the units and formations. Many tests run a table of cases, and
 * each case builds its own world so that nothing carries over.
 */
#include "SLBattleTestSupport.h"

#include "CargoHold.h"
#include "GoToPointAction.h"
#include "SLBaseBuilder.h"
#include "SLMen.h"
#include "SLZone.h"
#include "SLZoneCaptureTask.h"
#include "SLZoneManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using UnitRef = SharedRef<SLUnit>;
constexpr std::uint8_t FIRST = SLBattleWorld::FIRST;
constexpr std::uint8_t SECOND = SLBattleWorld::SECOND;
const char* const CARRIER = "Ships.SampleCarrier";
const char* const FIGHTER = "Airplanes.SampleFighter";

// The tree's lists follow its units, as after every change in a campaign.
SLFormation& formed(SLFormation& formation)
{
    formation.updateParams();
    return formation;
}

// A battle at sea between a formation of each side.
struct SeaBattle
{
    // The battle takes formation ids, so both formations must exist, with their lists brought up
    // to date by formed(), before it is constructed.
    SeaBattle(std::initializer_list<const char*> first, std::initializer_list<const char*> second)
        : a(formed(world.force(FIRST, first))), b(formed(world.force(SECOND, second))),
          battle(std::make_unique<SLBattle>(0, a.getId(), b.getId()))
    {
    }
    // Finds the unit by its place in the formation's current list. A kill or removal shifts or
    // empties that list, so a test that needs the unit afterwards keeps the reference it got
    // before the call.
    UnitRef unitOf(const SLFormation& formation, std::size_t index = 0) const
    {
        return world.get(formation.getAllUnits().at(index));
    }
    // The counter belongs to the unit's type, not to the unit: two cruisers of one side that
    // retreated give 2 for either of them.
    std::int32_t retreated(std::uint8_t player, const SLUnit& unit) const
    {
        return battle->RetreatUnits.at(player).at(std::size_t(unit.getUnitTypeNumber()));
    }
    std::int32_t dead(std::uint8_t player, const SLUnit& unit) const
    {
        return battle->DeadUnits.at(player).at(std::size_t(unit.getUnitTypeNumber()));
    }
    // Whether, and how many times, this very unit is listed as able to attack. A withdrawn unit
    // gives 0 here but still 1 from targets().
    std::size_t attackers(std::uint8_t player, const SLUnit& unit) const
    {
        return typedCount(battle->AggressiveUnits, player, unit);
    }
    std::size_t targets(std::uint8_t player, const SLUnit& unit) const
    {
        return typedCount(battle->TargetUnits, player, unit);
    }
    // A side or type without an entry gives 0 instead of throwing, because a defeated side is
    // erased from the map of attackers.
    static std::size_t typedCount(const std::map<std::uint8_t, SLBattle::TypedUnits>& sides, std::uint8_t player,
                                  const SLUnit& unit)
    {
        const auto side = sides.find(player);
        if (side == sides.end())
            return 0;
        const auto typed = side->second.find(unit.getUnitTypeNumber());
        if (typed == side->second.end())
            return 0;
        // Compares addresses, so another cruiser of the same type is not counted, and a unit
        // listed twice would give 2 instead of passing as present.
        std::size_t count = 0;
        for (const UnitRef& entry : typed->second)
            count += entry.get() == &unit ? 1 : 0;
        return count;
    }

    // The order of these members matters: they are initialised from top to bottom, the formations
    // out of the world and the battle out of the formations' ids, and destroyed in reverse, the
    // battle before the world.
    SLBattleWorld world;
    SLFormation& a;
    SLFormation& b;
    std::unique_ptr<SLBattle> battle;
};

// The battle at `base` of the second player that the first player's cruiser
// attacks.
struct BaseBattle
{
    // The battle starts without participants; start() brings them in later.
    BaseBattle()
        : base(world.base("SampleBase", SECOND)), attacker(formed(world.force(FIRST, {CRUISER}))),
          battle(std::make_unique<SLBattle>(0))
    {
        // In the first zone of the map.
        base.setZoneId(0);
        base.setPosition(Ogre::Vector2(50.0f, 50.0f));
    }
    // Kept apart from the constructor so that a test can first station formations, add loose
    // units, stock the base or set up the zone. What is at the base at this call is what the
    // battle takes in.
    void start() { battle->setBase(attacker.getId(), base.getId()); }

    // As in SeaBattle, the world comes first and the battle last, because the base and the
    // attacker are made from the world.
    SLBattleWorld world;
    SLBase& base;
    SLFormation& attacker;
    std::unique_ptr<SLBattle> battle;
};

// The men of every kind and level, to compare pools.
std::vector<std::int32_t> cells(const SLMen& men)
{
    // Level runs fastest, so the cell of a kind and level is at kind * LEVELS + level. Comparing
    // the vectors shows a move between levels that leaves the total unchanged.
    std::vector<std::int32_t> all;
    for (int kind = 0; kind < SLMen::KINDS; ++kind)
        for (int level = 0; level < SLMen::LEVELS; ++level)
            all.push_back(men.getMen(kind, level));
    return all;
}

// The crew of a fresh unit of the model is all Recruits; some are raised for
// the battle experience to show.
void seasonCrew(SLUnit& unit)
{
    unit.getMen().addMen(0, 0, 50, 0.5f);
    unit.getMen().addMen(1, 0, 50, 0.5f);
}
}

// Removal clears the unit from the attackers, the targets and AllUnits together and gives its crew
// battle experience. For a unit of no battle the same call must change nothing, crew included.
TEST(SLBattleDepartures, removeUnitTakesTheUnitOutOfEveryListOnce)
{
    struct Case
    {
        const char* name;
        bool inBattle;
        bool withdrawnFirst;
    };
    const Case cases[] = {
        {"a unit of no battle", false, false},
        {"an attacking ship", true, false},
        {"a withdrawn ship", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two cruisers on the second side, so that one is left in the type list to show that
        // removal takes out just the given unit.
        SeaBattle sea({CRUISER}, {CRUISER, CRUISER});
        SLBattle& battle = *sea.battle;
        const UnitRef ship = c.inBattle ? sea.unitOf(sea.b) : sea.world.get(sea.world.owned(SECOND, CRUISER));
        seasonCrew(*ship);
        if (c.withdrawnFirst)
            battle.withdrawUnit(ship);
        // Works out the expected crew on a copy before the call. It is taken after any withdrawal,
        // so the test expects exactly one gain, made by removeUnit itself.
        SLMen gained = ship->getMen();
        if (c.inBattle)
            gained.gainBattleExperience();
        // Guards the last check of the loop: if experience did not change this crew, that
        // comparison would pass even when removeUnit gave none.
        ASSERT_TRUE(!c.inBattle || cells(gained) != cells(ship->getMen()));
        const std::int32_t unitsBefore = sea.world.unitsCount(battle, SECOND);
        // Also read after the withdrawal. Of three ships, a plain removal goes from 3 to 2; for
        // the withdrawn ship the count is already 2 and must stay 2.
        const std::int32_t shipsBefore = battle.ShipsCount;
        const std::size_t allBefore = battle.AllUnits.size();

        battle.removeUnit(ship);

        const std::int32_t removed = c.inBattle ? 1 : 0;
        EXPECT_EQ(sea.world.unitsCount(battle, SECOND), unitsBefore - removed);
        // A withdrawn ship left the count when it was withdrawn.
        EXPECT_EQ(battle.ShipsCount, shipsBefore - (c.inBattle && !c.withdrawnFirst ? 1 : 0));
        EXPECT_EQ(battle.AllUnits.size(), allBefore - std::size_t(removed));
        EXPECT_EQ(battle.AllUnits.count(ship->getId()), 0u);
        EXPECT_EQ(sea.attackers(SECOND, *ship), 0u);
        EXPECT_EQ(sea.targets(SECOND, *ship), 0u);
        // The side's other cruisers are still listed.
        EXPECT_EQ(battle.TargetUnits.at(SECOND).at(ship->getUnitTypeNumber()).size(), c.inBattle ? 1u : 2u);
        EXPECT_EQ(ship->getBattleId(), -1);
        EXPECT_FALSE(ship->isInFighting());
        EXPECT_EQ(cells(ship->getMen()), cells(gained));
    }
}

// Only the unit goes from its type's list; the key remains with an empty list, among the attackers
// and the targets alike. Code that walks these maps therefore has to cope with empty lists.
TEST(SLBattleDepartures, anEmptiedTypeListStaysInTheMap)
{
    SeaBattle sea({CRUISER}, {CRUISER});
    const UnitRef ship = sea.unitOf(sea.a);
    sea.battle->removeUnit(ship);
    const SLBattle::TypedUnits& attackers = sea.battle->AggressiveUnits.at(FIRST);
    // Asserted before the lookups below, since at() throws on a missing key.
    ASSERT_EQ(attackers.count(ship->getUnitTypeNumber()), 1u);
    EXPECT_TRUE(attackers.at(ship->getUnitTypeNumber()).empty());
    EXPECT_TRUE(sea.battle->TargetUnits.at(FIRST).at(ship->getUnitTypeNumber()).empty());
}

// Withdrawal is a half-way state: the unit stops fighting and is counted as retreated, yet keeps
// its battle id, its place in AllUnits and its place among the targets.
TEST(SLBattleDepartures, aWithdrawnUnitStaysATargetCountedAsRetreatedWithItsCrew)
{
    SeaBattle sea({CRUISER}, {CRUISER});
    SLBattle& battle = *sea.battle;
    const UnitRef ship = sea.unitOf(sea.a);
    seasonCrew(*ship);
    const std::int32_t crew = ship->getMen().getTotal();
    ASSERT_GT(crew, 0);

    battle.withdrawUnit(ship);
    // A second withdrawal finds nothing left to take off.
    battle.withdrawUnit(ship);

    // The counts below hold after two calls: ShipsCount went from 2 to 1, not 0, one unit is
    // counted as retreated, and its crew was added to RetreatMen once.
    EXPECT_FALSE(ship->isInFighting());
    EXPECT_EQ(ship->getBattleId(), 0);
    EXPECT_EQ(sea.attackers(FIRST, *ship), 0u);
    EXPECT_EQ(sea.targets(FIRST, *ship), 1u);
    EXPECT_EQ(battle.AllUnits.count(ship->getId()), 1u);
    EXPECT_EQ(sea.world.unitsCount(battle, FIRST), 1);
    EXPECT_EQ(battle.ShipsCount, 1);
    EXPECT_EQ(sea.retreated(FIRST, *ship), 1);
    EXPECT_EQ(battle.RetreatMen.at(FIRST)->getTotal(), crew);
}

// retreatUnit reports whether the unit left. For a unit of the base's owner it returns false and
// leaves the unit fighting and the counters at zero; the attacker's unit goes and is counted with
// its crew.
TEST(SLBattleDepartures, theBaseOwnersUnitsNeverRetreatAndOthersAreCounted)
{
    struct Case
    {
        const char* name;
        bool ownersUnit;
    };
    for (const Case& c : {Case{"the base owner's unit", true}, Case{"the attacker's unit", false}})
    {
        SCOPED_TRACE(c.name);
        BaseBattle fight;
        SLFormation& stationed = formed(fight.world.force(SECOND, {CRUISER}));
        // Stationed before start(), so that setBase brings the owner's formation into the battle
        // along with the attacker.
        fight.base.addFormation(stationed.getId(), false);
        fight.start();
        SLBattle& battle = *fight.battle;
        const std::uint8_t player = c.ownersUnit ? SECOND : FIRST;
        const UnitRef unit = fight.world.get((c.ownersUnit ? stationed : fight.attacker).getAllUnits().at(0));
        seasonCrew(*unit);
        const std::int32_t units = fight.world.unitsCount(battle, player);

        EXPECT_EQ(battle.retreatUnit(unit), !c.ownersUnit);

        EXPECT_EQ(unit->isInFighting(), c.ownersUnit);
        EXPECT_EQ(unit->getBattleId(), c.ownersUnit ? 0 : -1);
        EXPECT_EQ(fight.world.unitsCount(battle, player), units - (c.ownersUnit ? 0 : 1));
        EXPECT_EQ(battle.RetreatUnits.at(player).at(std::size_t(unit->getUnitTypeNumber())), c.ownersUnit ? 0 : 1);
        EXPECT_EQ(battle.RetreatMen.at(player)->getTotal(), c.ownersUnit ? 0 : unit->getMen().getTotal());
        // The retreat leaves the unit in its formation.
        EXPECT_EQ(unit->getFormationId(), c.ownersUnit ? stationed.getId() : fight.attacker.getId());
    }
}

// A kill is recorded under its cause and as a loss of the given player, even for a unit that was
// in no battle. A unit that is in the battle also leaves its formation and the battle's counts.
TEST(SLBattleDepartures, killUnitCountsTheLossAndTakesTheUnitAway)
{
    struct Case
    {
        const char* name;
        bool inBattle;
        bool withdrawnFirst;
        const char* cause;
    };
    const Case cases[] = {
        {"attacking", true, false, "Combat"},
        {"withdrawn", true, true, "FuelEnd"},
        {"of no battle", false, false, "Tactic"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two ships on the losing side, so that the formation outlives the kill and can be checked
        // afterwards.
        SeaBattle sea({CRUISER, CRUISER}, {CRUISER});
        SLBattle& battle = *sea.battle;
        const UnitRef ship = c.inBattle ? sea.unitOf(sea.a) : sea.world.get(sea.world.owned(FIRST, CRUISER));
        const std::int32_t shipId = ship->getId();
        seasonCrew(*ship);
        if (c.withdrawnFirst)
            battle.withdrawUnit(ship);

        battle.killUnit(FIRST, ship, c.cause);

        // The unit is gone from the world by now, but the reference held here still gives its type
        // number.
        EXPECT_EQ(sea.dead(FIRST, *ship), 1);
        // A withdrawn ship had been counted as retreated with its crew. Killing it takes both
        // back, so that it is not reported as retreated and dead at once.
        EXPECT_EQ(sea.retreated(FIRST, *ship), 0);
        EXPECT_EQ(battle.RetreatMen.at(FIRST)->getTotal(), 0);
        EXPECT_EQ(battle.killedUnits.count(c.cause), 1u);
        EXPECT_EQ(battle.killedUnits.find(c.cause)->second, shipId);
        EXPECT_FALSE(sea.world.get(shipId));
        // Three ships less the one that fell, whether it was attacking or not.
        const std::int32_t lost = c.inBattle ? 1 : 0;
        EXPECT_EQ(battle.ShipsCount, 3 - lost);
        EXPECT_EQ(sea.world.unitsCount(battle, FIRST), 2 - lost);
        EXPECT_EQ(battle.AllUnits.count(shipId), 0u);
        EXPECT_FALSE(sea.a.hasUnit(shipId));
        EXPECT_EQ(sea.a.getAllUnits().size(), std::size_t(2 - lost));
        EXPECT_EQ(battle.Formations[FIRST].count(sea.a.getId()), 1u);
    }
}

// With its only unit dead the formation has nothing left, so it is destroyed and dropped from the
// battle's Formations. The kill of one ship out of two, tested above, keeps it.
TEST(SLBattleDepartures, killingTheLastUnitOfATreeDestroysItsRoot)
{
    SeaBattle sea({CRUISER}, {CRUISER});
    SLBattle& battle = *sea.battle;
    // Copied first, because the formation that sea.a refers to no longer exists after the kill.
    const std::int32_t rootId = sea.a.getId();
    battle.killUnit(FIRST, sea.unitOf(sea.a), "Nuke");

    EXPECT_EQ(sea.world.formations->getFormation(rootId), nullptr);
    EXPECT_EQ(battle.Formations[FIRST].count(rootId), 0u);
    EXPECT_TRUE(sea.world.logged("battle id 0, destroying empty root " + std::to_string(rootId) + ", cause = Nuke, "));
    EXPECT_TRUE(sea.world.logged("SLBattle::killUnit in rootForm->getAllUnits().empty()"));
}

// A unit at the base without a formation joins the battle through setBase. When killed it has to
// be taken from the base's own set of unformed units, or the base would keep the id of a unit that
// is gone.
TEST(SLBattleDepartures, anUnformedUnitKilledAtABaseLeavesTheBase)
{
    BaseBattle fight;
    const std::int32_t loose = fight.world.owned(SECOND, CRUISER);
    fight.base.addUnformedUnit(loose);
    fight.start();
    ASSERT_EQ(fight.world.get(loose)->getBattleId(), 0);

    fight.battle->killUnit(SECOND, fight.world.get(loose), "Combat");

    EXPECT_FALSE(fight.world.get(loose));
    EXPECT_EQ(fight.base.getUnformedUnits().count(loose), 0u);
    EXPECT_TRUE(fight.world.logged("from SLBattle::killUnit: (unfomed), battle id: 0, cause = Combat, "));
}

// A unit whose formation went away without it cannot go through its
// formation: it goes down as an unformed unit, and says so.
TEST(SLBattleDepartures, aUnitWhoseFormationIsGoneIsDestroyedAsAnUnformedOne)
{
    SeaBattle sea({CRUISER, CRUISER}, {CRUISER});
    const UnitRef ship = sea.unitOf(sea.a);
    // No formation has this id, so the lookup during the kill fails although the ship is still
    // listed in sea.a.
    ship->setFormationId(9999);

    sea.battle->killUnit(FIRST, ship, "Combat");

    EXPECT_FALSE(sea.world.get(ship->getId()));
    EXPECT_EQ(sea.dead(FIRST, *ship), 1);
    EXPECT_TRUE(sea.world.logged("from SLBattle::killUnit: (unfomed), battle id: 0, cause = Combat, "));
    EXPECT_TRUE(sea.world.logged("Unit " + std::to_string(ship->getId()) + " of battle 0 has lost its formation 9999"));
}

// When a carrier dies, its group may have fewer units of its own than child formations; the air
// group is then cut loose. Carrier alone: 0 units left against 1 child, so it is detached. With a
// cruiser beside it: 1 against 1, so it stays a child. A detached group without fighters is
// destroyed at once; one with fighters becomes a root of its own in the battle.
TEST(SLBattleDepartures, aKilledCarrierLeavesItsFirstAirGroupBehind)
{
    struct Case
    {
        const char* name;
        std::int32_t fighters;
        bool secondUnit;
        bool detached;
    };
    const Case cases[] = {
        {"an empty air group", 0, false, true},
        {"an air group with fighters", 2, false, true},
        {"as many own units left as groups", 2, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        SLFormation& group = world.force(FIRST, {CARRIER});
        const UnitRef carrier = world.get(*group.getUnitsId().begin());
        // The detaching depends on this node of the carrier's type; without it the cases below
        // would not reach that branch.
        ASSERT_TRUE(carrier->getTypeNode()->getChild("Airgroup"));
        if (c.secondUnit)
            group.addUnit(world.owned(FIRST, CRUISER), false);
        SLFormation& airGroup = world.child(group, {}, "Carrier_Fighter_Squadron_usa");
        const std::int32_t airGroupId = airGroup.getId();
        for (std::int32_t k = 0; k < c.fighters; ++k)
            airGroup.addUnit(world.owned(FIRST, FIGHTER), false);
        // The cruiser and the air group were added after the force was made, so the lists are
        // brought up to date again before the battle reads them.
        group.updateParams();
        SLFormation& enemy = formed(world.force(SECOND, {CRUISER}));
        SLBattle battle(0, group.getId(), enemy.getId());

        battle.killUnit(FIRST, carrier, "Combat");

        // Looked up by id, not through the airGroup reference, because the kill may have destroyed
        // the formation.
        SLFormation* left = world.formations->getFormation(airGroupId);
        const bool destroyed = c.detached && c.fighters == 0;
        EXPECT_EQ(world.logged("battle id: 0 destroying carrier, cause = Combat, "), c.detached);
        EXPECT_EQ(left == nullptr, destroyed);
        EXPECT_EQ(world.logged("from SLBattle::killUnit: !strAttr.isNull() && form->getUnitsCount() < "
                               "form->getChildsCount(), cause = Combat, "),
                  destroyed);
        if (!left)
            continue;
        EXPECT_EQ(left->getParentFormation() == -1, c.detached);
        // A group that stays a child reads -1 although its parent is in battle 0: the battle holds
        // the root here, not the child. Once detached, the group is entered in its own right and
        // gets the battle's id.
        EXPECT_EQ(left->getBattleId(), c.detached ? 0 : -1);
        EXPECT_EQ(battle.Formations[FIRST].count(airGroupId), c.detached ? 1u : 0u);
        EXPECT_EQ(battle.AllFormationsW.at(FIRST).count(airGroupId), c.detached ? 1u : 0u);
    }
}

// The base's owner keeps fighting whether or not the base can resupply it; stock decides just
// whether its guns are refilled. The attacker cannot draw on the enemy's stock, so it leaves with
// the cause "AmmoEnd".
TEST(SLBattleDepartures, outOfAmmunitionAUnitIsResuppliedAtItsOwnBaseOrRetreats)
{
    struct Case
    {
        const char* name;
        bool ownersUnit;
        float storedAmmo;
        bool fightsOn;
        bool leaves;
    };
    const Case cases[] = {
        {"at its own base with ammunition", true, 1000.0f, true, false},
        {"at its own base without ammunition", true, 0.0f, true, false},
        {"at the enemy's base", false, 1000.0f, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BaseBattle fight;
        // Sets the full load that a resupply should restore: with 1000 in store the empty guns go
        // to 30, with 0 in store they stay at 0.
        writeChildValue<FloatAttribute>(fight.world.node("Ships.SampleCruiser.Prototype"), "AmmoWeight", 30.0f);
        SLFormation& stationed = formed(fight.world.force(SECOND, {CRUISER}));
        fight.base.addFormation(stationed.getId(), false);
        // Room for 10000 is made before the ammunition goes in, well above the 1000 that the cases
        // store.
        fight.base.getCargoStore(CargoHold::DRY)->setCapacity(10000.0f);
        fight.base.getCargoStore(CargoHold::DRY)->add("Ammos", "Ammo", c.storedAmmo);
        fight.start();
        SLBattle& battle = *fight.battle;
        const UnitRef unit = fight.world.get((c.ownersUnit ? stationed : fight.attacker).getAllUnits().at(0));
        unit->setAirGunsAmmo(0.0f);

        battle.onAmmoEnd(unit);

        EXPECT_EQ(unit->isInFighting(), c.fightsOn);
        EXPECT_EQ(unit->getBattleId(), c.fightsOn ? 0 : -1);
        EXPECT_EQ(battle.leavingUnits.count("AmmoEnd"), c.leaves ? 1u : 0u);
        EXPECT_FLOAT_EQ(unit->getAirGunsAmmo(), c.ownersUnit && c.storedAmmo > 0.0f ? 30.0f : 0.0f);
    }
}

// A battle at sea has no base to resupply from, so running out of ammunition ends in a retreat,
// recorded under "AmmoEnd".
TEST(SLBattleDepartures, outOfAmmunitionAtSeaAUnitRetreats)
{
    SeaBattle sea({CRUISER}, {CRUISER});
    const UnitRef ship = sea.unitOf(sea.a);
    sea.battle->onAmmoEnd(ship);
    EXPECT_EQ(ship->getBattleId(), -1);
    EXPECT_EQ(sea.retreated(FIRST, *ship), 1);
    ASSERT_EQ(sea.battle->leavingUnits.count("AmmoEnd"), 1u);
    EXPECT_EQ(sea.battle->leavingUnits.find("AmmoEnd")->second, ship->getId());
}

// A retreating formation takes its units out of the battle, withdrawn ones included, and the
// battle drops its timers. If it was the side's last, the side loses its entry among the attackers
// and the result becomes "Retreat"; with another formation still there, the battle goes on without
// a result.
TEST(SLBattleDepartures, aFormationRetreatsWithItsAttackersAndItsSidesLastDefeatsTheSide)
{
    struct Case
    {
        const char* name;
        bool secondFormation;
        bool defeated;
    };
    for (const Case& c : {Case{"one of two formations", true, false}, Case{"the last formation", false, true}})
    {
        SCOPED_TRACE(c.name);
        SeaBattle sea({CRUISER, CRUISER}, {CRUISER});
        SLBattle& battle = *sea.battle;
        if (c.secondFormation)
            battle.addFormation(formed(sea.world.force(FIRST, {CRUISER})).getId(), false);
        // An arbitrary count that must turn up as the formation's last battle time.
        sea.world.ai->setUpdateCount(321);
        // A withdrawn unit was counted when it stopped attacking.
        battle.withdrawUnit(sea.unitOf(sea.a, 1));

        EXPECT_TRUE(battle.retreatFormation(sea.a));

        // One counted at the withdrawal and one at the formation's retreat make 2; counting the
        // withdrawn ship again would give 3.
        EXPECT_EQ(sea.retreated(FIRST, *sea.unitOf(sea.a)), 2);
        EXPECT_EQ(battle.Formations[FIRST].count(sea.a.getId()), 0u);
        EXPECT_EQ(battle.ZeroTime.count(sea.a.getId()), 0u);
        EXPECT_EQ(battle.MaxTime.count(sea.a.getId()), 0u);
        EXPECT_EQ(sea.a.getBattleId(), -1);
        EXPECT_EQ(sea.a.getLastBattleTime(), 321);
        for (std::size_t k = 0; k < 2; ++k)
            EXPECT_EQ(sea.unitOf(sea.a, k)->getBattleId(), -1);
        EXPECT_EQ(sea.world.unitsCount(battle, FIRST), c.secondFormation ? 1 : 0);
        EXPECT_EQ(battle.AggressiveUnits.count(FIRST), c.defeated ? 0u : 1u);
        EXPECT_EQ(battle.result, c.defeated ? "Retreat" : "");
    }
}

// The refusal follows the registration at the battle's base, not the side: a formation of the
// attacking player that is registered there is held in the battle just like one of the owner.
TEST(SLBattleDepartures, aFormationRegisteredAtTheBattlesBaseNeverRetreats)
{
    for (std::uint8_t player : {FIRST, SECOND})
    {
        SCOPED_TRACE(int(player));
        BaseBattle fight;
        SLFormation& registered = formed(fight.world.force(player, {CRUISER}));
        fight.base.addFormation(registered.getId(), false);
        ASSERT_EQ(registered.getRegBaseId(), fight.base.getId());
        fight.start();
        fight.battle->addFormation(registered.getId(), false);
        // Makes sure the formation is in the battle, so that the false below means a refusal and
        // not that there was nothing to retreat.
        ASSERT_EQ(registered.getBattleId(), 0);

        EXPECT_FALSE(fight.battle->retreatFormation(registered));

        EXPECT_EQ(registered.getBattleId(), 0);
        EXPECT_EQ(fight.battle->Formations[player].count(registered.getId()), 1u);
        EXPECT_EQ(fight.world.get(registered.getAllUnits().at(0))->getBattleId(), 0);
        EXPECT_EQ(fight.battle->result, "");
    }
}

// Retreat of a side goes by its list of attackers. Unlike retreatFormation, it leaves a withdrawn
// unit in the battle as a target, and the formation keeps its battle id. Without an entry for the
// side just the result is set: no unit leaves and no orders are cancelled.
TEST(SLBattleDepartures, aSideRetreatsWithItsAttackersAndEveryFormationStops)
{
    struct Case
    {
        const char* name;
        bool attackers;
    };
    for (const Case& c : {Case{"a side with attackers", true}, Case{"a side without attackers", false}})
    {
        SCOPED_TRACE(c.name);
        SeaBattle sea({CRUISER, CRUISER}, {CRUISER});
        SLBattle& battle = *sea.battle;
        const UnitRef withdrawn = sea.unitOf(sea.a, 1);
        battle.withdrawUnit(withdrawn);
        if (!c.attackers)
            battle.AggressiveUnits.erase(FIRST);
        // Both sides get an order, since a retreat with attackers must clear the actions of the
        // enemy's formation too.
        for (SLFormation* formation : {&sea.a, &sea.b})
            formation->addAction(std::make_unique<GoToPointAction>(formation, Ogre::Vector2(5.0f, 6.0f), 1), false);

        battle.retreat(FIRST);

        EXPECT_EQ(battle.result, "Retreat");
        EXPECT_EQ(battle.AggressiveUnits.count(FIRST), 0u);
        EXPECT_EQ(battle.AggressiveUnits.count(SECOND), 1u);
        // The withdrawal gave 1 already; the ship still attacking adds the second when there is a
        // list of attackers to walk.
        EXPECT_EQ(sea.retreated(FIRST, *withdrawn), c.attackers ? 2 : 1);
        EXPECT_EQ(sea.unitOf(sea.a)->getBattleId(), c.attackers ? -1 : 0);
        // Only a target, the withdrawn unit stays.
        EXPECT_EQ(sea.targets(FIRST, *withdrawn), 1u);
        EXPECT_EQ(withdrawn->getBattleId(), 0);
        EXPECT_EQ(sea.a.getActions().empty(), c.attackers);
        EXPECT_EQ(sea.b.getActions().empty(), c.attackers);
        EXPECT_EQ(sea.a.getBattleId(), 0);
    }
}

// onDefeat destroys the side's formations that have no units but leaves their ids in Formations. A
// second call therefore meets an id without a formation, logs it and carries on.
TEST(SLBattleDepartures, aDefeatedSidesEmptyFormationsGoAndAreMissedTheSecondTime)
{
    SeaBattle sea({CRUISER}, {CRUISER});
    SLBattle& battle = *sea.battle;
    SLFormation& emptied = formed(sea.world.force(FIRST, {CRUISER}));
    battle.addFormation(emptied.getId(), false);
    const std::int32_t emptiedId = emptied.getId();
    // Empties the formation while the battle still lists it, which is the state that onDefeat has
    // to clear up.
    emptied.removeUnit(emptied.getAllUnits().at(0), true);
    ASSERT_TRUE(emptied.getAllUnits().empty());

    battle.onDefeat(FIRST);

    EXPECT_EQ(battle.AggressiveUnits.count(FIRST), 0u);
    EXPECT_EQ(sea.world.formations->getFormation(emptiedId), nullptr);
    EXPECT_NE(sea.world.formations->getFormation(sea.a.getId()), nullptr);
    EXPECT_EQ(sea.world.countLog("SLDestroyFormation: SLBattle::onDefeat"), 1);
    EXPECT_EQ(sea.world.countLog("Invalid formation!"), 0);
    EXPECT_EQ(battle.Formations[FIRST].count(emptiedId), 1u);
    // onDefeat by itself sets no result; in the tests above "Retreat" comes from the retreat
    // calls.
    EXPECT_EQ(battle.result, "");

    battle.onDefeat(FIRST);

    EXPECT_EQ(sea.world.countLog("Invalid formation!"), 1);
    EXPECT_EQ(sea.world.countLog("SLDestroyFormation: SLBattle::onDefeat"), 1);
}

// The release frees the base, the formations and the units, stamps the time of the battle, and
// marks the attacker as having fought at a base. The zone passes to the winner, or stays with its
// owner when there is none, which the value 255 stands for.
TEST(SLBattleDepartures, theEndOfABattleAtABaseReleasesEverythingAndHandsTheZoneOver)
{
    struct Case
    {
        const char* name;
        std::uint8_t winner;
        std::uint8_t zoneOwner;
    };
    for (const Case& c : {Case{"won by the attacker", FIRST, FIRST}, Case{"no winner", 255, SECOND}})
    {
        SCOPED_TRACE(c.name);
        BaseBattle fight;
        const std::shared_ptr<SLZone> zone = fight.world.zones->getZone(fight.base.getZoneId());
        ASSERT_TRUE(zone);
        zone->setPlayer(SECOND);
        // A marker value: the check below shows that the rate is set anew from the number of
        // "Mine" buildings at the base, in both cases, whoever holds the zone.
        zone->setExtractionRate(77.0f);
        fight.start();
        SLBattle& battle = *fight.battle;
        const UnitRef ship = fight.world.get(fight.attacker.getAllUnits().at(0));
        fight.world.ai->setUpdateCount(500);
        battle.Winner = c.winner;

        battle.releaseParticipants();

        EXPECT_EQ(fight.base.getBattleId(), -1);
        EXPECT_EQ(fight.base.getLastBattleTime(), 500);
        EXPECT_EQ(fight.attacker.getBattleId(), -1);
        EXPECT_EQ(fight.attacker.getLastBattleTime(), 500);
        EXPECT_NE(fight.attacker.getProperties() & SLZoneCaptureTask::FOUGHT_AT_BASE, 0);
        EXPECT_EQ(ship->getBattleId(), -1);
        EXPECT_EQ(zone->getPlayerId(), c.zoneOwner);
        EXPECT_FLOAT_EQ(zone->getExtractionRate(), float(fight.base.getBuilder().getBuildingCount("Mine")));
        // The lists stay for the result.
        EXPECT_EQ(battle.AllUnits.count(ship->getId()), 1u);
    }
}

// The counterpart of the test above: both formations are released, but without a base in the
// battle neither gets the FOUGHT_AT_BASE flag.
TEST(SLBattleDepartures, theEndOfABattleAtSeaLeavesTheFormationsUnflagged)
{
    SeaBattle sea({CRUISER}, {CRUISER});
    sea.battle->releaseParticipants();
    for (const SLFormation* formation : {&sea.a, &sea.b})
    {
        EXPECT_EQ(formation->getBattleId(), -1);
        EXPECT_EQ(formation->getProperties() & SLZoneCaptureTask::FOUGHT_AT_BASE, 0);
    }
}
