/*
 * Runs the control of one side's unit list and checks the orders it gives: targets and moves,
 * calls for reinforcements, aircraft sent home, notices to the local player and unit counts.
 * Scripted units record the orders they get, the fake placer records the calls made to it, and the
 * host holds the settings that decide whether a side is steered at all. Some tests go through
 * tick() to see when the control runs, the others call a single step with a chosen elapsed time so
 * that its wait can be met exactly. restart() replaces the manager and with it the units and
 * lists, but the placer and the host keep their values, so cases that share them set or clear them
 * again.
 */
#include "ControlTestUnits.h"
#include "OgreExt/Math.h"
#include "FakePlacerView.h"
#include "TLPlayerUnits.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// The battle placer as the control sees it: units waiting per player, its
// limits, and reinforcements that release `delivered` units a call.
class FakePlacer : public FakePlacerView
{
public:
    // A player without an entry counts as holding nothing, and asking doesn't create the entry.
    std::int32_t countPlayerUnits(std::int32_t player, bool aircraft, bool ships) const override
    {
        const auto it = waiting.find(player);
        if (it == waiting.end())
            return 0;
        return (aircraft ? it->second.first : 0) + (ships ? it->second.second : 0);
    }
    // Only ships are released, and no more than are held: with 5 held and `delivered` at 1, 4
    // stay. At 0 the call is noted but brings nothing.
    void createReinforcementUnits(std::int32_t player) override
    {
        calls.push_back(player);
        auto& held = waiting[player];
        held.second -= std::min(held.second, delivered);
    }
    std::int32_t getMaxPlanesInPlacer() const override { return maxPlanes; }
    std::int32_t getMaxShipsInPlacer() const override { return maxShips; }

    // Aircraft first, ships second.
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> waiting;
    std::int32_t delivered = 0;
    std::int32_t maxPlanes = 50;
    std::int32_t maxShips = 10;
    std::vector<std::int32_t> calls;
};

// A list that only notes in which steps its control runs.
class CountingList : public TLPlayerUnits
{
public:
    using TLPlayerUnits::TLPlayerUnits;
    // Replaces the real control, so that only the timing in tick() is tested and no units are
    // needed.
    void update(float elapsed) override { runs.push_back(elapsed); }
    std::vector<float> runs;
};

class TLPlayerUnitsControlTest : public UnitManagerFixture
{
protected:
    enum Kind { PLANE, SHIP, GROUND, SUBMARINE };

    TLPlayerUnitsControlTest()
    {
        restart();
        fighterInfo.Icon = "Fighter";
        scoutInfo.Icon = "Scout";
        submarineInfo.Icon = "Submarine";
    }

    // Makes a unit and enters it both in the manager and in its player's list. The units of a list
    // keep the order of the put() calls, which decides between equal targets and the order of
    // random draws.
    ScriptedUnit& put(const std::string& name, std::int32_t player, Kind kind,
                      const Ogre::Vector3& position = Ogre::Vector3::ZERO)
    {
        SharedRef<ScriptedUnit> built(new ScriptedUnit(name, makeObjectAttribute("plain"), world.root()));
        // Everything but a plane is flagged as a ship, ground units and submarines included;
        // IsGround and the template's icon tell those two apart.
        built->Flags = TLUnit::UF_UPDATEABLE | (kind == PLANE ? TLUnit::UF_IS_PLANE : TLUnit::UF_SHIP);
        built->IsShip = kind != PLANE;
        built->IsGround = kind == GROUND;
        if (kind == SUBMARINE)
            built->setTemplateParams(&submarineInfo);
        built->PlayerID = player;
        built->setMaxHealth(100.0f);
        built->setPosition(position);
        manager->add(built);
        EXPECT_TRUE(manager->getPlayerUnits(player)->addUnit(built.get()));
        return *built;
    }
    // A new battle: the old manager goes before the new one takes its place.
    void restart()
    {
        manager.reset();
        make();
        // The same placer serves every battle, so its waiting units and noted calls outlive the
        // restart.
        manager->setBattlePlacer(&placer);
    }
    TLPlayerUnits& list(std::int32_t player) { return *manager->getPlayerUnits(player); }

    FakePlacer placer;
    TLUnitTemplateInfo fighterInfo;
    TLUnitTemplateInfo scoutInfo;
    TLUnitTemplateInfo submarineInfo;
};

