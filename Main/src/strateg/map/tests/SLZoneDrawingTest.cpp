#include "SLZoneDrawing.h"

#include <OgreStringConverter.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A right triangle with its right angle at (0, 0) and legs of 10, closed.
std::vector<Ogre::Vector3> triangle()
{
    return {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {0, 0, 0}};
}
}

TEST(SLZoneDrawing, boundsAndCentreLeaveOutTheClosingPoint)
{
    SLZoneDrawing drawing(4);
    drawing.setOutline(triangle());
    EXPECT_EQ(4, drawing.getZoneId());
    EXPECT_EQ(Ogre::Vector3(0, 0, 0), drawing.getMinCorner());
    EXPECT_EQ(Ogre::Vector3(10, 0, 10), drawing.getMaxCorner());
    EXPECT_TRUE(drawing.getCentre().positionEquals(Ogre::Vector3(10.0f / 3, 0, 10.0f / 3), 1e-5f));
}

TEST(SLZoneDrawing, theCrossingTestDecidesWhatTheBoundsLetThrough)
{
    SLZoneDrawing drawing(0);
    drawing.setOutline(triangle());
    struct Case
    {
        Ogre::Vector3 point;
        bool inBounds;
        bool inside;
    };
    const Case cases[] = {
        {{2, 0, 2}, true, true},
        {{8, 0, 8}, true, false},      // in the box, beyond the hypotenuse
        {{10, 0, 10}, true, false},    // the box's far corner
        {{0, 0, 5}, true, true},       // on the left edge
        {{11, 0, 1}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Ogre::StringConverter::toString(c.point));
        EXPECT_EQ(c.inBounds, drawing.isInBounds(c.point));
        EXPECT_EQ(c.inside, drawing.contains(c.point));
    }
    SLZoneDrawing empty(1);
    empty.setOutline({{1, 0, 1}});
    EXPECT_FALSE(empty.contains(Ogre::Vector3(1, 0, 1)));
}
