/*
 * Tests the attack runs of two related orders, one for rockets and one for guided missiles, from
 * the approach to the dive and a repeated run. Starting an order, or the last update of its delay,
 * draws the aiming error and the height and builds a plan of commands; static check functions
 * called from that plan decide when to turn in, when to dive and whether to fire. The tests
 * compare the plan as text, or place the aircraft by hand and call a check directly. Random values
 * come from a shared table with a running position, so peek must come after the units are made and
 * before the order draws, and drawsSince tells how many values were used.
 */
#include "AIOGuidedMissileAttack.h"
#include "AIOMissileAttack.h"
#include "AIOrderFunctionRegistry.h"
#include "AIOrdersQueue.h"
#include "DiveBombingTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using PlanDescription::number;
using PlanDescription::vector;

class AIOMissileAttackTest : public DiveBombingFixture
{
protected:
    // The queue takes over the order, so the returned reference holds only while the order stays
    // queued. The start event is sent directly, which builds the plan without an update that could
    // already use up its first commands.
    template <class Order>
    Order& started(TLUnit& unit, Order* order)
    {
        unit.getOrdersQueue()->addOrder(order, false);
        order->onEvent(AIOrder::EVENT_STARTED);
        return *order;
    }
    // The guided kind derives from the rocket kind, so both can be handed out and tested through
    // the one base type.
    static std::unique_ptr<AIOMissileAttack> make(bool guided, const TLUnit* target, std::int32_t delay = 0)
    {
        if (guided)
            return std::make_unique<AIOGuidedMissileAttack>(target, delay);
        return std::make_unique<AIOMissileAttack>(target, delay);
    }
    // The run after the climb to the attack height, for a ship named "Ship".
    static std::vector<std::string> run(float height, const Ogre::Vector3& miss)
    {
        // The turn goes to a point in the world, the ship's x of 3000 plus the error, while the
        // straight leg is given relative to the ship as 100 in x plus the same error. The expected
        // text therefore holds only for a ship at (3000, 0, 0).
        return {"OR[AICJustFly; AICPassToOrder AIOMissileAttack::checkRadius]",
                "AICFlatRotateToPoint " + vector(Ogre::Vector3(3000.0f + miss.x, height, miss.z)),
                "AICFlyRollTo 0/0",
                "AICFlyPitchTo 0/1",
                "OR[AICFlyStraightCorrecting Ship " + vector(Ogre::Vector3(100.0f, height, 0.0f) + miss)
                    + "/0/0; AICPassToOrder AIOMissileAttack::checkDistance]",
                "OR[AICFlyPitchTo -45/1; AICPassToOrder AIOMissileAttack::checkDirection]",
                "OR[AICPassToOrder AIOMissileAttack::checkNoDrop; AICDropBomb 20/30/0]",
                "AICFlyPitchTo 0/1",
                "AICDiveClimb 100/0",
                "AICFlyStraight (200,0,0)/0"};
    }
};
} // namespace