// Gives the numbers, from 1, of the ticks in which the control ran, found by comparing the length
// of `runs` before and after each tick.
std::vector<int> stepsThatRun(CountingList& list, int steps)
{
    std::vector<int> result;
    for (int step = 1; step <= steps; ++step)
    {
        const std::size_t before = list.runs.size();
        list.tick(0.03f);
        if (list.runs.size() != before)
            result.push_back(step);
    }
    return result;
}
}

TEST_F(TLPlayerUnitsControlTest, aComputerSideIsSteeredEveryTwoSecondsOfBattleTime)
{
    struct Case
    {
        const char* name;
        std::int32_t player;
        bool netClient;
        std::set<int> humans;
        std::int32_t computerSwitch;
        std::vector<int> expected;
    };
    // Ticks last 0.03 s: 66 of them make 1.98 s, the 67th reaches 2.01 s and the count starts
    // again, so the next run is at 134. A third would come at 201, just after the 200 ticks
    // tested.
    const std::vector<int> everyTwoSeconds{67, 134};
    const Case cases[] = {
        {"a computer side in single play", 1, false, {}, 1, everyTwoSeconds},
        {"the local player in single play", 0, false, {}, 1, {}},
        {"a human seat with a client", 1, true, {1}, 1, {}},
        // With a client the local player is no exception: the seats decide.
        {"the local seat a computer holds", 0, true, {1}, 1, everyTwoSeconds},
        {"the switch off", 1, false, {}, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.myPlayer = 0;
        host.netClient = c.netClient;
        host.humanPlayers = c.humans;
        host.computerPlayersSwitch = c.computerSwitch;
        // A list of its own for each case starts with a fresh timer, so no restart is needed here.
        CountingList counting(c.player, manager.get());
        EXPECT_EQ(c.expected, stepsThatRun(counting, 200));
        // The control is handed all the time gathered since its last run, not the 0.03 s of the
        // last tick.
        for (float elapsed : counting.runs)
            EXPECT_NEAR(2.01f, elapsed, 1e-3f);
    }
}

TEST_F(TLPlayerUnitsControlTest, playersAboveSevenAreNeverSteered)
{
    ScriptedUnit& enemy = put("enemy", 0, SHIP);
    for (std::int32_t player : {7, 8})
    {
        SCOPED_TRACE(player);
        ScriptedUnit& own = put("own" + std::to_string(player), player, SHIP);
        own.attackable = own.inReach = {&enemy};
        list(player).update(2.01f);
        // An attack is recorded as two orders, a null target and then the enemy. Player 7 is still
        // steered, player 8 gets no order at all.
        EXPECT_EQ(player == 7 ? std::vector<TLUnit*>({nullptr, &enemy}) : std::vector<TLUnit*>(), own.attacks);
    }
}

TEST_F(TLPlayerUnitsControlTest, theLocalPlayerWithoutUnitsReadsOfWaitingReinforcementsEveryStep)
{
    struct Case
    {
        const char* name;
        std::int32_t waiting;
        bool livingUnit;
        std::size_t notices;
    };
    // Three ticks give three notices: the text is shown again in each step for as long as units
    // wait and none is alive.
    const Case cases[] = {
        {"placer holding units", 3, false, 3},
        {"a unit still fighting", 3, true, 0},
        {"nothing waiting", 0, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        restart();
        host.myPlayer = 2;
        // The host keeps its texts over a restart, so those of the last case have to go.
        host.shownTexts.clear();
        placer.waiting[2] = {c.waiting, 0};
        if (c.livingUnit)
            put("mine", 2, SHIP);
        for (int step = 0; step < 3; ++step)
            list(2).tick(0.03f);
        ASSERT_EQ(c.notices, host.shownTexts.size());
        for (const auto& shown : host.shownTexts)
            EXPECT_EQ(std::make_pair(std::string("IDS_YOU_HAVE_REINFORCEMENT"), 31), shown);
    }
}

TEST_F(TLPlayerUnitsControlTest, theSideAttacksTheFirstEnemyMostOfItsUnitsCanAttack)
{
    ScriptedUnit& lone = put("lone", 0, SHIP, {50, 0, 0});
    ScriptedUnit& first = put("first", 0, SHIP, {100, 0, 200});
    ScriptedUnit& second = put("second", 0, PLANE, {300, 400, 0});
    ScriptedUnit& inReach = put("inReach", 1, SHIP);
    ScriptedUnit& farShip = put("farShip", 1, SHIP);
    ScriptedUnit& gun = put("gun", 1, GROUND);
    ScriptedUnit& plane = put("plane", 1, PLANE);
    ScriptedUnit& busy = put("busy", 1, SHIP);
    ScriptedUnit& dead = put("dead", 1, SHIP);
    for (ScriptedUnit* unit : {&inReach, &farShip, &gun, &plane, &busy, &dead})
        unit->attackable = {&first, &second};
    // Only one unit can attack `lone`, so it loses although it is first in the enemy's list.
    // `first` and `second` are equal, and the earlier one wins.
    inReach.attackable.insert(&lone);
    // The far ship and the gun can attack the target but don't reach it from where they are.
    inReach.inReach = plane.inReach = {&first};
    busy.Target = &lone;
    dead.setDead(true);

    // The first look needs no waiting, so an elapsed time of zero is enough.
    list(1).updateAttack(0.0f);

    const std::vector<TLUnit*> attacked{nullptr, &first};
    EXPECT_EQ(attacked, inReach.attacks);
    EXPECT_EQ(attacked, plane.attacks);
    // Out of reach, the ship gets the null target alone and then a move to the target's own
    // position.
    EXPECT_EQ(std::vector<TLUnit*>{nullptr}, farShip.attacks);
    ASSERT_EQ(1u, farShip.moves.size());
    EXPECT_EQ(Ogre::Vector3(100, 0, 200), Ogre::Vector3(farShip.moves[0].x, farShip.moves[0].y, farShip.moves[0].z));
    // A ground unit isn't sent after a target out of its reach, though it gets the speed order
    // like the rest.
    EXPECT_TRUE(gun.moves.empty());
    for (ScriptedUnit* unit : {&inReach, &farShip, &gun, &plane})
        EXPECT_EQ(std::vector<float>{7.0f}, unit->speeds) << unit->getNameRef();
    // A unit that already has a target is left alone, just like a dead one.
    for (ScriptedUnit* unit : {&busy, &dead})
        EXPECT_TRUE(unit->attacks.empty() && unit->speeds.empty()) << unit->getNameRef();

    // The next look comes two seconds later.
    inReach.attacks.clear();
    // With a target still set the unit would count as busy and be passed over, whatever the timer
    // says.
    inReach.Target = nullptr;
    list(1).updateAttack(1.5f);
    EXPECT_TRUE(inReach.attacks.empty());
    // 1.5 s and 0.5 s make exactly 2 s, which is already enough.
    list(1).updateAttack(0.5f);
    EXPECT_EQ(attacked, inReach.attacks);
}

TEST_F(TLPlayerUnitsControlTest, aSubmarineIsATargetOnlyWhenTheSideSeesIt)
{
    ScriptedUnit& submarine = put("submarine", 0, SUBMARINE, {0, -20, 0});
    ScriptedUnit& hunter = put("hunter", 1, SHIP);
    hunter.attackable = hunter.inReach = {&submarine};
    for (bool seen : {false, true})
    {
        SCOPED_TRACE(seen);
        hunter.attacks.clear();
        // Without this the second round could find the hunter busy instead of testing whether the
        // submarine is seen.
        hunter.Target = nullptr;
        submarine.setVisibleForPlayer(1, seen);
        // Two full seconds each time, so the second round isn't held back by the wait after the
        // first.
        list(1).updateAttack(2.0f);
        EXPECT_EQ(seen ? std::vector<TLUnit*>({nullptr, &submarine}) : std::vector<TLUnit*>(), hunter.attacks);
    }
}

TEST_F(TLPlayerUnitsControlTest, withoutATargetIdleUnitsHeadForTheEnemyCentreByASynchronisedDraw)
{
    // The centre of these two is 200 on X and 200 on Z. The height of 900 plays no part: ships are
    // sent to height 0 and planes keep their own 500.
    put("a", 0, SHIP, {100, 0, 300});
    put("b", 0, PLANE, {300, 900, 100});
    std::vector<ScriptedUnit*> idle;
    for (int i = 0; i < 6; ++i)
        idle.push_back(&put("idle" + std::to_string(i), 1, i % 2 == 0 ? SHIP : PLANE, {0, 500, 0}));
    ScriptedUnit& ordered = put("ordered", 1, SHIP);
    // A unit under a move order isn't idle, so it gets no move and uses up no draw.
    ordered.moveOrder = true;
    ScriptedUnit& gun = put("gun", 1, GROUND);

    // One draw per idle unit, the gun included, in list order.
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    std::vector<bool> goes;
    for (int i = 0; i < 7; ++i)
        goes.push_back(OgreExt::Math::UnitRandom() < 0.5f);
    const std::uint16_t end = OgreExt::Math::GetRandomPos();
    OgreExt::Math::SetRandomPos(start);

    list(1).updateAttack(0.0f);

    // Ending at the same position shows that exactly seven numbers were drawn; one more or less
    // would shift all later draws.
    EXPECT_EQ(end, OgreExt::Math::GetRandomPos());
    for (std::size_t i = 0; i < idle.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(goes[i] ? 1u : 0u, idle[i]->moves.size());
        if (!goes[i])
            continue;
        const ScriptedUnit::Move& move = idle[i]->moves[0];
        // The idle ships were put at height 500 as well, so the 0 comes from the move and not from
        // where they stood.
        EXPECT_EQ(Ogre::Vector3(200, i % 2 == 0 ? 0.0f : 500.0f, 200), Ogre::Vector3(move.x, move.y, move.z));
    }
    EXPECT_TRUE(ordered.moves.empty());
    EXPECT_TRUE(gun.moves.empty());
}

TEST_F(TLPlayerUnitsControlTest, reinforcementsComeWhenTheSideFallsBelowHalfTheAllowedStrength)
{
    struct Case
    {
        const char* name;
        int ships, planes;
        std::int32_t waiting, delivered;
        std::size_t calls;
    };
    // A ship counts four and a plane one: 10 ships and 4 planes make 44, 11 ships and 1 plane make
    // 45. The placer's limits give 50 + 10 * 4 = 90, and exactly half of that is not below half,
    // so no call is made.
    const Case cases[] = {
        {"44 of 90", 10, 4, 5, 1, 1},
        {"45 of 90", 11, 1, 5, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        restart();
        // Calls noted in the last case would otherwise be counted in this one.
        placer.calls.clear();
        placer.waiting[1] = {0, c.waiting};
        placer.delivered = c.delivered;
        for (int i = 0; i < c.ships; ++i)
            put("ship" + std::to_string(i), 1, SHIP);
        for (int i = 0; i < c.planes; ++i)
            put("plane" + std::to_string(i), 1, PLANE);
        // Ground units, dead and departed units add nothing.
        put("gun", 1, GROUND);
        put("sunk", 1, SHIP).setDead(true);
        put("gone", 1, SHIP).Flags |= TLUnit::UF_LEFT_BATTLE;
        // The check comes after five seconds: four bring no call, the fifth does.
        list(1).updateReinforcements(4.0f);
        EXPECT_TRUE(placer.calls.empty());
        list(1).updateReinforcements(1.0f);
        EXPECT_EQ(c.calls, placer.calls.size());
    }
}

TEST_F(TLPlayerUnitsControlTest, aPlacerHoldingNothingEndsTheChecksAndACallBringingNothingWaitsTwentySeconds)
{
    put("ship", 1, SHIP);
    // Finding the placer empty at the first check ends the checks for good, so the four ships put
    // there afterwards are never called for, however long the wait.
    placer.waiting[1] = {0, 0};
    list(1).updateReinforcements(5.0f);
    placer.waiting[1] = {0, 4};
    list(1).updateReinforcements(10000.0f);
    EXPECT_TRUE(placer.calls.empty());

    // The new battle has a new list that checks again, while the placer still holds the four ships
    // from above.
    restart();
    put("ship", 1, SHIP);
    placer.delivered = 0;
    list(1).updateReinforcements(5.0f);
    ASSERT_EQ(1u, placer.calls.size());
    // After a call that brought nothing, 19 s are too short, and one more second makes the twenty.
    list(1).updateReinforcements(19.0f);
    EXPECT_EQ(1u, placer.calls.size());
    list(1).updateReinforcements(1.0f);
    EXPECT_EQ(2u, placer.calls.size());
}

TEST_F(TLPlayerUnitsControlTest, aircraftWithNothingLeftToDoAreSentHomeFromTheTenthCall)
{
    struct Case
    {
        const char* name;
        bool scout;
        float ammo;
        bool armed;
        bool enemyPlanes, enemyShips;
        int retreats;
    };
    // A fighter leaves when it has no ammunition, or when it is low and no enemy ships remain. A
    // scout leaves when it is unarmed or no enemy ships remain. Enemy planes alone keep neither of
    // them.
    const Case cases[] = {
        {"fighter low but armed, enemy planes", false, 0.04f, true, true, true, 0},
        {"fighter low but armed, no enemy ships", false, 0.04f, true, true, false, 1},
        {"fighter without ammunition", false, 0.0f, false, true, true, 1},
        {"fighter armed, no enemy planes", false, 0.5f, true, false, true, 0},
        {"scout, no enemy ships", true, 1.0f, true, true, false, 1},
        {"scout, enemy ships", true, 1.0f, true, false, true, 0},
        {"unarmed scout, enemy ships", true, 0.0f, false, false, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        restart();
        // The aircraft belong to player 1, and the local player's own are not sent home.
        host.myPlayer = 0;
        ScriptedUnit& plane = put("plane", 1, PLANE);
        plane.setTemplateParams(c.scout ? &scoutInfo : &fighterInfo);
        plane.ammoFraction = c.ammo;
        plane.hasAmmo = c.armed;
        // A plane already on its way home gets neither a second retreat nor a speed order.
        ScriptedUnit& leaving = put("leaving", 1, PLANE);
        leaving.Flags |= TLUnit::UF_RETREATING;
        if (c.enemyPlanes)
            put("enemyPlane", 0, PLANE);
        if (c.enemyShips)
            put("enemyShip", 0, SHIP);
        // An enemy that has left the battle must not count; otherwise the cases without enemy
        // ships would keep their aircraft.
        put("goneEnemy", 0, SHIP).Flags |= TLUnit::UF_LEFT_BATTLE;
        // Nine calls pass without any order, and the tenth acts.
        for (int call = 1; call < 10; ++call)
            list(1).updateAircraftWithdrawal();
        EXPECT_TRUE(plane.speeds.empty());
        list(1).updateAircraftWithdrawal();
        // The speed order goes to the plane whether it is sent home or stays.
        EXPECT_EQ(std::vector<float>{7.0f}, plane.speeds);
        EXPECT_EQ(c.retreats, plane.retreats);
        EXPECT_EQ(0, leaving.retreats);
        EXPECT_TRUE(leaving.speeds.empty());
    }
}

TEST_F(TLPlayerUnitsControlTest, waitingEnemyUnitsKeepAircraftAndSomeSidesNeverWithdraw)
{
    struct Case
    {
        const char* name;
        bool netClient;
        int myPlayer, baseOwner;
        bool placerShips;
        int retreats;
    };
    // No enemy ship is on the map in any case, so the armed scout would go home each time unless
    // ships wait in the placer or its side is exempt. A base owner of -1 matches no player.
    const Case cases[] = {
        {"enemy ships waiting in the placer", false, 0, -1, true, 0},
        {"nothing anywhere", false, 0, -1, false, 1},
        {"the local player", false, 1, -1, false, 0},
        {"the base owner", false, 0, 1, false, 0},
        {"a network game", true, 0, -1, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        restart();
        host.netClient = c.netClient;
        host.myPlayer = c.myPlayer;
        host.baseOwner = c.baseOwner;
        // Set for every case, since the placer keeps its counts over the restart.
        placer.waiting[0] = {0, c.placerShips ? 2 : 0};
        ScriptedUnit& scout = put("scout", 1, PLANE);
        scout.setTemplateParams(&scoutInfo);
        // With ammunition left, the lack of enemy ships is the only reason for the scout to go.
        scout.hasAmmo = true;
        for (int call = 0; call < 10; ++call)
            list(1).updateAircraftWithdrawal();
        EXPECT_EQ(c.retreats, scout.retreats);
    }
}

TEST_F(TLPlayerUnitsControlTest, countingWithThePlacerAddsItsWaitingUnits)
{
    put("ship", 3, SHIP);
    put("plane", 3, PLANE);
    put("submarine", 3, SUBMARINE);
    // Four aircraft and two ships wait.
    placer.waiting[3] = {4, 2};
    // The placer's flag comes before the submarines' one, which counts the
    // submarines alone, placer or not.
    struct Case
    {
        bool aircraft, ships, withPlacer, submarines;
        std::int32_t count;
    };
    // The submarine counts as a ship, so the list itself has one aircraft and two ships. With the
    // placer that makes 3 + 6 = 9 in all, 1 + 4 = 5 aircraft and 2 + 2 = 4 ships.
    const Case cases[] = {
        {true, true, false, false, 3},  {true, true, true, false, 9},  {true, false, true, false, 5},
        {false, true, true, false, 4},  {true, true, true, true, 1},   {false, false, false, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.aircraft) + std::to_string(c.ships) + std::to_string(c.withPlacer)
                     + std::to_string(c.submarines));
        EXPECT_EQ(c.count, list(3).countUnits(c.aircraft, c.ships, false, c.withPlacer, c.submarines));
    }
}
