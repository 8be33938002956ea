/*
 * Checks the selection rectangle as geometry, by reading its vertices back from the hardware
 * buffer and comparing them with the corners that were set. Where geometry is expected, a
 * HeadlessEngine has to exist before the rectangle is made. The last test leaves the engine out
 * and expects the corners to be kept with nothing to draw.
 */
#include "SelectionRectangle.h"

#include "HeadlessEngine.h"
#include "ScriptTestSupport.h"

#include <OgreVertexIndexData.h>

#include <gtest/gtest.h>

#include <array>

namespace
{
// Copies five points of three floats, 60 bytes, out of buffer 0. The rectangle must have geometry,
// since its render operation is null otherwise.
std::array<float, 15> readPoints(SelectionRectangle& rect)
{
    std::array<float, 15> points{};
    const Ogre::RenderOperation* operation = rect.getRenderOperation();
    operation->vertexData->vertexBufferBinding->getBuffer(0)->readData(0, sizeof(points), points.data());
    return points;
}
}

TEST(SelectionRectangle, isAClosedLineStripOfFivePoints)
{
    HeadlessEngine engine;
    SelectionRectangle rect;
    ASSERT_TRUE(rect.hasGeometry());
    const Ogre::RenderOperation* operation = rect.getRenderOperation();
    EXPECT_EQ(Ogre::RenderOperation::OT_LINE_STRIP, operation->operationType);
    EXPECT_FALSE(operation->useIndexes);
    EXPECT_EQ(0u, operation->vertexData->vertexStart);
    EXPECT_EQ(5u, operation->vertexData->vertexCount);
    // Three floats of four bytes: a vertex holds a position and nothing else.
    EXPECT_EQ(12u, operation->vertexData->vertexDeclaration->getVertexSize(0));
    EXPECT_FALSE(rect.isVisible());
}

TEST(SelectionRectangle, cornersGoRoundTheRectangleAtTheNearPlane)
{
    HeadlessEngine engine;
    SelectionRectangle rect;
    rect.setCorners(-0.25f, 0.5f, 0.75f, -1.0f);
    // The fifth point repeats the first, which closes the strip.
    const std::array<float, 15> expected = {-0.25f, 0.5f,  -1.0f, 0.75f, 0.5f, -1.0f, 0.75f, -1.0f,
                                            -1.0f,  -0.25f, -1.0f, -1.0f, -0.25f, 0.5f, -1.0f};
    EXPECT_EQ(expected, readPoints(rect));
    EXPECT_EQ(-0.25f, rect.getX1());
    EXPECT_EQ(-1.0f, rect.getY2());
}

TEST(SelectionRectangle, withoutABufferManagerKeepsCornersButHasNothingToDraw)
{
    ScriptTestEnvironment env;
    SelectionRectangle rect;
    rect.setCorners(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FALSE(rect.hasGeometry());
    EXPECT_EQ(nullptr, rect.getRenderOperation());
    EXPECT_EQ(0.3f, rect.getX2());
    EXPECT_TRUE(env.log.contains("no hardware buffer manager"));
}
