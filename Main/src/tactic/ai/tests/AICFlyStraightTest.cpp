/*
 * Checks how AICFlyStraight settles its target at the start, turns towards it and decides that it
 * has arrived or should give up, and how AICFlyStraightCorrecting keeps moving that target along
 * with another unit. The tests give an aircraft one command and read the outcome from its pose,
 * the command's target or the size of the queue, which is empty once the command has ended.
 */
#include "AICFlyStraight.h"
#include "AICFlyStraightCorrecting.h"
#include "FlightCommandTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class AICFlyStraightTest : public FlightCommandFixture
{
protected:
    // Radians of the level heading, growing to the right (towards +z).
    static float headingOf(TLUnit& unit)
    {
        const Ogre::Vector3 forward = node(unit).getOrientation() * Ogre::Vector3::UNIT_X;
        return std::atan2(forward.z, forward.x);
    }
};
}

TEST_F(AICFlyStraightTest, snapsTurnsRightOrGivesUpOnTheLeft)
{
    const float limit = 0.1f * YAW_RATE;
    struct Case
    {
        const char* name;
        Ogre::Quaternion orientation;
        Ogre::Vector3 target;
        bool finishesAtOnce;
        float firstTurn;
    };
    // The far targets lie 0.3 radians off the nose, more than the 0.08 a step may turn, so a right
    // turn shows exactly the limit. Rolled onto its back the aircraft keeps its nose direction but
    // its own right side points left, so the side must be judged level and not in the aircraft's
    // axes.
    const Case cases[] = {
        {"within reach snaps", Ogre::Quaternion::IDENTITY, Ogre::Vector3(2.5f, 0.0f, 0.5f), true, 0.0f},
        {"right is turned to", Ogre::Quaternion::IDENTITY,
         Ogre::Vector3(1000.0f * std::cos(0.3f), 0.0f, 1000.0f * std::sin(0.3f)), false, limit},
        {"left is left", Ogre::Quaternion::IDENTITY,
         Ogre::Vector3(1000.0f * std::cos(0.3f), 0.0f, -1000.0f * std::sin(0.3f)), true, 0.0f},
        {"inverted still turns right", Ogre::Quaternion(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_X),
         Ogre::Vector3(1000.0f * std::cos(0.3f), 0.0f, 1000.0f * std::sin(0.3f)), false, limit},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3::ZERO, c.orientation);
        AICommandsQueue& queue = run(plane, new AICFlyStraight(c.target, AICFlyStraight::WORLD_POINT));
        EXPECT_EQ(c.finishesAtOnce ? 0u : 1u, queue.getSize());
        EXPECT_NEAR(c.firstTurn, headingOf(plane), 1e-4f);
        // Picks out the first case alone: 2.5 squared plus 0.5 squared is 6.5, while the other
        // targets are 1000 away.
        if (c.target.squaredLength() < 10.0f)
        {
            EXPECT_EQ(c.target, node(plane).getPosition());
        }
    }
}

TEST_F(AICFlyStraightTest, aPointPassedWithoutTouchingItEndsTheFlight)
{
    // 100 per second at 0.02 s steps: 2 a step, turning at most 0.08 a step.
    struct Case
    {
        const char* name;
        float pitch;
        Ogre::Vector3 target;
        int stepsAtMost;
    };
    // Straight flight needs 500 / 2 = 250 steps, or 251 if the nose stays 3 degrees off level and
    // a step advances about 1.997. The third point can't be reached by turning: 2 a step at 0.08
    // radians makes a circle of radius 25, and the point lies about 10 from its centre.
    const Case cases[] = {
        {"over it, nose up", 3.0f, Ogre::Vector3(500.0f, 0.0f, 0.0f), 252},
        {"under it, nose down", -3.0f, Ogre::Vector3(500.0f, 0.0f, 0.0f), 252},
        {"inside the turn, beside it", 0.0f, Ogre::Vector3(1.0f, 0.0f, 15.0f), 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3::ZERO, attitude(c.pitch, 0.0f));
        AICommandsQueue& queue = run(plane, new AICFlyStraight(c.target, AICFlyStraight::WORLD_POINT), 0);
        int steps = 0;
        while (queue.getSize() > 0 && steps < 2000)
        {
            queue.update();
            ++steps;
        }
        EXPECT_EQ(0u, queue.getSize()) << "circles the point";
        EXPECT_LE(steps, c.stepsAtMost);
        const Ogre::Vector3 offset = node(plane).getPosition() - c.target;
        EXPECT_LT(Ogre::Vector2(offset.x, offset.z).length(), 16.0f);
    }
}

