/*
 * Checks that a batch copies the vertices of its lines into a shared buffer, keeps a bounding box
 * around them and stays correct while lines are added, changed, removed or destroyed. fillBuffer
 * takes the index of the first vertex to write and returns the index after the last one, so
 * several batches can fill the buffer in turn. The tests typically add lines, fill, read the
 * buffer back and compare it with what the lines hold at that moment. Lines and batches refer to
 * each other without owning each other, so both orders of destruction are covered.
 */
#include "LineBatch.h"

#include "BatchLine.h"
#include "LineTestSupport.h"
#include "TableTestSupport.h"
#include "WidePolyline.h"

#include <OgreExt/NodeBounds.h>
#include <OgreMaterial.h>
#include <OgrePass.h>
#include <OgreTechnique.h>

#include <functional>
#include <memory>
#include <optional>

namespace
{
class LineBatchTest : public LineSetTest
{
protected:
    // `count` thin lines along x at heights 0, 1, …; each two vertices.
    static std::vector<std::unique_ptr<BatchLine>> thinLines(std::size_t count, float z = 0)
    {
        // Each line has its own allocation, so the pointers given to a batch stay valid when the
        // vector grows or is moved.
        std::vector<std::unique_ptr<BatchLine>> lines;
        for (std::size_t i = 0; i < count; ++i)
            lines.push_back(std::make_unique<BatchLine>(Ogre::Vector3(0, float(i), z), Ogre::Vector3(1, float(i), z),
                                                        1, Ogre::ColourValue::White));
        return lines;
    }
    static void addAll(LineBatch& batch, const std::vector<std::unique_ptr<BatchLine>>& lines)
    {
        for (const auto& line : lines)
            batch.addLine(line.get(), false);
    }
    // What the batch wrote: its lines' vertices in its map order.
    static std::vector<LineVertex> expectedVertices(const std::vector<std::unique_ptr<BatchLine>>& lines)
    {
        std::vector<const LineShape*> ordered;
        for (const auto& line : lines)
            ordered.push_back(line.get());
        return expectedVertices(ordered);
    }
    static std::vector<LineVertex> expectedVertices(std::vector<const LineShape*> ordered)
    {
        // The order follows the addresses of the lines, which differ from run to run, so it has to
        // be worked out here. std::less is used because a plain < promises no order between
        // pointers to separate objects.
        std::sort(ordered.begin(), ordered.end(), std::less<const LineShape*>());
        std::vector<LineVertex> vertices;
        for (const LineShape* line : ordered)
            vertices.insert(vertices.end(), line->getVertices().begin(), line->getVertices().end());
        return vertices;
    }
};
}

TEST_F(LineBatchTest, batchesFilledOneAfterAnotherShareTheBuffer)
{
    std::unique_ptr<LineBatch> first(attached(new LineBatch("first", buffer, "")));
    std::unique_ptr<LineBatch> second(attached(new LineBatch("second", buffer, "")));
    // The two sets differ only in z, 0 against 7, so vertices of one batch turning up in the
    // other's range would be noticed.
    const auto firstLines = thinLines(5, 0);
    const auto secondLines = thinLines(5, 7);
    addAll(*first, firstLines);
    addAll(*second, secondLines);

    // Five lines of two vertices take 0 to 9, so the first fill returns 10. The second starts
    // there and returns 20, the end in the buffer and not its own count of 10.
    EXPECT_EQ(10u, first->fillBuffer(0));
    EXPECT_EQ(20u, second->fillBuffer(10));
    EXPECT_EQ(10u, second->getVertexStart());
    EXPECT_EQ(10u, second->getVertexCount());
    expectSame(expectedVertices(firstLines), read(0, 10));
    expectSame(expectedVertices(secondLines), read(10, 10));
}

TEST_F(LineBatchTest, aLineAddedTwiceHasOneEntry)
{
    std::unique_ptr<LineBatch> batch(attached(new LineBatch("b", buffer, "")));
    BatchLine line(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, 1, Ogre::ColourValue::White);
    batch->addLine(&line, true);
    // The second call must not count the vertices again, or the batch would report 4 instead of 2.
    batch->addLine(&line, true);
    EXPECT_EQ(1u, batch->getLineCount());
    EXPECT_EQ(2u, batch->getVertexCount());
    EXPECT_EQ(batch.get(), line.getOwner());
}