TEST_F(AIOMissileAttackTest, theRunClimbsToADrawnHeightWithADrawnErrorAndTheKindSetsTheSalvo)
{
    struct Case
    {
        const char* name;
        bool guided;
        // Added to the attack height that the third draw makes.
        float aboveAttackHeight;
    };
    // Two cases lie well away from the attack height and two within 5 of it, one of each pair for
    // either kind, so that both the climbing and the level start are covered.
    const Case cases[] = {
        {"rockets, high", false, 400.0f},
        {"rockets, at the height", false, 3.0f},
        {"guided, low", true, -200.0f},
        {"guided, at the height", true, -4.0f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = bomber("Zero" + std::to_string(index++), Ogre::Vector3::ZERO);
        plane.Experience = 2.5f;
        // Set to the opposite of what the kind must leave behind: a guided attack starts with
        // salvo on and has to switch it off, rockets the other way round.
        plane.PlaneData->salvo = c.guided;
        DiveTarget& ship = target("Ship", Ogre::Vector3(3000.0f, 0.0f, 0.0f));
        // Units draw as they are made: the table is set up after them.
        const std::vector<float> d = peek(400 + static_cast<std::uint32_t>(index), 3);
        // The lowest attack height is 350 and the third draw adds steps of 10; a step of 7 would
        // give 420. It has to be known before the order starts, because the aircraft is placed
        // relative to it.
        const float height = 350.0f + 10.0f * static_cast<float>(heightStep(d[2]));
        plane.mRootUnitNode->setPosition(Ogre::Vector3(0.0f, height + c.aboveAttackHeight, 0.0f));
        // Read right before the start, so that the three draws counted are the order's own: the
        // error in z, the error in x and the height.
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        AIOMissileAttack& order = started(plane, make(c.guided, &ship).release());
        EXPECT_EQ(3, drawsSince(before));
        // m = 0.2 × 2.5: the error spreads ±60 along x and ±40 along z.
        const Ogre::Vector3 miss((2.0f * d[1] - 1.0f) * 60.0f, 0.0f, (2.0f * d[0] - 1.0f) * 40.0f);
        EXPECT_TRUE(miss.positionEquals(order.getMissVector(), 1e-3f)) << order.getMissVector();
        EXPECT_FLOAT_EQ(height, order.getFlyingHeight());
        std::vector<std::string> expected = {"AICFlyRollTo 0/0", "AICFlyPitchTo 0/1"};
        // A difference of up to 5 is flown as it is. Beyond that a dive or climb to the attack
        // height comes in, with its own levelling before and after it, which is why roll and pitch
        // appear twice ahead of it.
        if (std::fabs(c.aboveAttackHeight) > 5.0f)
            expected.insert(expected.end(), {"AICFlyRollTo 0/0", "AICFlyPitchTo 0/1",
                                             "AICDiveClimb " + number(height) + "/1", "AICFlyRollTo 0/0",
                                             "AICFlyPitchTo 0/1"});
        const std::vector<std::string> rest = run(height, miss);
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(expected, PlanDescription::of(order.getCommands()));
        EXPECT_EQ(!c.guided, plane.PlaneData->salvo);
        // Firing is barred from the start; only a passed direction check lifts the bar.
        EXPECT_TRUE(order.isNoDrop());
        // The plan prints the target's name and run expects exactly "Ship", so each case needs the
        // name free again for its own ship.
        manager->remove("Ship");
        manager->onlyGraphUpdate();
    }
}

TEST_F(AIOMissileAttackTest, theAimingErrorNarrowsWithExperienceDownToATenthOfItsWidth)
{
    struct Case
    {
        float experience;
        Ogre::Vector2 reach;
    };
    // The reach is 30 by 20 divided by a fifth of the experience, and that fifth counts as at
    // least 0.1. Experience 1 gives 0.2 and so 150 by 100; experience 0.25 gives 0.05, which is
    // raised to 0.1 and ends at the same 300 by 200 as no experience at all.
    const Case cases[] = {{0.0f, {300.0f, 200.0f}}, {0.25f, {300.0f, 200.0f}}, {1.0f, {150.0f, 100.0f}},
                          {5.0f, {30.0f, 20.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.experience);
        // Called again for each case, so that all of them draw the same two values and only the
        // experience changes the result.
        const std::vector<float> d = peek(77, 2);
        const Ogre::Vector3 miss = AIOMissileAttack::drawMissVector(c.experience);
        // The first draw goes to z, the second to x.
        EXPECT_NEAR((2.0f * d[1] - 1.0f) * c.reach.x, miss.x, 1e-3f);
        EXPECT_NEAR((2.0f * d[0] - 1.0f) * c.reach.y, miss.z, 1e-3f);
        EXPECT_FLOAT_EQ(0.0f, miss.y);
    }
}

TEST_F(AIOMissileAttackTest, theDiveStartsAtTheKindsDistanceScaledByTheTargetsDistanceType)
{
    struct Case
    {
        std::int32_t distanceType;
        bool guided;
        float distance;
    };
    // Type 2 is the kind's plain distance, 900 or 2500. Type 1 takes 1.5 times and type 3 takes
    // 0.8 times as much: 900 becomes 1350 and 720, 2500 becomes 3750 and 2000.
    const Case cases[] = {{1, false, 1350.0f}, {2, false, 900.0f}, {3, false, 720.0f},
                          {1, true, 3750.0f},  {2, true, 2500.0f}, {3, true, 2000.0f}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.distanceType) + (c.guided ? " guided" : " rockets"));
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Zero" + suffix, Ogre::Vector3(0.0f, 400.0f, 0.0f));
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(5000.0f, 0.0f, 5000.0f));
        ship.DistanceType = c.distanceType;
        AIOMissileAttack& order = started(plane, make(c.guided, &ship).release());
        EXPECT_FLOAT_EQ(c.distance, order.diveDistance(ship));
        // The distance counts from the ship's position moved by the drawn error, not from the ship
        // itself.
        const Ogre::Vector3 aimed = ship.getPosition() + order.getMissVector();
        for (float off : {-1.0f, 1.0f})
        {
            // (0.8, 0, -0.6) has length 1, so the aircraft stands exactly 1 inside or outside the
            // limit on the level. The 400 of height must not count: with it, a level distance of
            // 719 would come to about 823 and miss the limit of 720.
            plane.mRootUnitNode->setPosition(aimed + Ogre::Vector3(0.8f, 0.0f, -0.6f) * (c.distance + off)
                                             + Ogre::Vector3(0.0f, 400.0f, 0.0f));
            EXPECT_EQ(off < 0.0f, AIOMissileAttack::checkDistance(&order)) << off;
        }
    }
}

