/*
 * Flies whole dives and climbs and checks the flight path as well as the commands the dive leaves
 * behind. The first test follows the pitch and the phases up to the end of the command, including
 * a height change too small to reach the full angle. The second checks where the levelling
 * commands land in a queue that already holds another command. Both drive the queue update by
 * update and notice the end of the dive by its pointer no longer being at the front.
 */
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
        // 350 degrees becomes -10, a shallow dive; 10 stays 10, a climb.
        const float p = degrees(pitchOf(unit));
        return p > 180.0f ? p - 360.0f : p;
    }
};
}

TEST_F(AICDiveClimbTest, pitchesToTheAngleLevelsOffAndQueuesTheLevelFlight)
{
    // The pitch moves in whole steps of DT * PITCH_RATE, so the steepest angle may be off by up to
    // two of them.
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
    // All start at 1000, so the relative 500 means 1500, while the last case has only 4 to lose
    // and must level off before it gets to 35 degrees.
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
            // Read before the update, because the update that ends the command also takes it out
            // of the queue; afterwards the pointer is only compared, not followed.
            phase = command->getPhase();
            deltaHeight = command->getDeltaHeight();
            queue.update();
            const float p = signedPitch(plane);
            // Keeps the sign of the steepest pitch, so a climb where a dive was due would fail.
            steepest = std::fabs(p) > std::fabs(steepest) ? p : steepest;
        }
        // The dive has left the queue and put two commands there: the block that flies level and
        // the pitch correction after it.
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

// A landing's descent hands the rest of its plan a levelled plane: the
// levelling comes straight after the dive, also when the dive ran inside a
// block, never behind the commands already waiting.  An attack run's climb
// leaves its levelling at the back, behind the run it plans itself.
TEST_F(AICDiveClimbTest, putsItsLevellingStraightBehindItselfOnlyWhenAskedElseAtTheBack)
{
    const float tolerance = degrees(2.0f * DT * PITCH_RATE);
    struct Case
    {
        bool straightAfter;
        bool inBlock;
        std::vector<std::string> plan;
    };
    // The single AICJustFly is the command already waiting. It comes last when the levelling goes
    // straight behind the dive, and first when the levelling goes to the back.
    const std::vector<std::string> levelFirst{"OR[AICJustFly; AICAdjustHeight]", "AICFlyPitchTo 0/1", "AICJustFly"};
    const std::vector<std::string> levelLast{"AICJustFly", "OR[AICJustFly; AICAdjustHeight]", "AICFlyPitchTo 0/1"};
    for (const Case& c : {Case{true, false, levelFirst}, Case{true, true, levelFirst}, Case{false, false, levelLast}})
    {
        SCOPED_TRACE(std::string(c.straightAfter ? "straight after" : "at the back") + (c.inBlock ? ", in a block" : ""));
        const std::string name = std::string(c.straightAfter ? "straight" : "back") + (c.inBlock ? "blocked" : "alone");
        TLUnit& plane = aircraft(name, Ogre::Vector3(0.0f, 1000.0f, 0.0f));
        AICommand* dive = new AICDiveClimb(900.0f, AICDiveClimb::ABSOLUTE_HEIGHT, c.straightAfter);
        if (c.inBlock)
        {
            auto* block = new AICommandBlockOR();
            block->addCommand(dive);
            block->addCommand(new AICJustFly());
            // The block now stands at the front of the queue, so the loop below must watch the
            // block instead of the dive inside it.
            dive = block;
        }
        AICommandsQueue& queue = run(plane, dive, 0);
        AICommand* const waiting = new AICJustFly();
        // Queued before the dive's first update, so the levelling has something to get in front of
        // or line up behind.
        queue.addCommand(waiting);
        for (int i = 0; i < 5000 && queue.getFront() == dive; ++i)
            queue.update();
        EXPECT_EQ(c.plan, PlanDescription::of(queue));
        if (!c.straightAfter)
            continue;
        // Runs the levelling commands to their end; the checks below then see the plane exactly as
        // the waiting command receives it.
        for (int i = 0; i < 5000 && queue.getFront() != waiting; ++i)
            queue.update();
        ASSERT_EQ(waiting, queue.getFront());
        EXPECT_LT(std::fabs(signedPitch(plane)), tolerance) << "the waiting command starts from level flight";
        EXPECT_NEAR(900.0f, node(plane).getPosition().y, 5.0f);
    }
}
