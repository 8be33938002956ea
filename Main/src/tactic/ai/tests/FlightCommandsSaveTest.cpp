/*
 * Checks that flight commands can be saved in the middle of their work and go on from there. A
 * first aircraft flies some steps and its queue is saved; a second one, given the same pose and
 * motion, loads the queue, and both are then stepped side by side and compared. A separate test
 * loads a pitch command from an incomplete node.
 */
#include "AICAdjustHeight.h"
#include "AICDiveClimb.h"
#include "AICFlyPitchTo.h"
#include "AICFlyRollTo.h"
#include "AICFlyStraightCorrecting.h"
#include "AICJustFlyDistance.h"
#include "AICSpeedChange.h"
#include "AICStallFall.h"
#include "FlightCommandTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
class FlightCommandsSaveTest : public FlightCommandFixture
{
protected:
    // Compares the results of flying, not the commands' fields: position within 0.001 units,
    // orientation within 0.0001 radians and speed within 0.001.
    void expectSamePose(TLUnit& a, TLUnit& b)
    {
        EXPECT_LT(node(a).getPosition().distance(node(b).getPosition()), 1e-3f);
        EXPECT_TRUE(node(a).getOrientation().equals(node(b).getOrientation(), Ogre::Radian(1e-4f)));
        EXPECT_NEAR(a.getPlaneData()->getLinSpeed(), b.getPlaneData()->getLinSpeed(), 1e-3f);
    }
};
}

TEST_F(FlightCommandsSaveTest, everyKindResumesMidCommandFromItsSavedForm)
{
    TLUnit& target = aircraft("Target", Ogre::Vector3(800.0f, 1000.0f, 200.0f), attitude(0.0f, 0.0f, 30.0f));
    struct Case
    {
        const char* name;
        // A function rather than a finished command, so that each command is created only when its
        // case runs.
        std::function<AICommand*()> make;
        // Every case flies at 100 except the stall, which starts at the minimum speed of 50.
        float speed;
    };
    const Case cases[] = {
        {"AICJustFly", [] { return new AICJustFly(); }, 100.0f},
        {"AICJustFlyDistance", [] { return new AICJustFlyDistance(1000.0f); }, 100.0f},
        {"AICRollTo", [] { return new AICRollTo(120.0f, 3); }, 100.0f},
        {"AICPitchTo", [] { return new AICPitchTo(60.0f, AICPitchTo::RELATIVE_TO_PITCH); }, 100.0f},
        {"AICFlyPitchTo", [] { return new AICFlyPitchTo(-40.0f, AICPitchTo::ABSOLUTE); }, 100.0f},
        {"AICFlyRollTo", [] { return new AICFlyRollTo(-90.0f, 2); }, 100.0f},
        {"AICDiveClimb", [] { return new AICDiveClimb(-500.0f, AICDiveClimb::RELATIVE_TO_START); }, 100.0f},
        {"AICAdjustHeight", [] { return new AICAdjustHeight(1100.0f, 0.5f); }, 100.0f},
        {"AICFlyStraight",
         [] { return new AICFlyStraight(Ogre::Vector3(1000.0f, 0.0f, 300.0f), AICFlyStraight::RELATIVE_TO_HEADING); },
         100.0f},
        {"AICFlyStraightCorrecting",
         [&target] {
             return new AICFlyStraightCorrecting(Ogre::Vector3(0.0f, 0.0f, 100.0f), &target,
                                                 AICFlyStraight::WORLD_POINT, 2.0f);
         },
         100.0f},
        {"AICSpeedChange", [] { return new AICSpeedChange(150.0f, 10.0f, 0.0f, AICSpeedChange::WITHIN_SECONDS); },
         100.0f},
        {"AICStallFall", [] { return new AICStallFall(); }, MIN_SPEED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Pitched, banked and turned at once, so a command that loses its starting attitude on
        // loading is likely to show it in the pose.
        const Ogre::Quaternion start = attitude(10.0f, 20.0f, 60.0f);
        TLUnit& original = aircraft(std::string(c.name) + "A", Ogre::Vector3(0.0f, 1000.0f, 0.0f), start, c.speed);
        // Five steps of 0.02 make 0.1 of flight, about 10 units at speed 100, so the 1000 unit
        // distance, for one, is far from done. The check below requires that the command is still
        // queued, since a finished one would leave nothing to resume.
        AICommandsQueue& running = run(original, c.make(), 5);
        ASSERT_EQ(1u, running.getSize());
        EXPECT_EQ(c.name, running.getFront()->getName());
        const ObjectAttributeRef saved = makeObjectAttribute("Queue");
        ASSERT_TRUE(running.saveAll(saved));

        // The copy starts where the original is now, not at the original's start; what happened
        // before the save can reach it only through the saved queue.
        TLUnit& copy = aircraft(std::string(c.name) + "B", node(original).getPosition(),
                                node(original).getOrientation(), original.getPlaneData()->getLinSpeed());
        // aircraft() takes over just pose and speed, so the rest of the motion state is copied by
        // hand.
        copy.getPlaneData()->rigidBody = original.getPlaneData()->rigidBody;
        AICommandsQueue& loaded = commands(copy);
        ASSERT_TRUE(loaded.loadAll(saved));
        ASSERT_TRUE(loaded.postLoad());
        ASSERT_EQ(1u, loaded.getSize());
        EXPECT_EQ(c.name, loaded.getFront()->getName());
        // Comparing after every step shows the first step at which the two part.
        for (int i = 0; i < 3; ++i)
        {
            running.update();
            loaded.update();
            expectSamePose(original, copy);
        }
    }
}

// The node holds just a target angle of 20 degrees, inside the nested AICPitchTo object where this
// command keeps its pitch part.
TEST_F(FlightCommandsSaveTest, aFlyingPitchWithoutItsAxisTakesANewOneAtItsStart)
{
    const ObjectAttributeRef saved = makeObjectAttribute("AICFlyPitchTo");
    const ObjectAttributeRef pitch = saved->getChildOrCreate("AICPitchTo", ATTR_OBJECT);
    static_cast<FloatAttribute*>(pitch->getChildOrCreate("PitchAngleTarget", ATTR_FLOAT).get())->setValue(20.0);
    auto* command = dynamic_cast<AICFlyPitchTo*>(kinds.createCommand("AICFlyPitchTo"));
    ASSERT_NE(nullptr, command);
    ASSERT_TRUE(command->load(saved));
    // After loading, a zero vector stands for the missing axis; it is replaced only when the
    // command first runs.
    EXPECT_EQ(Ogre::Vector3::ZERO, command->getPitchAxis());
    TLUnit& plane = aircraft("Zero", Ogre::Vector3::ZERO);
    run(plane, command);
    // The aircraft has the identity orientation, so its pitch axis is the world's Z, the same axis
    // attitude() pitches about.
    EXPECT_LT(Ogre::Vector3::UNIT_Z.distance(command->getPitchAxis()), 1e-4f);
}