TEST_F(LineBatchTest, removingTheOutermostLineShrinksTheBoxOfBatchAndNode)
{
    std::unique_ptr<LineBatch> batch(attached(new LineBatch("b", buffer, "")));
    // In x and z the inner line spans 0 to 10, the outer one -50 to 100 and 0 to 20, so the joint
    // box equals the outer line's. A merged box does not tell what each line added to it, so a
    // removal has to work it out again from the lines that are left.
    BatchLine inner(Ogre::Vector3(0, 0, 0), Ogre::Vector3(10, 0, 10), 1, Ogre::ColourValue::White);
    BatchLine outer(Ogre::Vector3(-50, 0, 0), Ogre::Vector3(100, 0, 20), 1, Ogre::ColourValue::White);
    batch->addLine(&inner, false);
    batch->addLine(&outer, true);
    EXPECT_EQ(Ogre::AxisAlignedBox(-50, 0, 0, 100, 0, 20), batch->getBoundingBox());
    // The scene node keeps a fixed box of its own, which has to follow the batch's on adding as
    // well as on removing.
    EXPECT_EQ(Ogre::AxisAlignedBox(-50, 0, 0, 100, 0, 20),
              OgreExt::NodeBounds::getFixedAABB(batch->getParentSceneNode()));

    batch->removeLine(&outer);
    EXPECT_EQ(Ogre::AxisAlignedBox(0, 0, 0, 10, 0, 10), batch->getBoundingBox());
    EXPECT_EQ(Ogre::AxisAlignedBox(0, 0, 0, 10, 0, 10),
              OgreExt::NodeBounds::getFixedAABB(batch->getParentSceneNode()));
    EXPECT_EQ(nullptr, outer.getOwner());
    EXPECT_EQ(2u, batch->getVertexCount());

    // The last line gone: nothing left to bound.
    batch->removeLine(&inner);
    EXPECT_TRUE(batch->getBoundingBox().isNull());
}

TEST_F(LineBatchTest, linesPastTheBuffersEndAreNeitherWrittenNorDrawn)
{
    RecordingLog log;
    std::unique_ptr<LineBatch> batch(attached(new LineBatch("b", buffer, "")));
    // 1999 lines leave room for one more line of two vertices, not for a band of six.
    const auto lines = thinLines(1999);
    addAll(*batch, lines);
    WidePolyline band(2, 1, {{0, 0, 0}, {5, 0, 0}}, Ogre::Vector3::UNIT_Y);
    // A single point makes no segment and so no vertices. Such a line adds nothing to the count
    // and must not be reported as refused, which the single log line below confirms.
    WidePolyline empty(2, 1, {{0, 0, 0}}, Ogre::Vector3::UNIT_Y);
    batch->addLine(&band, false);
    batch->addLine(&empty, false);
    // Read before the fill, to show that the refused band leaves the two free vertices at the end
    // untouched.
    const std::vector<LineVertex> before = read(3998, 2);

    const std::size_t next = batch->fillBuffer(0);
    EXPECT_EQ(3998u, next);
    EXPECT_EQ(3998u, batch->getVertexCount());
    expectSame(before, read(3998, 2));
    EXPECT_EQ(1u, log.lines.size());

    // The refusal is told once per batch; a line that fits still goes in.
    BatchLine last(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Z, 1, Ogre::ColourValue::White);
    batch->addLine(&last, false);
    // The new line takes exactly the two free vertices, 3998 and 3999. The band is still in the
    // batch and is refused again, this time without another log line.
    EXPECT_EQ(4000u, batch->fillBuffer(0));
    EXPECT_EQ(4000u, batch->getVertexCount());
    EXPECT_EQ(1u, log.lines.size());
}

TEST_F(LineBatchTest, linesOutliveTheirBatchAndBatchesOutliveTheirLines)
{
    std::unique_ptr<LineBatch> batch(attached(new LineBatch("b", buffer, "")));
    BatchLine kept(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, 1, Ogre::ColourValue::White);
    {
        // This line dies while it is still in the batch, so its destructor has to take it out;
        // otherwise the batch would keep a pointer to a dead object.
        BatchLine gone(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Z, 1, Ogre::ColourValue::White);
        batch->addLine(&kept, false);
        batch->addLine(&gone, true);
        EXPECT_EQ(4u, batch->getVertexCount());
    }
    EXPECT_EQ(1u, batch->getLineCount());
    EXPECT_EQ(2u, batch->getVertexCount());
    // Now the batch goes first. It has to clear the owner of the line that remains, or that line
    // would still point to a deleted batch when its own turn comes.
    batch.reset();
    EXPECT_EQ(nullptr, kept.getOwner());
}

TEST_F(LineBatchTest, anUnknownMaterialDrawsUnlitWhite)
{
    RecordingLog log;
    // An unknown name is no failure: the batch is constructed with the fallback material and logs
    // one line. No scene node is needed for this.
    LineBatch batch("b", buffer, "No/Such/Material");
    EXPECT_EQ("BaseWhiteNoLighting", batch.getMaterial()->getName());
    EXPECT_FALSE(batch.getMaterial()->getTechnique(0)->getPass(0)->getLightingEnabled());
    EXPECT_EQ(1u, log.lines.size());
}

