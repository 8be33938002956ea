#include "AICDiveClimb.h"
#include "AICommandBlockOR.h"
#include "FlightCommandTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class AICDiveClimbTest : public FlightCommandFixture
{
protected:
    // Degrees, negative nose down.
    static float signedPitch(TLUnit& unit)
    {
        const float p = degrees(pitchOf(unit));
        return p > 180.0f ? p - 360.0f : p;
    }
};
}

TEST_F(AICDiveClimbTest, pitchesToTheAngleLevelsOffAndQueuesTheLevelFlight)
{
    const float tolerance = degrees(2.0f * DT * PITCH_RATE);
    struct Case
    {
        const char* name;
        float target;
        int type;
        float reached;
        float steepest;
        int phase;
    };
    const Case cases[] = {
        {"dive to 200", 200.0f, AICDiveClimb::ABSOLUTE_HEIGHT, 200.0f, -35.0f, AICDiveClimb::AT_ANGLE},
        {"climb by 500", 500.0f, AICDiveClimb::RELATIVE_TO_START, 1500.0f, 35.0f, AICDiveClimb::AT_ANGLE},
        {"a small change levels early", 996.0f, AICDiveClimb::ABSOLUTE_HEIGHT, 996.0f, 0.0f,
         AICDiveClimb::LEVELLING_EARLY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3(0.0f, 1000.0f, 0.0f));
        auto* command = new AICDiveClimb(c.target, c.type);
        const AICommand* const queued = command;
        AICommandsQueue& queue = run(plane, command, 0);
        float steepest = 0.0f;
        int phase = AICDiveClimb::PITCHING;
        float deltaHeight = 0.0f;
        for (int i = 0; i < 5000 && queue.getFront() == queued; ++i)
        {
            phase = command->getPhase();
            deltaHeight = command->getDeltaHeight();
            queue.update();
            const float p = signedPitch(plane);
            steepest = std::fabs(p) > std::fabs(steepest) ? p : steepest;
        }
        ASSERT_EQ(2u, queue.getSize());
        EXPECT_EQ(c.phase, phase);
        if (c.phase == AICDiveClimb::AT_ANGLE)
        {
            EXPECT_NEAR(c.steepest, steepest, tolerance);
            // The height spent reaching the angle, kept for levelling off.
            EXPECT_GT(deltaHeight, 5.0f);
            EXPECT_LT(deltaHeight, 50.0f);
        }
        else
        {
            EXPECT_LT(std::fabs(steepest), 30.0f);
        }
        EXPECT_NEAR(c.reached, node(plane).getPosition().y, 5.0f);
        EXPECT_EQ("AICommandBlockOR", queue.getFront()->getName());
        EXPECT_EQ(&queue, queue.getFront()->getOwner());
    }
}