TEST_F(AIOMissileAttackTest, theTurnInWaitsForACircleWideEnoughForTheAircraft)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 heading;
        Ogre::Vector3 point;
        float radius;
    };
    const float infinite = std::numeric_limits<float>::infinity();
    // The circle touches the heading at the aircraft and passes through the point, so its radius
    // is the squared level distance divided by twice the sideways part. For (100, 0, 100) that is
    // 20000 / 200 = 100, for a point 100 abeam 10000 / 200 = 50. With no sideways part no circle
    // fits and the radius is infinite.
    const Case cases[] = {
        {"abeam", Ogre::Vector3::UNIT_X, Ogre::Vector3(0.0f, 0.0f, 100.0f), 50.0f},
        {"abeam the other side", Ogre::Vector3::UNIT_X, Ogre::Vector3(0.0f, 0.0f, -100.0f), 50.0f},
        {"ahead and aside", Ogre::Vector3::UNIT_X, Ogre::Vector3(100.0f, 0.0f, 100.0f), 100.0f},
        {"heading +z", Ogre::Vector3::UNIT_Z, Ogre::Vector3(100.0f, 0.0f, 0.0f), 50.0f},
        {"heading -z", Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3(100.0f, 0.0f, 0.0f), 50.0f},
        {"climbing: the height does not count", Ogre::Vector3(1.0f, 1.0f, 0.0f), Ogre::Vector3(0.0f, 900.0f, 100.0f),
         50.0f},
        {"straight ahead", Ogre::Vector3::UNIT_X, Ogre::Vector3(500.0f, 0.0f, 0.0f), infinite},
        {"straight behind", Ogre::Vector3::UNIT_X, Ogre::Vector3(-500.0f, 0.0f, 0.0f), infinite},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.radius, AIOMissileAttack::tangentCircleRadius(Ogre::Vector3::ZERO, c.heading, c.point));
    }
    // At 100 and a yaw rate of 0.5 the turn needs a circle wider than
    // 2 × 200 + 700.
    struct Wait
    {
        Ogre::Vector3 point;
        bool wide;
    };
    // Leaving the drawn error aside, the first point gives 2340000 / 3000 = 780, too tight for the
    // limit of 1100. The second gives 20000000 / 4000 = 5000, and the third lies dead ahead, where
    // the radius has no bound.
    const Wait waits[] = {{Ogre::Vector3(300.0f, 400.0f, 1500.0f), false},
                          {Ogre::Vector3(4000.0f, 400.0f, 2000.0f), true},
                          {Ogre::Vector3(3000.0f, 400.0f, 0.0f), true}};
    int index = 0;
    for (const Wait& w : waits)
    {
        SCOPED_TRACE(vector(w.point));
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Zero" + suffix, Ogre::Vector3(0.0f, 400.0f, 0.0f));
        // Yaw is the y component of the rates. At a speed of 100 it makes a turning radius of 100
        // / 0.5 = 200, the figure behind the limit.
        plane.PlaneData->staticValues.handling.y = 0.5f;
        DiveTarget& ship = target("Ship" + suffix, w.point - Ogre::Vector3(0.0f, 400.0f, 0.0f));
        AIOMissileAttack& order = started(plane, new AIOMissileAttack(&ship, 0));
        // Measured to the order's own turning point, which includes the drawn error, so the first
        // check below follows the actual geometry and the second the case's expectation.
        const float radius =
            AIOMissileAttack::tangentCircleRadius(plane.getPosition(), Ogre::Vector3::UNIT_X, order.getRotateTarget());
        // The limit of 1100 is right for this speed only, so a bomber of another speed has to stop
        // the test here.
        ASSERT_NEAR(100.0f, plane.PlaneData->getScaledLinSpeed(), 1e-3f);
        EXPECT_EQ(radius > 1100.0f, AIOMissileAttack::checkRadius(&order));
        EXPECT_EQ(w.wide, AIOMissileAttack::checkRadius(&order));
    }
}

