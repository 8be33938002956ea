#include "AICDiveClimb.h"
#include "AICJustFly.h"
#include "AICommandBlockOR.h"
#include "FlightCommandTestSupport.h"
#include "PlanDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

// The rest of the plan flies on from the levelled plane: the levelling
// commands come straight after the dive, also when the dive ran inside a
// block, and never behind the commands that were already waiting.
TEST_F(AICDiveClimbTest, putsItsLevellingStraightBehindItselfBeforeTheRestOfThePlan)
{
    const float tolerance = degrees(2.0f * DT * PITCH_RATE);
    for (const bool inBlock : {false, true})
    {
        SCOPED_TRACE(inBlock ? "inside an OR block" : "alone");
        TLUnit& plane = aircraft(inBlock ? "blocked" : "alone", Ogre::Vector3(0.0f, 1000.0f, 0.0f));
        AICommand* dive = new AICDiveClimb(900.0f, AICDiveClimb::ABSOLUTE_HEIGHT);
        if (inBlock)
        {
            auto* block = new AICommandBlockOR();
            block->addCommand(dive);
            block->addCommand(new AICJustFly());
            dive = block;
        }
        AICommandsQueue& queue = run(plane, dive, 0);
        AICommand* const waiting = new AICJustFly();
        queue.addCommand(waiting);
        for (int i = 0; i < 5000 && queue.getFront() == dive; ++i)
            queue.update();
        const std::vector<std::string> plan = PlanDescription::of(queue);
        ASSERT_EQ(3u, plan.size());
        EXPECT_EQ("OR[AICJustFly; AICAdjustHeight]", plan[0]);
        EXPECT_EQ("AICFlyPitchTo 0/1", plan[1]);
        EXPECT_EQ("AICJustFly", plan[2]);
        for (int i = 0; i < 5000 && queue.getFront() != waiting; ++i)
            queue.update();
        ASSERT_EQ(waiting, queue.getFront());
        EXPECT_LT(std::fabs(signedPitch(plane)), tolerance) << "the waiting command starts from level flight";
        EXPECT_NEAR(900.0f, node(plane).getPosition().y, 5.0f);
    }
}
