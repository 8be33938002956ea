/*
 * Tests AICMoveToMoving, which steers one aircraft towards a point held at an offset from another
 * unit and aims ahead of that point when the unit moves. The leader is given no command, so the
 * tests place it by hand between updates of the follower's queue. They then check the follower's
 * speed, aim, bank and lifetime, down to the cases where there is no speed to reckon with.
 */
#include "AICMoveToMoving.h"
#include "SteeringTestSupport.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
class AICMoveToMovingTest : public SteeringFixture
{
protected:
    // Degrees of the right wing below the horizon.
    static float bankDegrees(TLUnit& plane)
    {
        const Ogre::Vector3 side = node(plane).getOrientation() * Ogre::Vector3::UNIT_Z;
        return -degrees(std::asin(side.y));
    }
    // The aim is read out of what the command saves. A missing entry would read as the origin, far
    // from the point the caller expects.
    static Ogre::Vector3 savedTarget(AICommand& command)
    {
        const ObjectAttributeRef saved = makeObjectAttribute("0");
        command.save(saved);
        return readVector3(getChildObject(saved, "TargetPos", false), Ogre::Vector3::ZERO);
    }
};

// 50 behind and 30 to the right of a leader that heads for +x.
const Ogre::Vector3 FOLLOW_OFFSET(-50.0f, 0.0f, 30.0f);
}

TEST_F(AICMoveToMovingTest, exactlyOnItsMovingPointItTakesTheTargetsSpeed)
{
    TLUnit& leader = steerable("leader", Ogre::Vector3(0.0f, 300.0f, 0.0f), Ogre::Quaternion::IDENTITY, 80.0f);
    TLUnit& follower = steerable("follower", Ogre::Vector3(0.0f, 300.0f, 0.0f) + FOLLOW_OFFSET);
    // Started on its point while the leader has not moved yet.
    AICommandsQueue& queue = run(follower, new AICMoveToMoving(&leader, FOLLOW_OFFSET));
    for (int step = 1; step <= 5; ++step)
    {
        // The leader moves 80 m/s; the follower is put on its point each step.
        node(leader).setPosition(Ogre::Vector3(80.0f * DT * step, 300.0f, 0.0f));
        // The leader has to be moved first. With the follower then exactly on the point there is
        // no gap to close, so its speed must come out as the leader's 80 in each step.
        node(follower).setPosition(node(leader).getPosition() + FOLLOW_OFFSET);
        queue.update();
        EXPECT_NEAR(80.0f, follower.PlaneData->getLinSpeed(), 1e-2f);
    }
    EXPECT_EQ(1u, queue.getSize());
}

TEST_F(AICMoveToMovingTest, leadsAMovingTargetByItsSpeedOverTheClosingSpeed)
{
    TLUnit& leader = steerable("leader", Ogre::Vector3(0.0f, 300.0f, 0.0f), Ogre::Quaternion::IDENTITY, 80.0f);
    TLUnit& follower = steerable("follower", Ogre::Vector3(-400.0f, 300.0f, 0.0f));
    auto* follow = new AICMoveToMoving(&leader, FOLLOW_OFFSET);
    AICommandsQueue& queue = run(follower, follow, 0);
    queue.update();
    node(leader).setPosition(Ogre::Vector3(1.6f, 300.0f, 0.0f));
    // Position and speed are taken before the update, because the update moves the follower while
    // the aim is worked out from where the step began.
    const Ogre::Vector3 position = node(follower).getPosition();
    const float speed = follower.PlaneData->getScaledLinSpeed();
    queue.update();
    const Ogre::Vector3 point = node(leader).getPosition() + FOLLOW_OFFSET;
    // The time to close the gap is the distance over the sum of both speeds, and the point is
    // moved on at the leader's speed for that time. For example, 350 away at 100 a second: 350 /
    // 180 = 1.94 s, so the aim lies about 156 ahead.
    const Ogre::Vector3 led = point + Ogre::Vector3::UNIT_X * 80.0f * (point.distance(position) / (speed + 80.0f));
    EXPECT_TRUE(savedTarget(*follow).positionEquals(led, 1e-2f));
}