TEST_F(AICFlyStraightTest, turnsByAtMostTheLimitUntilTheTargetIsAhead)
{
    TLUnit& plane = aircraft("Zero", Ogre::Vector3::ZERO);
    const Ogre::Vector3 target(5000.0f * std::cos(0.3f), 0.0f, 5000.0f * std::sin(0.3f));
    AICommandsQueue& queue = run(plane, new AICFlyStraight(target, AICFlyStraight::WORLD_POINT), 0);
    float previous = headingOf(plane);
    // 0.3 radians take four steps, three of 0.08 and one of about 0.06. The remaining steps must
    // hold the heading, as a negative turn would mean that it had swung past the target.
    for (int i = 0; i < 10; ++i)
    {
        queue.update();
        const float turn = headingOf(plane) - previous;
        previous = headingOf(plane);
        EXPECT_GE(turn, 0.0f);
        EXPECT_LE(turn, 0.1f * YAW_RATE + 1e-4f);
    }
    const Ogre::Vector3 toTarget = target - node(plane).getPosition();
    EXPECT_NEAR(std::atan2(toTarget.z, toTarget.x), headingOf(plane), 2e-3f);
    EXPECT_EQ(1u, queue.getSize());
}

TEST_F(AICFlyStraightTest, aRelativeTargetTurnsWithTheHeadingOnly)
{
    // Heading −z and nose up: only the heading turns the target.
    TLUnit& plane = aircraft("Zero", Ogre::Vector3(10.0f, 300.0f, 20.0f), attitude(20.0f, 0.0f, 90.0f));
    // 100 ahead along -z takes z from 20 to -80, and the 5 goes straight up from 300 to 305. Had
    // the pitch counted, 100 along the nose would have added about 34 of height.
    auto* command = new AICFlyStraight(Ogre::Vector3(100.0f, 5.0f, 0.0f), AICFlyStraight::RELATIVE_TO_HEADING);
    commands(plane).addCommand(command);
    EXPECT_EQ(AICommand::ANSWER_CONTINUE, command->onEvent(AICommand::EVENT_STARTED));
    EXPECT_LT(Ogre::Vector3(10.0f, 305.0f, -80.0f).distance(command->getTargetPos()), 1e-3f);
}

TEST_F(AICFlyStraightTest, correctingAimsAtTheMovingTargetsOffsetAndStopsWhenItLeaves)
{
    TLUnit& plane = aircraft("Hunter", Ogre::Vector3::ZERO);
    TLUnit& target = aircraft("Target", Ogre::Vector3(500.0f, 0.0f, 0.0f), attitude(0.0f, 0.0f, 90.0f));
    target.getPlaneData()->rigidBody.velocity = Ogre::Vector3(0.0f, 0.0f, -10.0f);
    // The offset of 100 lies on the unit's right, which is +x while it heads for -z: 500 + 100 =
    // 600. Its velocity of -10 along z is led by 2 seconds, which gives -20.
    auto* command = new AICFlyStraightCorrecting(Ogre::Vector3(0.0f, 0.0f, 100.0f), &target,
                                                 AICFlyStraight::WORLD_POINT, 2.0f);
    AICommandsQueue& queue = run(plane, command);
    EXPECT_LT(Ogre::Vector3(600.0f, 0.0f, -20.0f).distance(command->getTargetPos()), 1e-3f);

    node(target).setPosition(800.0f, 50.0f, 0.0f);
    node(target).setOrientation(attitude(10.0f, 0.0f, 180.0f));
    target.getPlaneData()->rigidBody.velocity = Ogre::Vector3(-20.0f, 0.0f, 0.0f);
    queue.update();
    // Heading 180 puts the unit's right side at -z, and -20 along x for 2 seconds takes 800 to
    // 760.
    EXPECT_LT(Ogre::Vector3(760.0f, 50.0f, -100.0f).distance(command->getTargetPos()), 1e-3f);
    EXPECT_EQ(1u, queue.getSize());

    manager->remove("Target");
    queue.update();
    EXPECT_EQ(0u, queue.getSize());
}
