/*
 * Checks the line geometry that a grid hands to the renderer. The tests ask the grid for its
 * render operation, copy the vertex buffer back and compare counts, colours, texture coordinates
 * and positions with values worked out by hand; others cover a refused up vector and the material.
 * Each test creates the headless engine before the grid, so the grid is also destroyed before the
 * engine.
 */
#include "Grid.h"

#include "HeadlessEngine.h"

#include <OgreExt/ColourPacking.h>
#include <OgreExt/Exception.h>

#include <OgreMaterial.h>
#include <OgrePass.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Mirrors the byte layout of the vertex buffer, because raw bytes are copied straight into it. Its
// size has to equal Grid::VERTEX_SIZE, or the read would overrun the vector or shift the fields.
struct Vertex
{
    Ogre::Vector3 position;
    std::uint32_t colour;
    float u;
    float v;
};

std::vector<Vertex> verticesOf(Grid& grid)
{
    Ogre::RenderOperation operation;
    grid.getRenderOperation(operation);
    std::vector<Vertex> vertices(operation.vertexData->vertexCount);
    operation.vertexData->vertexBufferBinding->getBuffer(0)->readData(0, vertices.size() * Grid::VERTEX_SIZE,
                                                                     vertices.data());
    return vertices;
}

const Ogre::Plane GROUND(Ogre::Vector3::UNIT_Y, 0);
}

TEST(Grid, segmentsGiveOneLinePerDivisionEachWay)
{
    HeadlessEngine engine;
    struct Case { int xSegments; int ySegments; std::size_t vertices; };
    // N divisions need N + 1 lines, and every line has two vertices of its own: 4 × 3 gives 5 + 4
    // = 9 lines and so 18 vertices.
    const Case cases[] = {{4, 3, 18}, {1, 1, 8}, {2, 5, 18}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.xSegments) + " x " + std::to_string(c.ySegments));
        Grid grid("g", GROUND, 40, 30, c.xSegments, c.ySegments, Ogre::Vector3::UNIT_Z, Ogre::ColourValue::Red);
        Ogre::RenderOperation operation;
        grid.getRenderOperation(operation);
        EXPECT_EQ(Ogre::RenderOperation::OT_LINE_LIST, operation.operationType);
        EXPECT_FALSE(operation.useIndexes);
        const std::vector<Vertex> vertices = verticesOf(grid);
        ASSERT_EQ(c.vertices, vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(OgreExt::ColourPacking::pack(Ogre::ColourValue::Red), vertices[i].colour);
            EXPECT_EQ(0, vertices[i].u);
            // Even vertices start a line and odd ones end it. The coordinate runs from 0 to 100 on
            // every line, whether it is 40 or 30 long.
            EXPECT_EQ(i % 2 == 0 ? 0.0f : 100.0f, vertices[i].v);
        }
    }
}

TEST(Grid, oneSegmentEachWayOutlinesTheRectangle)
{
    HeadlessEngine engine;
    Grid grid("g", GROUND, 40, 30, 1, 1, Ogre::Vector3::UNIT_Z, Ogre::ColourValue::White);
    const std::vector<Vertex> vertices = verticesOf(grid);
    ASSERT_EQ(8u, vertices.size());
    // Every vertex is a corner of the 40 × 30 rectangle.
    for (const Vertex& vertex : vertices)
    {
        // The rectangle is centred on the origin, so its corners lie at half of 40 and half of 30.
        EXPECT_FLOAT_EQ(20, std::abs(vertex.position.x));
        EXPECT_FLOAT_EQ(15, std::abs(vertex.position.z));
    }
}

TEST(Grid, aHorizontalPlaneLiesAtMinusItsDistanceWithItsHeightAlongZ)
{
    HeadlessEngine engine;
    // The engine's plane keeps d as given here (its constructor would negate it).
    Ogre::Plane plane;
    plane.normal = Ogre::Vector3::UNIT_Y;
    // Points of the plane satisfy normal · p + d = 0; here y + 5 = 0, which puts the grid at y =
    // -5.
    plane.d = 5;
    Grid grid("g", plane, 40, 30, 4, 3, Ogre::Vector3::UNIT_Z, Ogre::ColourValue::White);
    const std::vector<Vertex> vertices = verticesOf(grid);
    for (const Vertex& vertex : vertices)
        EXPECT_NEAR(-5, vertex.position.y, 1e-4);
    // The first line runs along the height, at the grid's first x.
    EXPECT_FLOAT_EQ(vertices[0].position.x, vertices[1].position.x);
    EXPECT_FLOAT_EQ(30, std::abs(vertices[1].position.z - vertices[0].position.z));
    // The box spans the transformed corners.
    const Ogre::AxisAlignedBox& box = grid.getBoundingBox();
    // The up vector is Z, so the height of 30 spans z from -15 to 15 and the width of 40 spans x.
    // The box is flat: both y values are -5.
    EXPECT_TRUE(box.getMinimum().positionEquals(Ogre::Vector3(-20, -5, -15), 1e-4f));
    EXPECT_TRUE(box.getMaximum().positionEquals(Ogre::Vector3(20, -5, 15), 1e-4f));
}

TEST(Grid, anUpVectorAlongTheNormalIsRefused)
{
    HeadlessEngine engine;
    try
    {
        // UNIT_Y is the normal of GROUND itself. The cross product of two parallel vectors is
        // zero, so it gives no direction for the grid's width.
        Grid grid("g", GROUND, 40, 30, 4, 3, Ogre::Vector3::UNIT_Y, Ogre::ColourValue::White);
        FAIL() << "a grid was built";
    }
    catch (const OgreExt::Exception& e)
    {
        EXPECT_EQ(4, e.getNumber());
        EXPECT_EQ("The upVector you supplied is parallel to the plane normal, so is not valid.", e.getDescription());
        EXPECT_EQ("MeshManager::createPlane", e.getSource());
    }
}

TEST(Grid, drawsUnlitAndVisible)
{
    HeadlessEngine engine;
    Grid grid("g", GROUND, 40, 30, 4, 3, Ogre::Vector3::UNIT_Z, Ogre::ColourValue::White);
    EXPECT_TRUE(grid.isVisible());
    ASSERT_TRUE(grid.getMaterial());
    // The vertices carry a colour but no normal, so lighting has to be off for the lines to show
    // that colour.
    EXPECT_FALSE(grid.getMaterial()->getTechnique(0)->getPass(0)->getLightingEnabled());
}
