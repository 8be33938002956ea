/*
 * Checks WidePolyline by its vertices: how many each segment adds, how the texture runs along it,
 * and whether a line whose points are replaced ends up like a fresh one. One test goes through a
 * LineBatch to see a change of points arrive there.
 */
#include "WidePolyline.h"

#include "LineTestSupport.h"

using WidePolylineTest = LineSetTest;

TEST_F(WidePolylineTest, eachSegmentIsAQuadOfItsOwn)
{
    struct Case { std::vector<Ogre::Vector3> points; std::size_t vertices; };
    // n points make n - 1 segments of six vertices, so three points give 12; no point or a single
    // one makes no segment.
    const Case cases[] = {
        {{}, 0},
        {{{0, 0, 0}}, 0},
        {{{0, 0, 0}, {10, 0, 0}}, 6},
        {{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.points.size());
        WidePolyline line(2, 1, c.points, Ogre::Vector3::UNIT_Y);
        line.rebuild();
        EXPECT_EQ(c.vertices, line.getVertices().size());
    }
}

TEST_F(WidePolylineTest, textureRestartsAtEverySegmentsStart)
{
    // The segments are 100 and 50 long at scale 10, so v ends at 100 × 10 × 0.01 = 10 and 50 × 10
    // × 0.01 = 5.
    WidePolyline line(2, 10, {{0, 0, 0}, {100, 0, 0}, {100, 0, 50}}, Ogre::Vector3::UNIT_Y);
    line.setColour(Ogre::ColourValue::Red);
    line.rebuild();
    const LineVertexRange vertices = line.getVertices();
    ASSERT_EQ(12u, vertices.size());
    // Per segment: end (v = length × scale × 0.01) first, then the start at v 0.
    const float v[2] = {10, 5};
    for (int segment = 0; segment < 2; ++segment)
    {
        SCOPED_TRACE(segment);
        const LineVertex* quad = &vertices[std::size_t(segment) * 6];
        EXPECT_FLOAT_EQ(v[segment], quad[0].v);
        EXPECT_FLOAT_EQ(v[segment], quad[1].v);
        EXPECT_EQ(0, quad[2].v);
        EXPECT_EQ(0, quad[4].v);
    }
}

TEST_F(WidePolylineTest, newPointsRefillTheBatchSinceTheCountChanges)
{
    LineBatch* batch = attached(new LineBatch("b", buffer, ""));
    WidePolyline line(2, 1, {{0, 0, 0}, {10, 0, 0}}, Ogre::Vector3::UNIT_Y);
    batch->addLine(&line, true);
    EXPECT_EQ(6u, batch->getVertexCount());
    // Four points make three segments, 3 × 6 = 18 vertices. The test calls no rebuild(), so the
    // batch has to pick up the new count by itself.
    line.setPoints({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}});
    EXPECT_EQ(18u, batch->getVertexCount());
    expectSame(line.getVertices(), read(0, 18));
    delete batch;
}

// Short lines keep their vertices in the line and long ones elsewhere: a line
// that grows and shrinks across that border must hold exactly the vertices of a
// new line over the same points.
TEST_F(WidePolylineTest, reusedLineMatchesANewOneAsItGrowsAndShrinks)
{
    const std::vector<std::vector<Ogre::Vector3>> steps = {
        {{0, 0, 0}, {10, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}},
        {{5, 0, 5}, {6, 0, 9}},
        {{1, 0, 1}},
        {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}},
        {{3, 0, 0}, {3, 0, 7}},
    };
    WidePolyline reused(2, 1, {}, Ogre::Vector3::UNIT_Y);
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Only fresh gets a rebuild() call; reused must be up to date after setPoints() alone.
        reused.setPoints(steps[i]);
        WidePolyline fresh(2, 1, steps[i], Ogre::Vector3::UNIT_Y);
        fresh.rebuild();
        expectSame(std::vector<LineVertex>(fresh.getVertices().begin(), fresh.getVertices().end()),
                   reused.getVertices());
    }
}
