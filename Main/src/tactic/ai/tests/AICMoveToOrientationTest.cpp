/*
 * Checks how a flight to a place and heading is planned and carried out. AITurnPlanner numbers
 * four paths, each an arc, a straight and a second arc, and picks the shortest;
 * AICMoveToOrientation gives up its place in the queue to commands that fly the chosen path. The
 * queue test plans the same path itself and compares it with what the queue saves, while the
 * planner tests check the geometry without an aircraft.
 */
#include "AICMoveToOrientation.h"
#include "AITestKinds.h"
#include "AITurnPlanner.h"
#include "SteeringTestSupport.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Comes to 125. It must match the radius at which the fixture's aircraft turns, or the points
// planned here would not be those the command works out.
const float PLAN_RADIUS = 100.0f / 0.8f;
const Ogre::Quaternion PLAN_HEADING_BACK(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_Y);
const Ogre::Vector3 PLAN_START(0.0f, 100.0f, 0.0f);

// The saved entry of the queue's command at `index`.
ObjectAttributeRef planSavedCommand(const ObjectAttributeRef& saved, std::size_t index)
{
    return getChildObject(getChildObject(saved, "Commands", false), std::to_string(index), false);
}

std::string planKindOf(const ObjectAttributeRef& entry, const char* key)
{
    return readChildValue<StringAttribute>(entry, key, std::string(), false, "test");
}

Ogre::Vector3 planTargetOf(const ObjectAttributeRef& entry)
{
    // The fallback is not a target used here, so a missing entry fails the comparison instead of
    // passing as one.
    return readVector3(getChildObject(entry, "TargetPos", false), Ogre::Vector3(-1.0f, -1.0f, -1.0f));
}

using AITurnPlanner::Plan;

Plan planLength(float length)
{
    Plan plan;
    plan.hasLength = true;
    plan.length = length;
    return plan;
}
}

class AICMoveToOrientationTest : public SteeringFixture
{
};

TEST_F(AICMoveToOrientationTest, itsStartQueuesTurnStraightAndTurnInFrontOfTheCommandsThatFollow)
{
    TLUnit& plane = aircraft("Zero", PLAN_START);
    const Ogre::Vector3 target(3000.0f, 100.0f, 1500.0f);
    AICommandsQueue& queue = commands(plane);
    queue.addCommand(new AICMoveToOrientation(target, PLAN_HEADING_BACK));
    queue.addCommand(new RecordingCommand("A", 0));
    queue.addCommand(new RecordingCommand("B", 0));
    const int variant =
        AITurnPlanner::shortestVariant(PLAN_START, Ogre::Quaternion::IDENTITY, false, PLAN_RADIUS, target, PLAN_HEADING_BACK);
    const Plan path = AITurnPlanner::plan(variant, PLAN_START, Ogre::Quaternion::IDENTITY, false, PLAN_RADIUS, target,
                                          PLAN_HEADING_BACK);
    // One update is enough for the command to start: its place is taken by three new ones ahead of
    // A and B, which makes five.
    queue.update();
    ASSERT_EQ(5u, queue.getSize());
    const ObjectAttributeRef saved = makeObjectAttribute("Queue");
    ASSERT_TRUE(queue.saveAll(saved));
    EXPECT_EQ("AICFlatRotate", planKindOf(planSavedCommand(saved, 0), "CommandType"));
    EXPECT_TRUE(planTargetOf(planSavedCommand(saved, 0)).positionEquals(path.leave, 1e-3f));
    // The block holds the straight together with a roll to 0, so the wings come level between the
    // two turns. Entries of the queue name their kind under CommandType, those inside the block
    // under Type.
    const ObjectAttributeRef block = planSavedCommand(saved, 1);
    EXPECT_EQ("AICommandBlockAND", planKindOf(block, "CommandType"));
    EXPECT_EQ("AICFlyStraight", planKindOf(planSavedCommand(block, 0), "Type"));
    EXPECT_TRUE(planTargetOf(planSavedCommand(block, 0)).positionEquals(path.meet, 1e-3f));
    EXPECT_EQ("AICRollTo", planKindOf(planSavedCommand(block, 1), "Type"));
    // The fallback is -1 because 0 is the expected angle, and a missing value must not pass for
    // it.
    EXPECT_EQ(0.0, readChildValue<FloatAttribute>(planSavedCommand(block, 1), "RollAngleTarget", -1.0, false, "test"));
    EXPECT_EQ("AICFlatRotate", planKindOf(planSavedCommand(saved, 2), "CommandType"));
    EXPECT_EQ(target, planTargetOf(planSavedCommand(saved, 2)));
    EXPECT_EQ("A", planKindOf(planSavedCommand(saved, 3), "Label"));
    EXPECT_EQ("B", planKindOf(planSavedCommand(saved, 4), "Label"));
}

TEST_F(AICMoveToOrientationTest, itsRemovalSwitchesTheEffectsOffUnlessTheUnitIsDead)
{
    for (const bool dead : {false, true})
    {
        SCOPED_TRACE(dead);
        TLUnit& plane = aircraft(dead ? "dead" : "alive", PLAN_START);
        plane.PlaneData->setEffectsEnabled(true);
        plane.setDead(dead);
        auto* command = new AICMoveToOrientation(Ogre::Vector3(3000.0f, 100.0f, 0.0f), PLAN_HEADING_BACK);
        commands(plane).addCommand(command);
        // The command is cleared before any update, so switching the effects off must not depend
        // on its having flown.
        commands(plane).clear();
        EXPECT_EQ(dead, plane.PlaneData->areEffectsCreated());
    }
}