TEST_F(AICMoveToMovingTest, banksADegreeAStepIntoATurnAndLevelsWhenItEnds)
{
    TLUnit& leader = steerable("leader", Ogre::Vector3(3000.0f, 300.0f, 1500.0f));
    TLUnit& follower = steerable("follower", Ogre::Vector3(0.0f, 300.0f, 0.0f));
    AICommandsQueue& queue = run(follower, new AICMoveToMoving(&leader, Ogre::Vector3::ZERO), 0);
    // The point lies to the right: the follower turns right and drops its right wing.
    for (int step = 1; step <= 10; ++step)
    {
        queue.update();
        EXPECT_NEAR(static_cast<float>(step), bankDegrees(follower), 1e-2f);
    }
    // Straight ahead now: the wings come level a degree a step.
    node(follower).setOrientation(attitude(0.0f, -10.0f));
    node(follower).setPosition(Ogre::Vector3(0.0f, 300.0f, 0.0f));
    node(leader).setPosition(Ogre::Vector3(3000.0f, 300.0f, 0.0f));
    for (int step = 1; step <= 9; ++step)
    {
        queue.update();
        EXPECT_NEAR(10.0f - static_cast<float>(step), bankDegrees(follower), 1e-2f);
    }
    // The last degree must be used up without the wings tipping over to the other side, so the
    // bank stays between 0 and 1.
    for (int step = 0; step < 5; ++step)
    {
        queue.update();
        EXPECT_GE(bankDegrees(follower), -1e-3f);
        EXPECT_LE(bankDegrees(follower), 1.0f + 1e-3f);
    }
}

TEST_F(AICMoveToMovingTest, endsAtTheNextUpdateAfterItsUnitLeftTheBattle)
{
    TLUnit& leader = steerable("leader", Ogre::Vector3(0.0f, 300.0f, 0.0f));
    TLUnit& follower = steerable("follower", Ogre::Vector3(-400.0f, 300.0f, 0.0f));
    AICommandsQueue& queue = run(follower, new AICMoveToMoving(&leader, FOLLOW_OFFSET), 2);
    EXPECT_EQ(1u, queue.getSize());
    leader.leaveBattle(false);
    queue.update();
    EXPECT_EQ(0u, queue.getSize());
}

TEST_F(AICMoveToMovingTest, aStandingPairOrNoTopSpeedLeavesEveryValueANumberAndTheSpeedInItsBand)
{
    struct Case
    {
        const char* name;
        float speed;
        float topSpeed;
    };
    const Case cases[] = {
        // Neither the aircraft nor its point moves: no closing speed to
        // lead the point by.
        {"both standing", 0.0f, 200.0f},
        // Flight data without a top speed: the band is the least speed.
        {"no top speed", 100.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& leader = steerable(std::string("leader ") + c.name, Ogre::Vector3(0.0f, 300.0f, 0.0f));
        TLUnit& follower = steerable(std::string("follower ") + c.name, Ogre::Vector3(-400.0f, 300.0f, 200.0f),
                                     Ogre::Quaternion::IDENTITY, c.speed);
        follower.PlaneData->staticValues.maxSpeed = c.topSpeed;
        AICommandsQueue& queue = run(follower, new AICMoveToMoving(&leader, FOLLOW_OFFSET), 0);
        for (int step = 0; step < 10; ++step)
        {
            SCOPED_TRACE(step);
            queue.update();
            const Ogre::Quaternion q = node(follower).getOrientation();
            // A value that is not a number would spread from the orientation to the position and
            // into later steps, so the test stops at the first one.
            ASSERT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
            const Ogre::Vector3 at = node(follower).getPosition();
            ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
            const float speed = follower.PlaneData->getLinSpeed();
            // With a top speed of 0 both bounds are MIN_SPEED and pin the speed to it. The
            // standing aircraft starts at 0 and must be inside the band after its first step.
            EXPECT_GE(speed, MIN_SPEED);
            EXPECT_LE(speed, std::max(MIN_SPEED, c.topSpeed));
        }
    }
}