TEST_F(AIOMissileAttackTest, rocketsFireWhenTheLineOfFlightMeetsTheSeaCloseToTheAimedPoint)
{
    // The ship heads along +x; the plane dives at 45° from 300 up.
    struct Case
    {
        const char* name;
        // The plane's heading in degrees from +x.
        float heading;
        // Where its line of flight meets the sea, from the aimed point.
        Ogre::Vector3 meets;
        bool aimed;
    };
    // How far off the line of flight may meet the sea depends on the angle to the ship's heading.
    // Across it a miss of 50 passes and one of 110 does not. Along it the room is smaller: 10
    // short and 10 beside is about 14 off and passes, 20 short and 25 beside is about 32 off and
    // does not.
    const Case cases[] = {
        {"across, on the line 50 ahead", 90.0f, Ogre::Vector3(50.0f, 0.0f, 0.0f), true},
        {"across, on the line 110 ahead", 90.0f, Ogre::Vector3(110.0f, 0.0f, 0.0f), false},
        {"across, 50 astern", 90.0f, Ogre::Vector3(-50.0f, 0.0f, 0.0f), true},
        {"across, 50 abeam", 90.0f, Ogre::Vector3(0.0f, 0.0f, 50.0f), true},
        {"across, 110 abeam", 90.0f, Ogre::Vector3(0.0f, 0.0f, 110.0f), false},
        {"along, on the line 50 ahead", 0.0f, Ogre::Vector3(50.0f, 0.0f, 0.0f), false},
        {"along, on the line 20 astern", 0.0f, Ogre::Vector3(-20.0f, 0.0f, 0.0f), true},
        // A run that turned in off the keel line crosses that line only past
        // the ship, so its line of flight meets the sea beside it.
        {"along, 10 short and 10 beside", 5.0f, Ogre::Vector3(-10.0f, 0.0f, 10.0f), true},
        {"along, 20 short and 25 beside", 5.0f, Ogre::Vector3(-20.0f, 0.0f, 25.0f), false},
        {"nearly against, 20 ahead", 170.0f, Ogre::Vector3(20.0f, 0.0f, 0.0f), true},
        {"straight at the aimed point", 90.0f, Ogre::Vector3::ZERO, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        // A positive turn about y swings +x towards -z, so the sign is reversed to make a heading
        // of 90 point along +z.
        const Ogre::Quaternion heading(Ogre::Degree(-c.heading), Ogre::Vector3::UNIT_Y);
        // The right-hand rotation applies first: the nose is pushed down 45° about z while it
        // still points along +x, and only then is the diving aircraft turned to its heading.
        const Ogre::Quaternion dive = heading * Ogre::Quaternion(Ogre::Degree(-45.0f), Ogre::Vector3::UNIT_Z);
        TLUnit& plane = bomber("Zero" + suffix, Ogre::Vector3(0.0f, 300.0f, 0.0f), dive);
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(1000.0f, 0.0f, 1000.0f));
        AIOMissileAttack& order = started(plane, new AIOMissileAttack(&ship, 0));
        // The error is drawn when the order starts, so the point on the sea can be worked out only
        // now, and the aircraft is moved afterwards.
        const Ogre::Vector3 ground = ship.getPosition() + order.getMissVector() + c.meets;
        const Ogre::Vector3 forward = dive * Ogre::Vector3::UNIT_X;
        // Backs away from the point on the sea along the line of flight until the height is 300.
        // At 45° forward.y is about -0.707, so the way back is about 424, or 300 on the level.
        plane.mRootUnitNode->setPosition(ground - forward * (300.0f / -forward.y));
        ASSERT_NEAR(300.0f, plane.getPosition().y, 1e-2f);
        EXPECT_EQ(c.aimed, AIOMissileAttack::checkDirectionOf(&order));
        // The check keeps its verdict in the order as well as returning it, and the later step
        // that may skip the drop reads it there.
        EXPECT_EQ(!c.aimed, order.isNoDrop());
    }
}

