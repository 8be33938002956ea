/*
 * Flies AICJustFly and AICJustFlyDistance through the queue and compares the path with plain speed
 * times time; the first stays in the queue, the second leaves it once its distance is flown.
 */
#include "AICJustFly.h"
#include "AICJustFlyDistance.h"
#include "FlightCommandTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class AICJustFlyTest : public FlightCommandFixture
{
};
}

TEST_F(AICJustFlyTest, movesAlongTheNoseAtTheScaledSpeedAndNeverFinishes)
{
    planeHost.speedFactor = 0.5f;
    TLUnit& plane = aircraft("Zero", Ogre::Vector3(10.0f, 500.0f, 0.0f), attitude(30.0f, 0.0f, 90.0f), 120.0f);
    const Ogre::Vector3 forward = node(plane).getOrientation() * Ogre::Vector3::UNIT_X;
    AICommandsQueue& queue = run(plane, new AICJustFly(), 50);
    EXPECT_EQ(1u, queue.getSize());
    // 120 scaled by 0.5 is 60 a second, and 50 steps of 0.02 s make one second, so the aircraft is
    // 60 further along its nose.
    const Ogre::Vector3 expected = Ogre::Vector3(10.0f, 500.0f, 0.0f) + forward * (60.0f * DT * 50.0f);
    EXPECT_LT(expected.distance(node(plane).getPosition()), 1e-2f);
    EXPECT_LT((forward * 60.0f).distance(plane.getPlaneData()->rigidBody.velocity), 1e-3f);
}

TEST_F(AICJustFlyTest, aDistanceFinishesWithTheStepThatReachesIt)
{
    struct Case
    {
        const char* name;
        float distance;
        int updatesToFinish;
    };
    // 100 m/s flies 2 m a step.
    const Case cases[] = {{"nothing still flies once", 0.0f, 1}, {"hundred metres", 100.0f, 50}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3::ZERO);
        // Stops one update short: after 49 steps 98 metres are flown and the command must still be
        // there, and the 50th reaches 100 and ends it.
        AICommandsQueue& queue = run(plane, new AICJustFlyDistance(c.distance), c.updatesToFinish - 1);
        EXPECT_EQ(1u, queue.getSize());
        queue.update();
        EXPECT_EQ(0u, queue.getSize());
        EXPECT_NEAR(2.0f * c.updatesToFinish, node(plane).getPosition().x, 1e-2f);
    }
}
