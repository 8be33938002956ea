/*
 * Follows an order from the call to the planned route. setGlobalTarget and moveTo fill
 * GlobalTargetPos, takeNextTarget plans the front entry into CurTargetPoints, and
 * getFinalTargetPoint tells where the ship will end. Many cases call these directly and compare
 * the lists without a single step; the wait, removal and island tests also advance time. Tests
 * that need land build a path grid before giving the order, while on open ground a destination
 * becomes a route of one point.
 */
#include "PathGridTestGround.h"
#include "ShipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
class TLShipRouteTest : public ShipFixture
{
protected:
    // A ship at `at` heading along +X at 0.3 per step.
    TLShip& shipAt(const std::string& name, const Ogre::Vector3& at)
    {
        TLShip& ship = addShip(name, at);
        // The ship starts at its top speed, so the distance covered per step is known from the
        // outset.
        ship.MaxSpeed = ship.CurSpeed = 0.3f;
        ship.OrientationAngle = 0.0f;
        ship.RotateAngle = 0.01f;
        ship.SpeedMultiplierByHealthAndProf = 1.0f;
        return ship;
    }
};

// Both points lie much more than 30 from the origin and from each other, about 1800 apart, so the
// rule that ignores near destinations does not touch the tests using them from there.
const Ogre::Vector3 FAR_A(1000, 0, 0);
const Ogre::Vector3 FAR_B(0, 0, 1500);
}

TEST_F(TLShipRouteTest, destinationsArePlannedInTurnAndANewOneReplacesThem)
{
    TLShip& ship = shipAt("s", Ogre::Vector3::ZERO);
    // The queue is filled by hand, so that the planning in takeNextTarget is tested without the
    // checks setGlobalTarget makes first.
    ship.GlobalTargetPos = {FAR_A, FAR_B};
    ship.IsNotMoving = false;
    ship.takeNextTarget();
    EXPECT_EQ(FAR_A, ship.getFinalTargetPoint());
    // Planning takes the destination out of the queue, which leaves FAR_B alone in it.
    ASSERT_EQ(1u, ship.GlobalTargetPos.size());
    // The first route runs out: the second destination is planned.
    ship.CurTargetPoints.clear();
    ship.takeNextTarget();
    EXPECT_EQ(FAR_B, ship.getFinalTargetPoint());
    EXPECT_TRUE(ship.GlobalTargetPos.empty());
    EXPECT_FALSE(ship.IsNotMoving);
    // A count above zero would mean that planning had failed and the ship was waiting to try
    // again.
    EXPECT_EQ(0, ship.WaitCount);

    ship.CurTargetPoints.clear();
    ship.GlobalTargetPos = {FAR_A, FAR_B};
    const Ogre::Vector3 other(-800, 0, -800);
    // Two destinations are still queued here. The new one must discard both and be planned at
    // once, rather than be added behind them.
    ship.setGlobalTarget(other, false, false);
    EXPECT_TRUE(ship.GlobalTargetPos.empty());
    ASSERT_EQ(1u, ship.CurTargetPoints.size());
    EXPECT_EQ(other, ship.CurTargetPoints.front());
}