TEST_F(AIOMissileAttackTest, theGuidedMissileGoesOnlyWhenTheNoseRayMeetsTheTarget)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 ship;
        bool aimed;
    };
    // The plane flies level along +x from 400 up; the ship's sphere has a
    // radius of 40 about its centre at 400 too.
    const Case cases[] = {
        {"ahead", Ogre::Vector3(3000.0f, 400.0f, 0.0f), true},
        {"ahead, 30 aside", Ogre::Vector3(3000.0f, 400.0f, 30.0f), true},
        {"ahead, 50 aside", Ogre::Vector3(3000.0f, 400.0f, 50.0f), false},
        {"behind", Ogre::Vector3(-3000.0f, 400.0f, 0.0f), false},
        {"ahead beyond 10,000", Ogre::Vector3(10100.0f, 400.0f, 0.0f), false},
        {"ahead within 10,000", Ogre::Vector3(10020.0f, 400.0f, 0.0f), true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLUnit& plane = bomber("Zero" + suffix, Ogre::Vector3(0.0f, 400.0f, 0.0f));
        DiveTarget& ship = target("Ship" + suffix, c.ship);
        // The ray is measured to where it enters the sphere, not to the centre. A ship at 10100 is
        // entered at 10060, beyond the reach of 10,000, while one at 10020 is entered at 9980.
        // Sideways the radius decides: 30 aside is hit, 50 is missed.
        ship.BoundingRadius = 40.0f;
        AIOMissileAttack& order = started(plane, new AIOGuidedMissileAttack(&ship, 0));
        EXPECT_EQ(c.aimed, AIOMissileAttack::checkDirectionOf(&order));
        EXPECT_EQ(!c.aimed, order.isNoDrop());
    }
}

TEST_F(AIOMissileAttackTest, aDiveBelow200EndsUnfiredAndANewRunFollowsAtTheSameHeight)
{
    storeTemplate("mt_rocket_GP", "bomb");
    TLUnitManager::initBasicParamsForUnitFromFile("mt_rocket_GP", std::string());
    planeHost.unitParent = world.root();
    for (bool guided : {false, true})
    {
        SCOPED_TRACE(guided ? "guided" : "rockets");
        const std::string suffix = guided ? "G" : "R";
        TLUnit& plane = bomber("Zero" + suffix, Ogre::Vector3::ZERO);
        // A real load of 8 is needed, or the unchanged count at the end would say nothing about
        // firing.
        plane.getAmmo()->availableBombs = {{"mt_rocket_GP", 8}};
        plane.getAmmo()->CurrentAvailableBomb = "mt_rocket_GP";
        // The ship lies ahead; the plane flies at the attack height already.
        DiveTarget& ship = target("Ship" + suffix, Ogre::Vector3(2000.0f, 0.0f, 0.0f));
        // The third value ahead is the one the order will use for its height. The aircraft is put
        // there at once, so the plan holds no climb.
        const float drawn = 350.0f + 10.0f * static_cast<float>(heightStep(peek(500, 3)[2]));
        plane.mRootUnitNode->setPosition(Ogre::Vector3(0.0f, drawn, 0.0f));
        AIOrdersQueue& queue = *plane.getOrdersQueue();
        queue.setOrder(make(guided, &ship).release(), false);
        queue.update();
        auto& order = dynamic_cast<AIOMissileAttack&>(*queue.getFront());
        const float height = order.getFlyingHeight();
        ASSERT_FLOAT_EQ(drawn, height);
        // Builds the description anew at each call, as every update may change the commands. The
        // order must still hold at least one command, since an empty list has no front.
        const auto front = [&order]() { return PlanDescription::of(order.getCommands()).front(); };
        // Along the approach into the dive.
        for (int updates = 0; front().find("AIOMissileAttack::checkDirection") == std::string::npos; ++updates)
        {
            // Both assertions leave the test at once: a stuck approach cannot loop on, and `order`
            // is not touched after the queue has let it go.
            ASSERT_LT(updates, 2000) << "the dive never comes: " << front();
            queue.update();
            ASSERT_EQ(1u, queue.getSize()) << "the attack ended before its dive";
        }
        // Only the height changes. Keeping x and z leaves the distance to the ship as it was, so
        // what the next update meets is a dive that has come too low.
        plane.mRootUnitNode->setPosition(Ogre::Vector3(plane.getPosition().x, 150.0f, plane.getPosition().z));
        queue.update();
        EXPECT_TRUE(order.isNoDrop());
        for (const std::string& command : PlanDescription::of(order.getCommands()))
            EXPECT_EQ(std::string::npos, command.find("AICDropBomb")) << "the run is called off at once";
        // This step stands at the start of a run and is long gone by the time of the dive, so
        // seeing it again means that a new run has been planned.
        const std::string marker = "OR[AICJustFly; AICPassToOrder AIOMissileAttack::checkRadius]";
        const auto planned = [&order, &marker]() {
            const std::vector<std::string> plan = PlanDescription::of(order.getCommands());
            return std::find(plan.begin(), plan.end(), marker) != plan.end();
        };
        std::uint16_t before = OgreExt::Math::GetRandomPos();
        for (int updates = 0; !planned(); ++updates)
        {
            ASSERT_LT(updates, 5000) << "the pull-out never ends: " << front();
            // Taken again before each update, so that it ends up at the position just ahead of the
            // update that plans the new run and the count leaves out all earlier ones.
            before = OgreExt::Math::GetRandomPos();
            queue.update();
            ASSERT_EQ(1u, queue.getSize()) << "the attack ended instead of flying again";
        }
        // The update that ends the run plans the next: the error is drawn
        // again, the height is kept.
        EXPECT_EQ(2, drawsSince(before));
        EXPECT_EQ(8, plane.getAmmo()->getAmmoCount("mt_rocket_GP")) << "nothing fired";
        // Two draws instead of three fit this: both go to the error, and the height of the first
        // run stays.
        EXPECT_FLOAT_EQ(height, order.getFlyingHeight());
        EXPECT_EQ(1u, queue.getSize());
    }
}

