// Flight data that give an aircraft no rate to turn by: the turning
// commands must neither divide by it nor leave an attitude that is no
// number.

#include "AICFlatRotate.h"
#include "AICMoveTo.h"
#include "AICMoveToOrientation.h"
#include "AITestKinds.h"
#include "SteeringTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
class AICommandsWithoutTurnRateTest : public SteeringFixture
{
};

const Ogre::Vector3 STILL_START(0.0f, 400.0f, 0.0f);
// On the right and behind: every command would have to turn.
const Ogre::Vector3 STILL_TARGET(-2000.0f, 400.0f, 1500.0f);

bool isFinite(const Ogre::Quaternion& q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}
}

TEST_F(AICommandsWithoutTurnRateTest, eachTurningCommandFliesOnStraightOrStepsAside)
{
    struct Case
    {
        const char* name;
        std::function<AICommand*()> make;
        // What the queue holds after one update, the command and a follower
        // queued behind it counted.
        std::size_t queued;
    };
    const Case cases[] = {
        // Skipped at its start: no circle to fly.
        {"a level turn", [] { return new AICFlatRotate(STILL_TARGET, 1); }, 1},
        // Plans nothing and is done.
        {"a turn to a heading",
         [] { return new AICMoveToOrientation(STILL_TARGET, Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y)); },
         1},
        // Keeps steering, straight on.
        {"the autopilot", [] { return new AICMoveTo(STILL_TARGET, false); }, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = steerable(c.name, STILL_START);
        // Neither yaw nor pitch gives a flat turn anything to turn by.
        plane.PlaneData->staticValues.cmBase = Ogre::Vector3(10.0f, 0.0f, 0.0f);
        plane.PlaneData->updateHandling();
        ASSERT_EQ(0.0f, yawRateOf(plane));
        AICommandsQueue& queue = commands(plane);
        queue.addCommand(c.make());
        queue.addCommand(new RecordingCommand("after", 0));
        queue.update();
        EXPECT_EQ(c.queued, queue.getSize());
        for (int step = 0; step < 20; ++step)
            queue.update();
        const Ogre::Quaternion attitude = node(plane).getOrientation();
        ASSERT_TRUE(isFinite(attitude));
        EXPECT_NEAR(0.0f, headingOf(plane), 1e-5f);
        const Ogre::Vector3 at = node(plane).getPosition();
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << at;
        EXPECT_NEAR(STILL_START.z, at.z, 1e-3f);
    }
}
