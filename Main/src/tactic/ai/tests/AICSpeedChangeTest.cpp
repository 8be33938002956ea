/*
 * Checks the command that brings an aircraft to a new speed within a time or a distance. The
 * acceleration is worked out at the start and applied on every update until the speed is within
 * one step of the target. The host logs each speed set, which lets the test count the updates from
 * outside.
 */
#include "AICSpeedChange.h"
#include "FlightCommandTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
class AICSpeedChangeTest : public FlightCommandFixture
{
};
}

TEST_F(AICSpeedChangeTest, reachesTheSpeedOverATimeOrADistanceWithinOneStep)
{
    planeHost.netClient = true;
    planeHost.networkLogging = true;
    struct Case
    {
        const char* name;
        float target;
        float condition;
        int type;
        float acceleration;
    };
    // Over a time the acceleration is the speed difference by the seconds, (150 − 100) / 10 = 5.
    // Over a distance it is (v² − u²) / 2s, (2500 − 10000) / 2000 = −3.75. A condition of 0 is
    // taken as 1, which avoids a division by zero.
    const Case cases[] = {
        {"in ten seconds", 150.0f, 10.0f, AICSpeedChange::WITHIN_SECONDS, 5.0f},
        {"no time counts as a second", 150.0f, 0.0f, AICSpeedChange::WITHIN_SECONDS, 50.0f},
        {"within a kilometre", 50.0f, 1000.0f, AICSpeedChange::WITHIN_DISTANCE, -3.75f},
        {"no distance counts as a metre", 50.0f, 0.0f, AICSpeedChange::WITHIN_DISTANCE, -3750.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY, 100.0f);
        planeHost.networkLog.clear();
        AICommandsQueue& queue = run(plane, new AICSpeedChange(c.target, c.condition, 0.0f, c.type), 0);
        // The first step of each case shows its acceleration.
        const float step = std::fabs(c.acceleration) * DT;
        queue.update();
        EXPECT_NEAR(100.0f + c.acceleration * DT, plane.getPlaneData()->getLinSpeed(), 1e-3f);
        int updates = 1;
        while (queue.getSize() != 0 && updates < 10000)
        {
            const float before = plane.getPlaneData()->getLinSpeed();
            // While the command is still queued the target must be more than a step away; the
            // factors 0.999 and 1.001 allow for rounding.
            EXPECT_GT(std::fabs(before - c.target), step * 0.999f);
            queue.update();
            ++updates;
        }
        EXPECT_LE(std::fabs(plane.getPlaneData()->getLinSpeed() - c.target), step * 1.001f);
        ASSERT_EQ(static_cast<std::size_t>(updates), planeHost.networkLog.size());
        for (const std::string& line : planeHost.networkLog)
            EXPECT_EQ(0u, line.find("TLPlaneUnitData::setLinSpeedAICSpeedChange::update"));
    }
}

TEST_F(AICSpeedChangeTest, theAccelerationIsFixedAtTheStart)
{
    TLUnit& plane = aircraft("Zero", Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY, 100.0f);
    auto* command = new AICSpeedChange(150.0f, 10.0f, 0.0f, AICSpeedChange::WITHIN_SECONDS);
    run(plane, command);
    // Worked out anew from the 100.1 reached after the first update, it would be 49.9 / 10 = 4.99.
    EXPECT_FLOAT_EQ(5.0f, command->getAcceleration());
    EXPECT_FLOAT_EQ(100.1f, plane.getPlaneData()->getLinSpeed());
}