TEST_F(AIOMissileAttackTest, aDelayFliesOnUntilItsLastUpdateBuildsTheRun)
{
    TLUnit& plane = bomber("Zero", Ogre::Vector3(0.0f, 400.0f, 0.0f));
    DiveTarget& ship = target("Ship", Ogre::Vector3(3000.0f, 0.0f, 0.0f));
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    auto* order = new AIOMissileAttack(&ship, 5);
    queue.setOrder(order, false);
    // The full list while waiting. Levelling steps that are already done drop off its front, so
    // below only the last command and the greatest length are fixed.
    const std::vector<std::string> flyOn = {"AICFlyRollTo 0/0", "AICFlyPitchTo 0/1", "AICJustFly"};
    std::uint16_t before = OgreExt::Math::GetRandomPos();
    // A delay of 5 shows 4, 3, 2 and 1 frames left after these four updates; the fifth brings it
    // to 0.
    for (int update = 1; update < 5; ++update)
    {
        queue.update();
        EXPECT_TRUE(order->isDelayNow()) << update;
        EXPECT_EQ(5 - update, order->getFramesDelay());
    }
    // Nothing is drawn while waiting. Error and height belong to the run, which is built only when
    // the delay has run out.
    EXPECT_EQ(0, drawsSince(before));
    const std::vector<std::string> waiting = PlanDescription::of(order->getCommands());
    EXPECT_EQ("AICJustFly", waiting.back());
    EXPECT_LE(waiting.size(), flyOn.size());
    queue.update();
    EXPECT_FALSE(order->isDelayNow());
    EXPECT_EQ(0, order->getFramesDelay());
    EXPECT_EQ(3, drawsSince(before));
    // A built run ends with a straight flight, so a different last command shows that the waiting
    // plan has been replaced.
    EXPECT_NE("AICJustFly", PlanDescription::of(order->getCommands()).back());
}

