/*
 * Checks the commands that turn an aircraft's nose to a given pitch, on the spot or while flying
 * on. One test sends the start event by hand and reads the target, axis and sense the command
 * settled on; the other lets the queue drive it to its end. In both the command is first added to
 * the aircraft's queue, through which it gets at the aircraft.
 */
#include "AICFlyPitchTo.h"
#include "AICPitchTo.h"
#include "FlightCommandTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class AICPitchToTest : public FlightCommandFixture
{
};
}

TEST_F(AICPitchToTest, theStartChoosesTargetAxisAndSense)
{
    struct Case
    {
        const char* name;
        Ogre::Quaternion orientation;
        float target;
        int type;
        int answer;
        float aimedAt;
        Ogre::Vector3 axis;
        float direction;
    };
    const Ogre::Quaternion inverted(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_X);
    // Targets are brought into 0 to 360, so −20 becomes 340 and is reached by turning down 20.
    // With the nose straight up, nose and vertical are parallel and their cross product gives no
    // axis. The aircraft's up vector is then (−1, 0, 0), and (−1, 0, 0) × (0, 1, 0) = (0, 0, −1),
    // the axis expected.
    const Case cases[] = {
        {"at its pitch is skipped", attitude(10.0f, 0.0f), 11.0f, AICPitchTo::ABSOLUTE, AICommand::ANSWER_SKIP, 11.0f,
         Ogre::Vector3::ZERO, 1.0f},
        {"relative adds the pitch", attitude(10.0f, 0.0f), 30.0f, AICPitchTo::RELATIVE_TO_PITCH,
         AICommand::ANSWER_CONTINUE, 40.0f, Ogre::Vector3::UNIT_Z, 1.0f},
        {"down is the short way", attitude(0.0f, 0.0f, 90.0f), -20.0f, AICPitchTo::ABSOLUTE,
         AICommand::ANSWER_CONTINUE, 340.0f, Ogre::Vector3::UNIT_X, -1.0f},
        {"inverted turns the axis", inverted, 150.0f, AICPitchTo::ABSOLUTE, AICommand::ANSWER_CONTINUE, 150.0f,
         Ogre::Vector3::NEGATIVE_UNIT_Z, -1.0f},
        {"vertical nose takes up x vertical", attitude(90.0f, 0.0f), 0.0f, AICPitchTo::ABSOLUTE,
         AICommand::ANSWER_CONTINUE, 0.0f, Ogre::Vector3::NEGATIVE_UNIT_Z, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3::ZERO, c.orientation);
        auto* command = new AICPitchTo(c.target, c.type);
        commands(plane).addCommand(command);
        EXPECT_EQ(c.answer, command->onEvent(AICommand::EVENT_STARTED));
        EXPECT_FLOAT_EQ(c.aimedAt, command->getPitchAngleTarget());
        EXPECT_LT(c.axis.distance(command->getPitchAxis()), 1e-4f);
        EXPECT_EQ(c.direction, command->getRotationDir());
    }
}

TEST_F(AICPitchToTest, pitchesToTheTargetAndTheFlyingOneMovesOn)
{
    struct Case
    {
        const char* name;
        bool flies;
        float target;
    };
    const Case cases[] = {{"on the spot up", false, 45.0f},
                          {"flying down", true, -30.0f},
                          {"flying past vertical", true, 120.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3::ZERO);
        AICommand* command = c.flies ? static_cast<AICommand*>(new AICFlyPitchTo(c.target, AICPitchTo::ABSOLUTE))
                                     : new AICPitchTo(c.target, AICPitchTo::ABSOLUTE);
        AICommandsQueue& queue = run(plane, command, 0);
        int updates = 0;
        while (queue.getSize() != 0 && updates < 1000)
        {
            queue.update();
            ++updates;
        }
        // The measured pitch runs from 0 to 360, so a target of −30 has to be looked for at 330.
        const float target = c.target < 0.0f ? c.target + 360.0f : c.target;
        EXPECT_NEAR(target, degrees(pitchOf(plane)), degrees(2.0f * DT * PITCH_RATE));
        // The aircraft starts level, so the angle to turn is the size of the target, and dividing
        // it by the angle of one step gives the updates needed.
        EXPECT_NEAR(Ogre::Degree(std::fabs(c.target)).valueRadians() / (DT * PITCH_RATE), updates, 2.0);
        EXPECT_EQ(c.flies, node(plane).getPosition().squaredLength() > 1.0f);
    }
}