TEST_F(TLShipRouteTest, destinationWithinThirtyOfTheShipOrItsFinalPointIsIgnored)
{
    struct Case
    {
        const char* name;
        bool underWay;
        Ogre::Vector3 point;
        bool taken;
    };
    // Under way the ship's final point is FAR_A.
    const Case cases[] = {
        {"standing, 29 away", false, {29, 0, 0}, false},
        {"standing, 31 away", false, {0, 0, 31}, true},
        {"under way, 29 from its final point", true, FAR_A + Ogre::Vector3(0, 0, 29), false},
        {"under way, 31 from its final point", true, FAR_A + Ogre::Vector3(31, 0, 0), true},
        {"under way, 20 from the ship but far from its final point", true, {20, 0, 0}, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The ships stand 3000 apart along Z, and the points of a case are offsets from that
        // ship's own origin.
        const Ogre::Vector3 origin(0, 0, 3000.0f * static_cast<float>(n));
        TLShip& ship = shipAt("d" + std::to_string(n++), origin);
        if (c.underWay)
            ship.CurTargetPoints = {origin + Ogre::Vector3(500, 0, 0), origin + FAR_A};
        // An ignored order must leave the route as it was, point for point; for a standing ship
        // that means an empty list.
        const std::vector<Ogre::Vector3> before = ship.CurTargetPoints;
        // The distance is measured from where the ship will end, not from where it is. In the last
        // case the point is 20 from the ship but 980 from its final point, so it is taken.
        ship.setGlobalTarget(origin + c.point, false, false);
        if (c.taken)
            EXPECT_EQ(origin + c.point, ship.getFinalTargetPoint());
        else
            EXPECT_EQ(before, ship.CurTargetPoints);
        // This holds either way: an accepted point is planned immediately, and an ignored one is
        // not queued for later.
        EXPECT_TRUE(ship.GlobalTargetPos.empty());
    }
    // Turning in place aims at any point, however near.
    TLShip& turning = shipAt("turning", Ogre::Vector3(0, 0, -3000));
    // The point below is 10 away and would be ignored without this flag.
    turning.setFlags(TLUnit::UF_TURN_IN_PLACE);
    turning.setGlobalTarget(Ogre::Vector3(10, 0, -3000), false, false);
    ASSERT_EQ(1u, turning.CurTargetPoints.size());
    EXPECT_EQ(Ogre::Vector3(10, 0, -3000), turning.CurTargetPoints.front());
}

TEST_F(TLShipRouteTest, theAIOrAScriptDoesNotReplaceThePlayersDestination)
{
    struct Case
    {
        const char* name;
        bool byUser;
        bool replaced;
    };
    const Case cases[] = {{"by the AI", false, false}, {"by the player", true, true}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLShip& ship = shipAt("u" + std::to_string(n++), Ogre::Vector3::ZERO);
        // The last argument marks the order as the player's, which sets IsUserTarget and so guards
        // the destination.
        ship.moveTo(FAR_A.x, FAR_A.y, FAR_A.z, 0, 1);
        ASSERT_TRUE(ship.IsUserTarget);
        ship.moveTo(FAR_B.x, FAR_B.y, FAR_B.z, 0, c.byUser ? 1 : 0);
        EXPECT_EQ(c.replaced ? FAR_B : FAR_A, ship.getFinalTargetPoint());
        EXPECT_TRUE(ship.IsUserTarget);
        // The point is far from both destinations, so it is the player's mark that turns it down
        // here and not the distance rule.
        ship.setGlobalTarget(Ogre::Vector3(-900, 0, 0), false, false);
        EXPECT_EQ(c.replaced ? FAR_B : FAR_A, ship.getFinalTargetPoint());
    }
}

TEST_F(TLShipRouteTest, playersOrderDropsTheTargetUnlessToldToKeepItAndCallsARetreatOff)
{
    TLShip& ship = shipAt("s", Ogre::Vector3::ZERO);
    TLShip& enemy = shipAt("e", Ogre::Vector3(0, 0, 4000));
    ship.Target = &enemy;
    // The fourth argument decides about the target: 1 keeps it, 0 lets it go.
    ship.moveTo(FAR_A.x, 0, FAR_A.z, 1, 1);
    EXPECT_EQ(&enemy, ship.Target);
    ship.setFlags(TLUnit::UF_RETREATING);
    // The same order does both: it drops the target and clears the retreat flag.
    ship.moveTo(FAR_B.x, 0, FAR_B.z, 0, 1);
    EXPECT_EQ(nullptr, ship.Target);
    EXPECT_EQ(0u, ship.Flags & TLUnit::UF_RETREATING);
}

TEST_F(TLShipRouteTest, withoutAWayTheShipWaitsAndKeepsItsDestination)
{
    // The goal lies in a lake that no way reaches.
    PathGridTestWorld walled(64.0f, PathGridTestWorld::landCells([](int x, int z) {
                                 // The land is a closed ring one cell thick around cells 40 to 60
                                 // by 5 to 25. The goal at (50.5, 15.5) is water inside it, the
                                 // ship at (10.5, 15.5) is outside.
                                 const bool inBox = x >= 40 && x <= 60 && z >= 5 && z <= 25;
                                 return inBox && (x == 40 || x == 60 || z == 5 || z == 25);
                             }),
                             64);
    TLShip& ship = shipAt("w", Ogre::Vector3(10.5f, 0, 15.5f));
    // With no route and nothing queued, the final point is the ship's own position.
    EXPECT_EQ(ship.getPosition(), ship.getFinalTargetPoint());
    TLAIPathManager::Route route;
    // This proves first that the grid finds no way, so that the wait below can be put down to the
    // failed planning.
    ASSERT_FALSE(walled.manager.getPath(&ship, {10.5, 15.5}, {50.5, 15.5}, route));
    const Ogre::Vector3 goal(50.5f, 0, 15.5f);
    ship.moveTo(goal.x, goal.y, goal.z, 0, 0);
    EXPECT_EQ(30, ship.WaitCount);
    EXPECT_TRUE(ship.CurTargetPoints.empty());
    ASSERT_EQ(1u, ship.GlobalTargetPos.size());
    // With no route planned, the final point comes from the queue, where the failed destination
    // has stayed.
    EXPECT_EQ(goal, ship.getFinalTargetPoint());
    // The step that ends the wait tries again, with the same destination.
    for (int i = 0; i < 29; ++i)
        ship.update();
    EXPECT_EQ(1, ship.WaitCount);
    ship.update();
    // The thirtieth step brings the count to 0, plans again, fails again and starts a new wait of
    // 30.
    EXPECT_EQ(30, ship.WaitCount);
    EXPECT_EQ(goal, ship.getFinalTargetPoint());
}

TEST_F(TLShipRouteTest, plannedRouteTakesTheGridsWayAndDropsALastPointCloseToTheOneBefore)
{
    // Land in the middle, so that the way bends.
    PathGridTestWorld grid(100.0f, [](float x, float z) { return x > 40.0f && x < 60.0f && z < 70.0f; }, 100);
    // The land spans x 40 to 60 up to z 70, so the straight line at z 10 is blocked and the way
    // has to pass beyond z 70.
    TLShip& ship = shipAt("p", Ogre::Vector3(10, 0, 10));
    const Ogre::Vector3 goal(90.3f, 0, 10.3f);
    TLAIPathManager::Route route;
    // The same manager is asked directly with the same ends, which gives the route to compare the
    // ship's points with.
    ASSERT_TRUE(grid.manager.getPath(&ship, {10, 10}, {goal.x, goal.z}, route));
    ASSERT_GE(route.size(), 4u) << "the way bends round the land";
    // The grid's way ends at the goal's cell centre and then at the goal,
    // closer than 50 to each other: the goal itself is left out.
    ship.moveTo(goal.x, goal.y, goal.z, 0, 0);
    // One point fewer means the ship will stop at the cell's centre, a fraction of a unit from the
    // ordered goal.
    ASSERT_EQ(route.size() - 1, ship.CurTargetPoints.size());
    for (std::size_t i = 0; i < ship.CurTargetPoints.size(); ++i)
    {
        EXPECT_FLOAT_EQ(float(route[i].x), ship.CurTargetPoints[i].x) << i;
        EXPECT_FLOAT_EQ(0.0f, ship.CurTargetPoints[i].y) << i;
        EXPECT_FLOAT_EQ(float(route[i].z), ship.CurTargetPoints[i].z) << i;
    }
    EXPECT_TRUE(ship.GlobalTargetPos.empty());
    EXPECT_FALSE(ship.IsNotMoving);
}

TEST_F(TLShipRouteTest, groundUnitTakesNoDestination)
{
    TLShip& gun = addShip("gun", Ogre::Vector3::ZERO, 10.0f, "TestShip", nullptr, true);
    gun.moveTo(FAR_A.x, 0, FAR_A.z, 0, 1);
    gun.setGlobalTarget(FAR_B, false, true);
    // The player's mark is refused along with the destination, or the unit would count as under
    // orders it cannot follow.
    EXPECT_TRUE(gun.CurTargetPoints.empty());
    EXPECT_TRUE(gun.GlobalTargetPos.empty());
    EXPECT_FALSE(gun.IsUserTarget);
}

TEST_F(TLShipRouteTest, routeSectionFollowsTheWayByShare)
{
    struct Case
    {
        const char* name;
        std::vector<Ogre::Vector3> route;
        float share;
        std::vector<Ogre::Vector3> expected;
    };
    // The share is taken of the whole way from the ship's position, which is also the first point
    // returned. In the third case the legs are 100 each, so 0.75 of 200 is 150, which ends 50 into
    // the second leg. The leg of no length guards the division by a leg's length.
    const Case cases[] = {
        {"half of one leg", {{200, 0, 0}}, 0.5f, {{0, 0, 0}, {100, 0, 0}}},
        {"all of one leg", {{200, 0, 0}}, 1.0f, {{0, 0, 0}, {200, 0, 0}}},
        {"into the second leg", {{100, 0, 0}, {100, 0, 100}}, 0.75f, {{0, 0, 0}, {100, 0, 0}, {100, 0, 50}}},
        {"a leg of no length", {{0, 0, 0}, {100, 0, 0}}, 0.0f, {{0, 0, 0}, {0, 0, 0}}},
    };
    TLShip& ship = shipAt("r", Ogre::Vector3::ZERO);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ship.CurTargetPoints = c.route;
        std::vector<Ogre::Vector3> section;
        ASSERT_TRUE(ship.getRouteSection(section, c.share));
        ASSERT_EQ(c.expected.size(), section.size());
        for (std::size_t i = 0; i < section.size(); ++i)
            EXPECT_LT(section[i].distance(c.expected[i]), 1e-3f) << i;
    }
    // A partial section is appended, the whole way replaces the list.
    ship.CurTargetPoints = {{200, 0, 0}};
    std::vector<Ogre::Vector3> held = {{7, 7, 7}};
    ship.getRouteSection(held, 0.5f);
    // One held point plus the two of the section make three.
    EXPECT_EQ(3u, held.size());
    ship.getRouteSection(held, 1.0f);
    EXPECT_EQ(2u, held.size());
    ship.CurTargetPoints.clear();
    // Without a route there is no section, and the return value says so.
    EXPECT_FALSE(ship.getRouteSection(held, 0.5f));
}