TEST_F(LineBatchTest, aFillFollowsLinesWhoseVertexCountChangedInTheBatch)
{
    std::unique_ptr<LineBatch> batch(attached(new LineBatch("b", buffer, "")));
    BatchLine thin(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, 1, Ogre::ColourValue::White);
    WidePolyline route(2, 1, {{0, 0, 0}, {5, 0, 0}}, Ogre::Vector3::UNIT_Y);
    batch->addLine(&thin, false);
    batch->addLine(&route, false);
    // The two lines are separate local objects with no set order of addresses, so the order is
    // found at run time. It decides where each line lands and, when space runs out, which one is
    // left out.
    const std::vector<const LineShape*> ordered = std::less<const LineShape*>()(&thin, &route)
                                                      ? std::vector<const LineShape*>{&thin, &route}
                                                      : std::vector<const LineShape*>{&route, &thin};
    struct Case
    {
        std::size_t points;
        std::size_t start;
    };
    // Bands grow past the vertices a line keeps inside itself and shrink to
    // none; the last cases end exactly at, and one past, the buffer's end.
    const Case cases[] = {{3, 0}, {1, 0}, {6, 10}, {2, 7}, {4, 4000 - 20}, {4, 4000 - 19}};
    // Each segment of the band takes six vertices and the thin line two, so four points make 18 +
    // 2 = 20. From 3980 both end exactly at 4000. From 3981 only the line that comes first fits:
    // the thin one ends at 3983 and leaves 17 for the band, or the band ends at 3999 and leaves
    // one for the thin line.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.points << " points from " << c.start);
        std::vector<Ogre::Vector3> points;
        // With z as the square of x, every segment runs in a different direction, so misplaced
        // segments do not look alike.
        for (std::size_t i = 0; i < c.points; ++i)
            points.emplace_back(float(i), 0, float(i * i));
        // The line changes while it is in the batch and the test does not tell the batch, so the
        // fill must go by the line's present vertex count and not by the one it had when added.
        route.setPoints(points);

        const std::size_t next = batch->fillBuffer(c.start);
        // In map order, each line that still fits after the ones before it.
        std::vector<LineVertex> expected;
        // A line that does not fit is passed over without ending the loop, so a smaller one after
        // it can still go in.
        for (const LineShape* line : ordered)
            if (c.start + expected.size() + line->getVertexCount() <= LinesManager::BUFFER_VERTICES)
                expected.insert(expected.end(), line->getVertices().begin(), line->getVertices().end());
        EXPECT_EQ(c.start + expected.size(), next);
        EXPECT_EQ(expected.size(), batch->getVertexCount());
        expectSame(expected, read(c.start, expected.size()));
    }
    batch->removeLine(&route);
    EXPECT_EQ(2u, batch->fillBuffer(0));
    expectSame(thin.getVertices(), read(0, 2));
}

TEST_F(LineBatchTest, everyFillAndRewriteShowsWhatTheLinesHoldNow)
{
    std::unique_ptr<LineBatch> batch(attached(new LineBatch("b", buffer, "")));
    const auto lines = thinLines(3);
    addAll(*batch, lines);
    batch->fillBuffer(0);
    struct Step
    {
        const char* what;
        std::function<void()> change;
        // Refilled from here afterwards; none: the change writes on its own.
        std::optional<std::size_t> fillFrom;
    };
    // The steps build on each other. The second must write although no line changed, because the
    // place is new. The third rewrites the vertices where the last fill put them, at 10. The
    // fourth goes back to 0, where the first step's data still shows the old end points of
    // lines[1], so a fill skipped because nothing changed would be caught.
    const Step steps[] = {
        {"a line rebuilt in a new colour", [&] { lines[0]->setColour(Ogre::ColourValue::Red); lines[0]->rebuild(); },
         0},
        {"nothing changed, another start", [] {}, 10},
        {"end points moved in place", [&] { lines[1]->setEndPoints({5, 5, 5}, {6, 6, 6}); }, std::nullopt},
        {"nothing changed, back at the start", [] {}, 0},
        {"a line gone", [&] { batch->removeLine(lines[2].get()); }, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        if (step.fillFrom)
        {
            const std::size_t next = batch->fillBuffer(*step.fillFrom);
            EXPECT_EQ(*step.fillFrom, batch->getVertexStart());
            EXPECT_EQ(*step.fillFrom + batch->getVertexCount(), next);
        }
        // Asking the batch which lines it still has lets the same check serve the last step, where
        // one is gone. The range to read also comes from the batch, since the third step does not
        // fill and leaves the start at 10.
        std::vector<const LineShape*> kept;
        for (const auto& line : lines)
            if (batch->hasLine(line.get()))
                kept.push_back(line.get());
        expectSame(expectedVertices(kept), read(batch->getVertexStart(), batch->getVertexCount()));
    }
}