TEST(AITurnPlanner, theFirstOfTheShortestWinsAndNoneBelow100000KeepsVariantZero)
{
    struct Case
    {
        const char* name;
        Plan plans[4];
        int variant;
    };
    const Plan none;
    // Variants count from 1, and 0 means that none was chosen. Of the two plans of 700 the earlier
    // one, variant 2, wins, and a length of exactly 100000 is already too long. A plan without a
    // length must be passed over.
    const Case cases[] = {
        {"shortest", {planLength(900.0f), planLength(800.0f), planLength(850.0f), planLength(801.0f)}, 2},
        {"equal", {planLength(900.0f), planLength(700.0f), planLength(900.0f), planLength(700.0f)}, 2},
        {"missing skipped", {planLength(900.0f), none, none, planLength(950.0f)}, 1},
        {"none short", {planLength(100000.0f), none, none, planLength(250000.0f)}, 0},
        {"none at all", {none, none, none, none}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.variant, AITurnPlanner::shortestOf(c.plans));
    }
}

TEST(AITurnPlanner, eachPathLeavesTheFirstCircleOnATangentThatTouchesTheSecond)
{
    const Ogre::Vector3 target(2000.0f, 100.0f, 900.0f);
    const Ogre::Quaternion heading(Ogre::Degree(-60.0f), Ogre::Vector3::UNIT_Y);
    for (int variant = 1; variant <= 4; ++variant)
    {
        SCOPED_TRACE(variant);
        const Plan path = AITurnPlanner::plan(variant, PLAN_START, Ogre::Quaternion::IDENTITY, false, PLAN_RADIUS, target,
                                              heading);
        ASSERT_TRUE(path.hasLength);
        // Even variants start on the circle to the right and odd ones on the left; variants 3 and
        // 4 end on a right-hand circle, 1 and 2 on a left-hand one. Variants 2 and 3 therefore
        // change sides, and their straight crosses between the circles.
        const Ogre::Vector3 first = PLAN_START + PLAN_RADIUS * Ogre::Vector3(0.0f, 0.0f, variant % 2 == 0 ? 1.0f : -1.0f);
        const Ogre::Vector3 second =
            target + PLAN_RADIUS * (heading * Ogre::Vector3(0.0f, 0.0f, variant >= 3 ? 1.0f : -1.0f));
        const Ogre::Vector3 straight = path.meet - path.leave;
        EXPECT_NEAR(PLAN_RADIUS, path.leave.distance(first), 1e-2f);
        EXPECT_NEAR(PLAN_RADIUS, path.meet.distance(Ogre::Vector3(second.x, PLAN_START.y, second.z)), 1e-2f);
        EXPECT_NEAR(0.0f, straight.normalisedCopy().dotProduct((path.leave - first).normalisedCopy()), 1e-4f);
        EXPECT_GE(path.length, straight.length());
    }
}

TEST(AITurnPlanner, crossingTangentsNeedTheCirclesTwoRadiiApart)
{
    // The end circles of the crossing variants lie 1.5 radii apart.
    const Ogre::Vector3 target(0.0f, 100.0f, 1.5f * PLAN_RADIUS);
    for (int variant : {2, 3})
    {
        SCOPED_TRACE(variant);
        // Variant 2 starts round a centre 1 radius to the right and ends round one at 1.5 - 1 =
        // 0.5, so the circles overlap and no tangent can cross between them. Variant 3 is the
        // mirror image, which is why its target lies on the left.
        const Plan path = AITurnPlanner::plan(variant, PLAN_START, Ogre::Quaternion::IDENTITY, false, PLAN_RADIUS,
                                              variant == 2 ? target : Ogre::Vector3(0.0f, 100.0f, -1.5f * PLAN_RADIUS),
                                              Ogre::Quaternion::IDENTITY);
        EXPECT_FALSE(path.hasLength);
    }
    // For this target variant 3 does have a path, with centres 3.5 radii apart, but it must lose
    // on length: variants 1 and 4 turn through one full circle in all and fly 1.5 radii straight,
    // about 7.8 radii together.
    const int chosen = AITurnPlanner::shortestVariant(PLAN_START, Ogre::Quaternion::IDENTITY, false, PLAN_RADIUS, target,
                                                      Ogre::Quaternion::IDENTITY);
    EXPECT_NE(2, chosen);
    EXPECT_NE(3, chosen);
}

TEST(AITurnPlanner, aTurnBackAheadIsTheStraightAndHalfACircle)
{
    // The target lies 1000 ahead and two radii to one side, heading back:
    // both circles of that side share their centre line, the straight
    // starts where the aircraft is (no arc at all, not a full circle) and
    // the second circle turns it through half a turn.
    struct Case
    {
        const char* side;
        int variant;
        float sideways;
    };
    const Case cases[] = {{"left", 1, -1.0f}, {"right", 4, 1.0f}};
    const float ahead = 1000.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.side);
        const Ogre::Vector3 target(ahead, PLAN_START.y, c.sideways * 2.0f * PLAN_RADIUS);
        const Plan path = AITurnPlanner::plan(c.variant, PLAN_START, Ogre::Quaternion::IDENTITY, false, PLAN_RADIUS,
                                              target, PLAN_HEADING_BACK);
        ASSERT_TRUE(path.hasLength);
        EXPECT_TRUE(path.leave.positionEquals(PLAN_START, 1e-2f)) << path.leave;
        EXPECT_TRUE(path.meet.positionEquals(Ogre::Vector3(ahead, PLAN_START.y, 0.0f), 1e-2f)) << path.meet;
        // 1000 plus half a circle of radius 125 is about 1392.7. Taking the empty first arc for a
        // full circle would add some 785.
        EXPECT_NEAR(ahead + Ogre::Math::PI * PLAN_RADIUS, path.length, 0.05f);
    }
}