TEST_F(TLShipRouteTest, removeByReachTargetFollowsTheOwnersSelectionOnEveryMachine)
{
    struct Case
    {
        const char* name;
        bool network;
        int localPlayer;
        bool ownerSelected;
        bool removed;
    };
    // The owner is player 1; in a network game each machine has another
    // local player, and each must decide alike.
    const Case cases[] = {
        {"single play", false, 0, false, true},
        {"single play, selected", false, 1, true, true},
        {"owner's machine, not selected", true, 1, false, true},
        {"other machine, not selected", true, 0, false, true},
        {"owner's machine, selected", true, 1, true, false},
        {"other machine, selected", true, 0, true, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // These two settings belong to the fixture and carry over, so every case sets both.
        ships.netClient = c.network;
        ships.myPlayer = c.localPlayer;
        TLShip& ship = shipAt("rm" + std::to_string(n), Ogre::Vector3(0, 0, 1000.0f * static_cast<float>(n)));
        ++n;
        ship.PlayerID = 1;
        ship.RemoveByReachTarget = true;
        // Another player's selection holding it changes nothing.
        manager->getSelection(c.localPlayer == 1 ? 0 : c.localPlayer).add(manager->getUnit(ship.getNameRef()));
        if (c.ownerSelected)
            manager->getSelection(1).add(manager->getUnit(ship.getNameRef()));
        // The ship has no destinations left, so this call counts as the arrival. It sets a flag,
        // and the ship itself stays in the manager.
        ship.takeNextTarget();
        EXPECT_EQ(c.removed, (ship.Flags & TLUnit::UF_REMOVE) != 0);
        // The manager is shared by the cases, so a selection left filled would reach into the next
        // one.
        manager->getSelection(0).clear();
        manager->getSelection(1).clear();
    }
}

TEST_F(TLShipRouteTest, shipWithRemoveByReachTargetVanishesAtItsLastDestination)
{
    TLShip& ship = shipAt("gone", Ogre::Vector3::ZERO);
    ship.RemoveByReachTarget = true;
    ship.moveTo(200, 0, 0, 0, 0);
    // 200 units at 0.3 per step take about 670 steps, well inside the limit. The ship is looked up
    // by name because the reference is of no use once it has been removed.
    for (int step = 0; step < 2000 && manager->getUnit("gone"); ++step)
        manager->update(0.03f);
    EXPECT_FALSE(manager->getUnit("gone"));
}

#ifdef QM_TERRAIN_SAMPLES
TEST_F(TLShipRouteTest, cruiserSailsRoundTheSampleIslandOnOpenWater)
{
    SampleIslandPaths island(world.scene);
    ASSERT_FALSE(island.paths.isPointFree(Ogre::Vector3::ZERO)) << "the island's middle is land";
    TLShip& cruiser = shipAt("cruiser", Ogre::Vector3(-3600, 0, 0));
    cruiser.MaxSpeed = cruiser.CurSpeed = 30.0f * TLShip::KNOTS_TO_STEP;
    cruiser.BoundingRadius = 40.0f;
    // A cell's centre: the way ends there, with nothing dropped short of it.
    const Ogre::Vector3 goal = island.paths.getCellCentre(island.paths.getCell(Ogre::Vector3(3600, 0, 0)));
    ASSERT_TRUE(island.paths.isPointFree(goal));
    cruiser.moveTo(goal.x, goal.y, goal.z, 0, 1);
    ASSERT_GE(cruiser.CurTargetPoints.size(), 3u) << "the route bends round the island";
    float widest = 0.0f;
    int steps = 0;
    // Both lists must be empty. While the ship waits for a way, the route is empty but the
    // destination is still queued.
    for (; steps < 60000 && !(cruiser.CurTargetPoints.empty() && cruiser.GlobalTargetPos.empty()); ++steps)
    {
        manager->update(0.03f);
        // The check runs at every step, so a corner cut across land fails at the place where it
        // happens.
        ASSERT_TRUE(island.paths.isPointFree(cruiser.BasePos))
            << "step " << steps << " at " << cruiser.BasePos.x << "," << cruiser.BasePos.z;
        // Start and goal lie close to z 0, so a large distance from that line shows the detour.
        widest = std::max(widest, std::fabs(cruiser.BasePos.z));
    }
    EXPECT_LT(steps, 60000);
    EXPECT_GT(widest, 1000.0f) << "it went round, not through";
    // The tolerance is the distance covered in 100 steps, so it follows the ship's speed.
    EXPECT_LE(cruiser.BasePos.distance(goal), 100.0f * cruiser.MaxSpeed);
}
#endif
