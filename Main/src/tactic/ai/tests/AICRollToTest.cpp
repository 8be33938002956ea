/*
 * Checks the commands that roll an aircraft to a given bank, on the spot or while flying on. The
 * start decides whether the bank is already reached and which way to turn; each update then turns
 * by one step, or by the remainder when less is left. Some tests send the start event or call
 * update by hand to see one stage alone, others let the queue or a block run the command, which
 * differ in what they do with a skip.
 */
#include "AICFlyRollTo.h"
#include "AICRollTo.h"
#include "AICFlyStraight.h"
#include "AICommandBlockAND.h"
#include "FlightCommandTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
class AICRollToTest : public FlightCommandFixture
{
};
}

TEST_F(AICRollToTest, theStartSkipsAReachedBankOrPicksTheShortWay)
{
    struct Case
    {
        const char* name;
        float bank;
        float target;
        int answer;
        float target360;
        float direction;
    };
    // The way is chosen by the shorter arc: from 200 up through 360 to 10 is 170 degrees, down it
    // would be 190, so the sense is 1. Closeness is not measured across the full turn: 20 to 23 is
    // skipped, but 359.5 to 0 is not, although half a degree separates them.
    const Case cases[] = {
        {"within two steps is skipped", 20.0f, 23.0f, AICommand::ANSWER_SKIP, 23.0f, 1.0f},
        {"minus ninety is 270, the short way down", 0.0f, -90.0f, AICommand::ANSWER_CONTINUE, 270.0f, -1.0f},
        {"ten from 200 keeps its sense", 200.0f, 10.0f, AICommand::ANSWER_CONTINUE, 10.0f, 1.0f},
        {"ninety from level", 0.0f, 90.0f, AICommand::ANSWER_CONTINUE, 90.0f, 1.0f},
        {"forty from ninety turns back", 90.0f, 40.0f, AICommand::ANSWER_CONTINUE, 40.0f, -1.0f},
        {"just below a full turn is not at 0", 359.5f, 0.0f, AICommand::ANSWER_CONTINUE, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3::ZERO, attitude(0.0f, c.bank));
        auto* command = new AICRollTo(c.target, 0);
        commands(plane).addCommand(command);
        EXPECT_EQ(c.answer, command->onEvent(AICommand::EVENT_STARTED));
        EXPECT_FLOAT_EQ(c.target360, command->getRollAngleTarget());
        EXPECT_EQ(c.direction, command->getRotationDir());
    }
}

TEST_F(AICRollToTest, aSkippedRollIsNeverUpdated)
{
    TLUnit& plane = aircraft("Zero", Ogre::Vector3::ZERO, attitude(0.0f, 20.0f));
    const Ogre::Quaternion before = node(plane).getOrientation();
    // The queue drops a command whose start answers with a skip. The flying part is dropped with
    // it, so position and attitude are compared exactly.
    AICommandsQueue& queue = run(plane, new AICFlyRollTo(22.0f, 0));
    EXPECT_EQ(0u, queue.getSize());
    EXPECT_EQ(before, node(plane).getOrientation());
    EXPECT_EQ(Ogre::Vector3::ZERO, node(plane).getPosition());
}

TEST_F(AICRollToTest, rollsOneStepAtATimeAndTheLastByTheDifference)
{
    struct Case
    {
        const char* name;
        float bank;
        float target;
        bool started;
        float bankAfter;
        bool finished;
    };
    const float step = degrees(DT * ROLL_RATE);
    const Case cases[] = {
        {"a full step right", 0.0f, 90.0f, true, step, false},
        {"a full step left", 90.0f, 40.0f, true, 90.0f - step, false},
        {"the short way through level", 10.0f, -90.0f, true, 10.0f - step, false},
        {"less than a step is turned exactly", 0.0f, 1.0f, false, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3::ZERO, attitude(0.0f, c.bank));
        auto* command = new AICRollTo(c.target, 0);
        commands(plane).addCommand(command);
        // A target 1 degree away would be skipped at the start, so the last case goes straight to
        // update. There the remaining 1 degree is less than a step, and it is turned in full and
        // finishes the roll.
        if (c.started)
            command->onEvent(AICommand::EVENT_STARTED);
        EXPECT_EQ(c.finished ? AICommand::FINISHED : AICommand::RUNNING, command->update());
        EXPECT_NEAR(c.bankAfter, degrees(bankOf(plane)), 1e-2f);
        EXPECT_NEAR(0.0f, degrees(pitchOf(plane)), 1e-2f);
    }
}

TEST_F(AICRollToTest, flyingRollMovesOnWhileNotFinished)
{
    TLUnit& plane = aircraft("Zero", Ogre::Vector3::ZERO);
    AICommandsQueue& queue = run(plane, new AICFlyRollTo(30.0f, 7));
    EXPECT_NEAR(2.0f, node(plane).getPosition().x, 1e-3f);
    // run has already made one update, which the count has to include. It moved the aircraft by
    // 100 × 0.02 = 2.
    int updates = 1;
    while (queue.getSize() != 0 && updates < 100)
    {
        queue.update();
        ++updates;
    }
    EXPECT_NEAR(30.0f, degrees(bankOf(plane)), degrees(2.0f * DT * ROLL_RATE));
    // The finishing step does not fly.
    EXPECT_NEAR(2.0f * (updates - 1), node(plane).getPosition().x, 1e-2f);
}

// A block starts its children without skipping them: a roll level already,
// flown beside a straight flight, keeps the wings where they are, on either
// side of level, rather than rolling a whole turn round to them.
TEST_F(AICRollToTest, aRollAlreadyAtItsTargetInABlockLeavesTheWingsAlone)
{
    for (const float bank : {1.0f, 359.0f})
    {
        SCOPED_TRACE(bank);
        TLUnit& plane = aircraft("Level" + std::to_string(static_cast<int>(bank)), Ogre::Vector3(0.0f, 700.0f, 0.0f),
                                 attitude(0.0f, bank));
        auto* block = new AICommandBlockAND();
        block->addCommand(new AICFlyStraight(Ogre::Vector3(1000.0f, 700.0f, 0.0f), AICFlyStraight::WORLD_POINT))
            .addCommand(new AICRollTo());
        AICommandsQueue& queue = run(plane, block, 0);
        float farthest = 0.0f;
        for (int i = 0; i < 2000 && queue.getSize() > 0; ++i)
        {
            queue.update();
            const float wings = degrees(bankOf(plane));
            // Takes the distance from level on either side: 359 counts as 1. A roll the long way
            // round would pass 180 and show up here even if it ended level.
            farthest = std::max(farthest, std::min(wings, 360.0f - wings));
        }
        EXPECT_EQ(0u, queue.getSize());
        EXPECT_LE(farthest, 1.01f);
    }
}