TEST_F(AIOMissileAttackTest, eventsGoThroughTheTrackingPartAndACheckDropsTheAttack)
{
    TLUnit& plane = bomber("Zero", Ogre::Vector3(0.0f, 400.0f, 0.0f));
    DiveTarget& ship = target("Ship", Ogre::Vector3(3000.0f, 0.0f, 0.0f));
    AIOMissileAttack& order = started(plane, new AIOGuidedMissileAttack(&ship, 0));
    // Turned after the start, so that the orientation found later must have been recorded by the
    // check event.
    ship.mRootUnitNode->setOrientation(Ogre::Quaternion(Ogre::Degree(30.0f), Ogre::Vector3::UNIT_Y));
    // Target and point are filled by hand to give the removal event something to clear.
    plane.setTargetUnit(&ship);
    plane.setTargetPosition(Ogre::Vector3(1.0f, 2.0f, 3.0f));
    // The answer asks for the order to be dropped, yet the tracking part still runs first and
    // notes the ship's orientation.
    EXPECT_EQ(AIOrder::ANSWER_DROP, order.onEvent(AIOrder::EVENT_CHECK));
    EXPECT_TRUE(order.getPreviousTargetOrientation().equals(
        Ogre::Quaternion(Ogre::Degree(30.0f), Ogre::Vector3::UNIT_Y), Ogre::Radian(1e-3f)));
    EXPECT_EQ(AIOrder::ANSWER_GO_ON, order.onEvent(AIOrder::EVENT_PLAYER_CONTROL));
    // The event is sent straight to the order and not through the queue, so the order stays queued
    // and can be updated further down.
    EXPECT_EQ(AIOrder::ANSWER_GO_ON, order.onEvent(AIOrder::EVENT_REMOVED));
    EXPECT_EQ(nullptr, plane.Target);
    EXPECT_EQ(Ogre::Vector3::ZERO, plane.PointAttack);
    // A dead target ends the attack at the next update.
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    // One update with a living target comes first, to show that the order ends because of the
    // target's death and not because of the events before.
    queue.update();
    ASSERT_EQ(1u, queue.getSize());
    ship.setDead(true);
    queue.update();
    EXPECT_EQ(0u, queue.getSize());
}

TEST_F(AIOMissileAttackTest, theRocketKindAloneRegistersTheFourFunctionsBothKindsUse)
{
    AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
    // The name ending in checkDirection belongs to the function checkDirectionOf; the other three
    // names match their functions.
    const std::pair<const char*, AIOrderFunction> functions[] = {
        {"AIOMissileAttack::checkDistance", &AIOMissileAttack::checkDistance},
        {"AIOMissileAttack::checkDirection", &AIOMissileAttack::checkDirectionOf},
        {"AIOMissileAttack::checkNoDrop", &AIOMissileAttack::checkNoDrop},
        {"AIOMissileAttack::checkRadius", &AIOMissileAttack::checkRadius},
    };
    for (const auto& [name, function] : functions)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(function, registry.getOrderFunction(name));
        // Another function under the name is refused, which would stop the
        // factory's registration and with it the battle module's start.
        EXPECT_FALSE(registry.registerOrderFunction(name, &AIOMissileAttack::checkRadius == function
                                                              ? &AIOMissileAttack::checkNoDrop
                                                              : &AIOMissileAttack::checkRadius));
        // A refused attempt must leave the first entry as it was.
        EXPECT_EQ(function, registry.getOrderFunction(name));
    }
    // The guided kind has no name of its own here. Its plans use the rocket kind's name, and
    // checkDirectionOf gives the guided result when it is handed a guided order.
    EXPECT_EQ(nullptr, registry.getOrderFunction("AIOGuidedMissileAttack::checkDirection"));
    AIOrdersFactory second;
    // A further factory may register both kinds although the four names are already taken, since
    // each name comes with the same function as before.
    EXPECT_TRUE(second.registerKinds({&AIOrdersFactory::create<AIOMissileAttack>,
                                      &AIOrdersFactory::create<AIOGuidedMissileAttack>}));
    // Within one factory a kind counts only once, so the repeat is refused.
    EXPECT_FALSE(second.registerKinds({&AIOrdersFactory::create<AIOMissileAttack>}));
    const std::unique_ptr<AIOrder> guided(orderKinds.createOrder("AIOGuidedMissileAttack"));
    ASSERT_NE(nullptr, guided);
    // The name has to yield the derived kind; a plain rocket order would pass the null check above
    // but not this cast.
    EXPECT_NE(nullptr, dynamic_cast<AIOGuidedMissileAttack*>(guided.get()));
}
