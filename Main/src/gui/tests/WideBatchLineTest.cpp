/*
 * Builds single bands from a start, an end and a normal and checks the six vertices that rebuild()
 * makes. One test pins the exact order, colour and texture coordinates; the other tries three
 * pairs of direction and normal and checks only which way the band spreads.
 */
#include "WideBatchLine.h"

#include "LineTestSupport.h"

#include <OgreExt/ColourPacking.h>

using WideBatchLineTest = LineSetTest;

TEST_F(WideBatchLineTest, aBandIsTwoTrianglesHalfItsWidthToEachSide)
{
    WideBatchLine line(2, 3, Ogre::Vector3::ZERO, Ogre::Vector3(10, 0, 0), Ogre::Vector3::UNIT_Y);
    line.rebuild();
    const std::uint32_t white = OgreExt::ColourPacking::pack(Ogre::ColourValue::White);
    // End first; v runs from the scale at the start to 0 at the end.
    expectSame({{{10, 0, 1}, white, 0, 0},
                {{10, 0, -1}, white, 1, 0},
                {{0, 0, 1}, white, 0, 3},
                {{10, 0, -1}, white, 1, 0},
                {{0, 0, -1}, white, 1, 3},
                {{0, 0, 1}, white, 0, 3}},
               line.getVertices());
}

TEST_F(WideBatchLineTest, theBandFacesItsNormal)
{
    struct Case { Ogre::Vector3 end; Ogre::Vector3 normal; Ogre::Vector3 side; };
    const Case cases[] = {
        {{10, 0, 0}, Ogre::Vector3::UNIT_Y, {0, 0, 2}},
        {{0, 0, 10}, Ogre::Vector3::UNIT_Y, {2, 0, 0}},
        {{10, 0, 0}, Ogre::Vector3::UNIT_Z, {0, 2, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.side);
        WideBatchLine line(4, 1, Ogre::Vector3::ZERO, c.end, c.normal);
        line.rebuild();
        const LineVertexRange vertices = line.getVertices();
        ASSERT_EQ(6u, vertices.size());
        // Across the band from the first to the second vertex: twice the half width.
        const Ogre::Vector3 across = vertices[1].position - vertices[0].position;
        // With width 4 the two vertices lie 4 apart and side has length 2, so a band along side
        // gives 4 × 2 = 8. The absolute value lets either edge come first.
        EXPECT_TRUE(across.absDotProduct(c.side) > 7.99f) << across;
        EXPECT_NEAR(0, across.dotProduct(c.normal), 1e-5);
    }
}
