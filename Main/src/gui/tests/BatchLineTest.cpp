/*
 * Checks the two vertices a plain line builds and how a change of its end points reaches a batch's
 * vertex buffer. Texture and colour are read from the line after rebuild(), while the in-place
 * update is read back from the buffer itself.
 */
#include "BatchLine.h"

#include "LineTestSupport.h"

#include <OgreExt/ColourPacking.h>

using BatchLineTest = LineSetTest;

TEST_F(BatchLineTest, textureRunsAHundredthOfTheLengthTimesTheScale)
{
    struct Case { Ogre::Vector3 start; Ogre::Vector3 end; float scale; float v; };
    // The third case has length 5, so v = 5 * 100 * 0.01 = 5. The last has coinciding ends, which
    // must give v = 0 whatever the scale.
    const Case cases[] = {
        {{0, 0, 0}, {100, 0, 0}, 1, 1},
        {{0, 0, 0}, {100, 0, 0}, 5, 5},
        {{0, 0, 0}, {3, 4, 0}, 100, 5},
        {{7, 7, 7}, {7, 7, 7}, 10, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.v);
        BatchLine line(c.start, c.end, c.scale, Ogre::ColourValue::Green);
        line.rebuild();
        const std::uint32_t green = OgreExt::ColourPacking::pack(Ogre::ColourValue::Green);
        expectSame({{c.start, green, 0, 0}, {c.end, green, 0, c.v}}, line.getVertices());
    }
}

// setColour() leaves the built vertices alone, so the old packed colour stays until rebuild() runs
// again.
TEST_F(BatchLineTest, aNewColourShowsAtTheNextRebuild)
{
    BatchLine line(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, 1, Ogre::ColourValue::Green);
    line.rebuild();
    line.setColour(Ogre::ColourValue::Red);
    EXPECT_EQ(OgreExt::ColourPacking::pack(Ogre::ColourValue::Green), line.getVertices()[0].colour);
    line.rebuild();
    EXPECT_EQ(OgreExt::ColourPacking::pack(Ogre::ColourValue::Red), line.getVertices()[0].colour);
}

TEST_F(BatchLineTest, newEndPointsAreWrittenInPlaceWithoutARefill)
{
    LineBatch* batch = attached(new LineBatch("b", buffer, ""));
    BatchLine first(Ogre::Vector3::ZERO, Ogre::Vector3(10, 0, 0), 1, Ogre::ColourValue::White);
    BatchLine second(Ogre::Vector3::ZERO, Ogre::Vector3(0, 0, 10), 1, Ogre::ColourValue::White);
    batch->addLine(&first, false);
    batch->addLine(&second, false);
    // Two lines of two vertices each fill the first four places of the buffer.
    ASSERT_EQ(4u, batch->fillBuffer(0));
    // Spoil the whole range: a refill would write both lines again.
    const std::vector<LineVertex> spoilt(4, LineVertex{Ogre::Vector3(-1, -1, -1), 0, -1, -1});
    buffer->writeData(0, 4 * LineBatch::VERTEX_SIZE, spoilt.data());

    first.setEndPoints(Ogre::Vector3(1, 2, 3), Ogre::Vector3(4, 5, 6));
    const std::vector<LineVertex> written = read(0, 4);
    std::size_t rewritten = 0;
    std::size_t untouched = 0;
    // The lines start at vertices 0 and 2. Which line comes first is not assumed, so the test
    // counts one rewritten and one still spoilt pair.
    for (std::size_t at : {std::size_t(0), std::size_t(2)})
    {
        if (written[at].position == Ogre::Vector3(1, 2, 3) && written[at + 1].position == Ogre::Vector3(4, 5, 6))
            ++rewritten;
        if (written[at].position == Ogre::Vector3(-1, -1, -1))
            ++untouched;
    }
    EXPECT_EQ(1u, rewritten);
    EXPECT_EQ(1u, untouched);
    // Deleted while both lines, which are locals of this test, still exist.
    delete batch;
}
