/*
 * Flies AICFlatRotateToPoint one update at a time towards a point on the right and one on the
 * left. The aircraft must be at the point's height from the first step, turn towards the point's
 * side in each step that leaves the command running, and drop the command once its level heading
 * is close enough.
 */
#include "AICFlatRotateToPoint.h"
#include "SteeringTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class AICFlatRotateToPointTest : public SteeringFixture
{
protected:
    // Degrees between the level heading and the level direction to `point`.
    static float offHeading(TLUnit& plane, const Ogre::Vector3& point)
    {
        const AIFlightGeometry::Vectors& v =
            AIFlightGeometry::compute(node(plane), AIFlightGeometry::LEVEL_FORWARD | AIFlightGeometry::LEVEL_TO_POINT,
                                      point);
        return degrees(v.levelToPoint.angleBetween(v.levelForward).valueRadians());
    }
};
}

TEST_F(AICFlatRotateToPointTest, turnsAtTheHeightOfThePointUntilItIsWithinHalfADegree)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 target;
        float turnSign;
    };
    for (const Case& c : {Case{"right", Ogre::Vector3(300.0f, 400.0f, 2000.0f), 1.0f},
                          Case{"left", Ogre::Vector3(-800.0f, 40.0f, -900.0f), -1.0f}})
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3(0.0f, 100.0f, 0.0f));
        AICommandsQueue& queue = run(plane, new AICFlatRotateToPoint(c.target, 1), 0);
        float before = offHeading(plane, c.target);
        int steps = 0;
        for (; steps < 1000 && queue.getSize() == 1; ++steps)
        {
            before = offHeading(plane, c.target);
            const float heading = headingOf(plane);
            queue.update();
            EXPECT_FLOAT_EQ(c.target.y, node(plane).getPosition().y);
            if (queue.getSize() == 1)
            {
                // The angle is judged before the step turns: a step that leaves the command
                // running began at least half a degree off, and the one that ends it began closer
                // than that.
                EXPECT_GE(before, 0.5f);
                EXPECT_GT((headingOf(plane) - heading) * c.turnSign, 0.0f);
            }
        }
        EXPECT_EQ(0u, queue.getSize());
        EXPECT_LT(before, 0.5f);
        EXPECT_GT(steps, 10);
    }
}
