/*
 * Checks that the height command climbs by a fixed step from the height it last set itself, and
 * ends once it finds the unit within reach of the goal.
 */
#include "AICAdjustHeight.h"
#include "FlightCommandTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class AICAdjustHeightTest : public FlightCommandFixture
{
};
}

TEST_F(AICAdjustHeightTest, climbsFromTheHeightItSetWhateverElseMovedTheUnit)
{
    TLUnit& plane = aircraft("Zero", Ogre::Vector3(5.0f, 100.0f, 7.0f));
    AICommandsQueue& queue = run(plane, new AICAdjustHeight(101.0f, 0.01f), 0);
    // Mirrors the height the command remembers. The drop of 0.5 must vanish with the next update,
    // because the command adds its step to this value and not to the node's height.
    float setLast = 100.0f;
    int updates = 0;
    while (queue.getSize() != 0 && updates < 1000)
    {
        // Something else drops the unit once and moves it on.
        node(plane).translate(0.0f, updates == 10 ? -0.5f : 0.0f, 3.0f);
        const float before = node(plane).getPosition().y;
        const float z = node(plane).getPosition().z;
        queue.update();
        ++updates;
        if (std::fabs(101.0f - before) < 0.01f)
        {
            EXPECT_EQ(0u, queue.getSize());
            break;
        }
        setLast += 0.01f;
        EXPECT_NEAR(setLast, node(plane).getPosition().y, 1e-3f);
        EXPECT_FLOAT_EQ(z, node(plane).getPosition().z);
    }
    EXPECT_EQ(0u, queue.getSize());
    // One unit of height in steps of 0.01 takes about 100 updates. Rounding near the 0.01 limit
    // decides whether update 100 or 101 ends it, and the range accepts both.
    EXPECT_NEAR(100.5, updates, 1.0);
}

TEST_F(AICAdjustHeightTest, finishesInTheFirstUpdateThatFindsTheUnitClose)
{
    TLUnit& plane = aircraft("Zero", Ogre::Vector3(0.0f, 100.0f, 0.0f));
    AICommandsQueue& queue = run(plane, new AICAdjustHeight(101.0f, 0.01f), 3);
    // Only 0.005 is left, less than the step, so the command ends without setting the height to
    // exactly 101.
    node(plane).setPosition(0.0f, 100.995f, 0.0f);
    queue.update();
    EXPECT_EQ(0u, queue.getSize());
    EXPECT_FLOAT_EQ(100.995f, node(plane).getPosition().y);
}
