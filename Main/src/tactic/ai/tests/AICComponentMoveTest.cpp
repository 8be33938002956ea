/*
 * Checks that the component command sets a target state on a named set of movable parts and waits
 * for the set to get there. The command itself does not move the parts, so the test advances them
 * after each update.
 */
#include "AICComponentMove.h"
#include "SteeringTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class AICComponentMoveTest : public SteeringFixture
{
};
}

TEST_F(AICComponentMoveTest, aUnitWithoutTheSetFinishesAtOnce)
{
    TLUnit& plane = aircraft("Zero", Ogre::Vector3::ZERO);
    addMovableSet(plane, "flaps");
    AICommandsQueue& queue = run(plane, new AICComponentMove("bays", 1.0f));
    EXPECT_EQ(0u, queue.getSize());
    EXPECT_FLOAT_EQ(0.0f, plane.MovableComponents->getComponentSet("flaps")->mTargetState);
}

TEST_F(AICComponentMoveTest, finishesWhenTheSetHasReachedItsState)
{
    TLUnit& plane = aircraft("Zero", Ogre::Vector3::ZERO);
    addMovableSet(plane, "flaps");
    TLUnitMovableComponentManager& sets = *plane.MovableComponents;
    AICommandsQueue& queue = run(plane, new AICComponentMove("flaps", 1.0f), 0);
    int updates = 0;
    for (; updates < 200 && queue.getSize() == 1; ++updates)
    {
        const float before = sets.getCurrentState("flaps");
        queue.update();
        EXPECT_FLOAT_EQ(1.0f, sets.getComponentSet("flaps")->mTargetState);
        // The command judges the state it finds at the start of an update, so it ends one update
        // after the set has arrived.
        EXPECT_EQ(std::fabs(before - 1.0f) < 0.000001f, queue.getSize() == 0);
        sets.update();
    }
    EXPECT_EQ(0u, queue.getSize());
    // Rules out a set that jumps to its state at once.
    EXPECT_GT(updates, 2);
}
