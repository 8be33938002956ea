/*
 * Checks the command that lets a stalled aircraft sink and drop its nose until it has speed enough
 * to fly. Its start skips an aircraft that is fast enough; otherwise the updates go on until the
 * scaled speed passes 1.1 times the minimum, with the effects on below 0.7 times.
 */
#include "AICStallFall.h"
#include "FlightCommandTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
class AICStallFallTest : public FlightCommandFixture
{
};
}

TEST_F(AICStallFallTest, aFastEnoughAircraftIsSkipped)
{
    TLUnit& plane = aircraft("Zero", Ogre::Vector3(0.0f, 1000.0f, 0.0f), Ogre::Quaternion::IDENTITY,
                             1.2f * MIN_SPEED);
    AICommandsQueue& queue = run(plane, new AICStallFall());
    EXPECT_EQ(0u, queue.getSize());
    EXPECT_EQ(Ogre::Vector3(0.0f, 1000.0f, 0.0f), node(plane).getPosition());
}

TEST_F(AICStallFallTest, sinksNoseDownUntilItFliesAgain)
{
    planeHost.netClient = true;
    planeHost.networkLogging = true;
    struct Case
    {
        const char* name;
        float speed;
        float pitch;
        float power;
        float sink;
        bool effects;
    };
    // The sink of the first step is twice k: −0.1 gives −0.2, and −5 / 3 gives −10 / 3.
    const Case cases[] = {
        // k = −0.1 × 50 / 50.
        {"at the minimum speed", MIN_SPEED, 0.0f, 700.0f, -0.2f, false},
        // Below 3 the nose drops as at 3: k = −0.1 × 50 / 3.
        {"nearly standing", 2.0f, 60.0f, 0.0f, -10.0f / 3.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3(0.0f, 1000.0f, 0.0f), attitude(c.pitch, 0.0f), c.speed);
        TLPlaneUnitData& data = *plane.getPlaneData();
        data.staticValues.enginePower = c.power;
        planeHost.networkLog.clear();
        const float pitchBefore = pitchOf(plane);
        AICommandsQueue& queue = run(plane, new AICStallFall());
        const Ogre::Vector3 forward = node(plane).getOrientation() * Ogre::Vector3::UNIT_X;
        // Attitude and speed are read after the update, because the forward part of the step is
        // flown with the nose already lowered and the speed already changed.
        EXPECT_NEAR(1000.0f + c.sink + forward.y * data.getScaledLinSpeed() * DT, node(plane).getPosition().y, 1e-3f);
        // A nose dropping from level wraps from 0 to just under a full turn, so that case is
        // compared with two pi.
        EXPECT_LT(pitchOf(plane), pitchBefore < 1e-3f ? Ogre::Math::TWO_PI : pitchBefore);
        EXPECT_EQ(c.effects, data.areEffectsCreated());
        float slowest = data.getLinSpeed();
        float before = 0.0f;
        int updates = 1;
        while (queue.getSize() != 0 && updates < 20000)
        {
            before = data.getScaledLinSpeed();
            queue.update();
            slowest = std::min(slowest, data.getLinSpeed());
            EXPECT_EQ(data.getScaledLinSpeed() < 0.7f * MIN_SPEED, data.areEffectsCreated());
            ++updates;
        }
        EXPECT_EQ(0u, queue.getSize());
        EXPECT_GE(slowest, 1.0f);
        if (c.speed < 3.0f)
        {
            // Without engine power and with the nose 60 degrees up, the speed of 2 drops until the
            // lower limit of 1 holds it.
            EXPECT_FLOAT_EQ(1.0f, slowest);
        }
        // before is the speed ahead of the last update. Together the two checks say that the
        // command ends on the very update that passes the limit.
        EXPECT_LE(before, 1.1f * MIN_SPEED);
        EXPECT_GT(data.getScaledLinSpeed(), 1.1f * MIN_SPEED);
        for (const std::string& line : planeHost.networkLog)
            EXPECT_EQ(0u, line.find("TLPlaneUnitData::setLinSpeedAICStallFall::update"));
        EXPECT_FALSE(planeHost.networkLog.empty());
    }
}
