// The weapon-range circle: how many segments, where its vertices lie, and
// that only a real change of radius or colour makes it again.

#include "AreaTestScene.h"

#include "OgreExt/ColourPacking.h"
#include "TLMinimapRangeCircle.h"

#include <gtest/gtest.h>

#include <cmath>

class TLMinimapRangeCircleTest : public ::testing::Test, public AreaTestScene
{
};

TEST_F(TLMinimapRangeCircleTest, segmentsGrowWithTheRadiusAndTheStripClosesHighAboveTheShip)
{
    struct Case
    {
        float radius;
        int segments;
    };
    // The counts fit 8 plus one segment for each full 12.5 of radius: 12.4 still gives 8, 12.5
    // gives 9, and 1000 gives 80 + 8 = 88.
    const Case cases[] = {{0.0f, 8}, {12.4f, 8}, {12.5f, 9}, {1000.0f, 88}, {4500.0f, 368}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        EXPECT_EQ(c.segments, TLMinimapRangeCircle::segmentsFor(c.radius));
        TLMinimapRangeCircle circle(c.radius, Ogre::ColourValue::Red);
        circle.refresh();
        const std::vector<TLAreaColourVertex> strip = circle.readUploaded();
        // One vertex more than segments, because the strip repeats its first point to close. The
        // assertion ends the test on a mismatch, before front and back are read from a strip that
        // might be empty.
        ASSERT_EQ(std::size_t(c.segments + 1), strip.size());
        EXPECT_EQ(Ogre::RenderOperation::OT_LINE_STRIP, circle.renderOperation().operationType);
        EXPECT_EQ(c.radius, strip.front().x);
        EXPECT_EQ(0.0f, strip.front().z);
        // Exactly equal, not just near: the sine of a full turn computed in floats is not quite 0
        // and would leave a tiny gap.
        EXPECT_EQ(strip.front().x, strip.back().x);
        EXPECT_EQ(strip.front().z, strip.back().z);
        for (const TLAreaColourVertex& vertex : strip)
        {
            EXPECT_EQ(TLMinimapRangeCircle::HEIGHT, vertex.y);
            EXPECT_NEAR(c.radius, std::hypot(vertex.x, vertex.z), 0.01f);
            EXPECT_EQ(OgreExt::ColourPacking::pack(Ogre::ColourValue::Red), vertex.colour);
        }
    }
    // A radius of 1000 has 88 segments, so vertex 22 is the quarter turn.
    TLMinimapRangeCircle circle(1000.0f, Ogre::ColourValue::Red);
    circle.refresh();
    // A quarter of the way round lies on +z.
    EXPECT_NEAR(1000.0f, circle.readUploaded()[22].z, 0.01f);
    EXPECT_EQ(82, circle.getRenderQueueGroup());
    EXPECT_TRUE(circle.isVisible());
    // The box reaches a million units, far beyond the circle's radius of 1000, so it is not fitted
    // to the vertices.
    EXPECT_EQ(1000000.0f, circle.getBoundingBox().getMaximum().y);
    EXPECT_EQ(-1000000.0f, circle.getBoundingBox().getMinimum().x);
}

TEST_F(TLMinimapRangeCircleTest, onlyADifferentRadiusOrColourMakesTheCircleAgain)
{
    const Ogre::ColourValue cyan(0.0f, 1.0f, 1.0f);
    TLMinimapRangeCircle circle(1000.0f, Ogre::ColourValue::Green);
    // Construction alone makes no vertices; the first refresh does, and counts as the first
    // rebuild.
    EXPECT_TRUE(circle.needsRebuild());
    circle.refresh();
    EXPECT_EQ(1, circle.getRebuilds());
    struct Step
    {
        const char* what;
        float radius;
        Ogre::ColourValue colour;
        int rebuilds;
        std::size_t drawn;
    };
    // The steps run on one circle, so their order matters and the rebuild counts add up. Drawn
    // vertices are segments plus one: 500 gives 40 + 8 + 1 = 49 and 2000 gives 160 + 8 + 1 = 169.
    const Step steps[] = {
        {"the same colour", 1000.0f, Ogre::ColourValue::Green, 1, 89},
        {"the same radius", 1000.0f, Ogre::ColourValue::Green, 1, 89},
        {"another colour", 1000.0f, cyan, 2, 89},
        {"a smaller radius", 500.0f, cyan, 3, 49},
        {"a larger radius grows the buffer", 2000.0f, cyan, 4, 169},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Both setters run before the one refresh, even when a value stays the same, so repeating
        // a value must not cause a rebuild.
        circle.setColour(step.colour);
        circle.setRadius(step.radius);
        circle.refresh();
        EXPECT_EQ(step.rebuilds, circle.getRebuilds());
        EXPECT_EQ(step.drawn, circle.getDrawnCount());
        EXPECT_EQ(OgreExt::ColourPacking::pack(step.colour), circle.readUploaded().back().colour);
        EXPECT_EQ(step.radius, circle.readUploaded().front().x);
    }
}
