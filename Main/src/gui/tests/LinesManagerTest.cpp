/*
 * Checks how the manager keeps named batches in two layers and lays their vertices out in one
 * buffer for each layer. The tests create batches by name and layer, fill them with lines and look
 * at the vertex ranges or the buffer contents that follow. They also cover lookup, destruction,
 * layers out of range and what is left of a line once its manager is gone.
 */
#include "LinesManager.h"

#include "BatchLine.h"
#include "LineTestSupport.h"

#include <stdexcept>

namespace
{
class LinesManagerTest : public LineSetTest
{
protected:
    // As a member of the derived class it is destroyed before the base's scene and engine, on
    // which its batches depend.
    LinesManager manager;
};
}

TEST_F(LinesManagerTest, isReachedThroughItsGlobalPointerWhileItLives)
{
    EXPECT_EQ(&manager, theLinesManager);
    {
        LinesManager other;
        EXPECT_EQ(&other, theLinesManager);
    }
    // The pointer follows the manager built last and does not go back to the outer one, though
    // that one still lives.
    EXPECT_EQ(nullptr, theLinesManager);
}

TEST_F(LinesManagerTest, namesAreUniqueWithinALayerOnly)
{
    LineBatch* routes = manager.createBatch("Routes", "", 1);
    ASSERT_NE(nullptr, routes);
    EXPECT_EQ(1, routes->getLayer());
    // A second batch of the same name in the same layer is refused with null; the existing one is
    // not handed out again.
    EXPECT_EQ(nullptr, manager.createBatch("Routes", "", 1));
    LineBatch* borders = manager.createBatch("Routes", "", 0);
    ASSERT_NE(nullptr, borders);
    EXPECT_NE(routes, borders);

    EXPECT_EQ(routes, manager.getBatch("Routes", 1));
    EXPECT_EQ(borders, manager.getBatch("Routes", 0));
    EXPECT_EQ(nullptr, manager.getBatch("Links", 1));
    // Each layer draws from a buffer of its own.
    EXPECT_NE(manager.getBuffer(0), manager.getBuffer(1));
    EXPECT_EQ(LinesManager::BUFFER_VERTICES, manager.getBuffer(0)->getNumVertices());
}

TEST_F(LinesManagerTest, destroyingABatchAnswersTrueOnce)
{
    manager.createBatch("Links", "", 0);
    // The name exists in layer 0 only, so asking for it in layer 1 must fail and leave the batch
    // in place for the next call.
    EXPECT_FALSE(manager.destroyBatch("Links", 1));
    EXPECT_TRUE(manager.destroyBatch("Links", 0));
    EXPECT_FALSE(manager.destroyBatch("Links", 0));
    EXPECT_EQ(nullptr, manager.getBatch("Links", 0));
}

TEST_F(LinesManagerTest, aLayerIsWrittenInNameOrderEachBatchAfterThePrevious)
{
    // Made in another order than their names'.
    const char* names[] = {"c", "a", "b"};
    // The batches get raw pointers to the lines, so each line is allocated on its own: its address
    // stays the same when the vector grows.
    std::vector<std::unique_ptr<BatchLine>> lines;
    for (std::size_t i = 0; i < 3; ++i)
    {
        LineBatch* batch = attached(manager.createBatch(names[i], "", 1));
        // Batch i gets i + 1 lines, so different counts make a wrong order visible in the start
        // positions.
        for (std::size_t n = 0; n <= i; ++n)
        {
            lines.push_back(std::make_unique<BatchLine>(Ogre::Vector3(float(i), 0, 0), Ogre::Vector3(float(i), 0, 1),
                                                        1, Ogre::ColourValue::White));
            batch->addLine(lines.back().get(), false);
        }
    }
    manager.rebuildLayer(1);
    // "a" has 2 lines, "b" 3, "c" 1.
    struct Expected { const char* name; std::size_t start; std::size_t count; };
    // A line takes two vertices. In name order "a" fills 0 to 3, "b" starts at 4 and fills 6, and
    // "c" starts at 10 with 2.
    const Expected expected[] = {{"a", 0, 4}, {"b", 4, 6}, {"c", 10, 2}};
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        const LineBatch* batch = manager.getBatch(e.name, 1);
        EXPECT_EQ(e.start, batch->getVertexStart());
        EXPECT_EQ(e.count, batch->getVertexCount());
    }
}

TEST_F(LinesManagerTest, aBatchThatChangesRefillsItsWholeLayer)
{
    LineBatch* a = attached(manager.createBatch("a", "", 0));
    LineBatch* b = attached(manager.createBatch("b", "", 0));
    BatchLine first(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, 1, Ogre::ColourValue::White);
    BatchLine second(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Z, 1, Ogre::ColourValue::White);
    b->addLine(&first, true);
    EXPECT_EQ(0u, b->getVertexStart());
    // "a" sorts before "b", so its two vertices push those of "b" from 0 to 2. The data of "b" has
    // to move too, which the read of vertices 2 and 3 below checks.
    a->addLine(&second, true);
    EXPECT_EQ(2u, b->getVertexStart());
    expectSame(first.getVertices(), read(manager.getBuffer(0), 2, 2));
}

TEST_F(LinesManagerTest, aLayerOutsideTheTwoIsAProgrammingError)
{
    // The valid layers are 0 and 1, so these are the nearest values on either side.
    for (int layer : {-1, 2})
    {
        SCOPED_TRACE(layer);
        EXPECT_THROW(manager.createBatch("x", "", layer), std::out_of_range);
        EXPECT_THROW(manager.getBatch("x", layer), std::out_of_range);
        EXPECT_THROW(manager.rebuildLayer(layer), std::out_of_range);
    }
}

TEST_F(LinesManagerTest, destroyingItLeavesTheLinesWithoutABatch)
{
    BatchLine line(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, 1, Ogre::ColourValue::White);
    {
        LinesManager own;
        // The line outlives both the manager and the batch, so its owner must become null and not
        // point at a destroyed batch.
        attached(own.createBatch("a", "", 0))->addLine(&line, true);
        EXPECT_NE(nullptr, line.getOwner());
    }
    EXPECT_EQ(nullptr, line.getOwner());
}
