/*
 * Builds the horizon band and the ring disc in several sizes, reads each strip's vertex buffer
 * back and compares it with values worked out by hand. Data takes one path: readFloats copies the
 * raw buffer, horizonVertices or ringVertices cuts it into vertices, and the tests check
 * positions, radii and alpha on those. The order of the vertices matters, since the tests find
 * edges and ring ends by index. The fixture's engine exists before a test body makes its first
 * renderable and outlives it.
 */
#include "TLHorizonRenderable.h"
#include "TLRingsRenderable.h"

#include "HeadlessEngine.h"

#include <OgreHardwareBufferManager.h>
#include <OgreVertexIndexData.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
struct RingVertex
{
    Ogre::Vector3 position;
    float alpha;
};

// What the strip's buffer holds, as the GPU would read it.
std::vector<float> readFloats(TLSimpleRenderable& renderable, std::size_t floatsPerVertex)
{
    const Ogre::VertexData& data = *renderable.renderOperation().vertexData;
    const Ogre::HardwareVertexBufferSharedPtr& buffer = data.vertexBufferBinding->getBuffer(0);
    // Only floatsPerVertex sets how much is read, so it must match the strip's vertex layout: 50
    // vertices of 3 floats are 600 bytes.
    std::vector<float> values(data.vertexCount * floatsPerVertex);
    // A strip without vertices, such as the disc of 0 rings, gives an empty vector and no read of
    // zero bytes.
    if (!values.empty())
        buffer->readData(0, values.size() * sizeof(float), values.data());
    return values;
}

std::vector<Ogre::Vector3> horizonVertices(TLHorizonRenderable& band)
{
    const std::vector<float> floats = readFloats(band, 3);
    std::vector<Ogre::Vector3> out;
    // Adding to i instead of subtracting from the size keeps the test right for an empty buffer,
    // where size() - 2 would wrap round.
    for (std::size_t i = 0; i + 2 < floats.size(); i += 3)
        out.emplace_back(floats[i], floats[i + 1], floats[i + 2]);
    return out;
}

std::vector<RingVertex> ringVertices(TLRingsRenderable& rings)
{
    const std::vector<float> floats = readFloats(rings, 4);
    std::vector<RingVertex> out;
    for (std::size_t i = 0; i + 3 < floats.size(); i += 4)
    {
        std::uint32_t colour = 0;
        // The fourth float is really a packed colour. Copying its bytes keeps the bits as they
        // are, where a conversion from float would change them.
        std::memcpy(&colour, &floats[i + 3], sizeof colour);
        // Alpha is the top byte in every packing the render systems use.
        out.push_back({Ogre::Vector3(floats[i], floats[i + 1], floats[i + 2]), float(colour >> 24) / 255.0f});
    }
    return out;
}

// The distinct radii of the strip's vertices, outermost first.
std::vector<float> radii(const std::vector<RingVertex>& vertices)
{
    std::vector<float> out;
    for (const RingVertex& v : vertices)
    {
        const float r = Ogre::Vector2(v.position.x, v.position.z).length();
        // Adjoining rings share an edge, and rounding shifts the length a little from angle to
        // angle, so radii less than 0.001 apart count as one. The result keeps the order of first
        // appearance, which is outermost first only because the strip runs inwards.
        if (std::none_of(out.begin(), out.end(), [&](float o) { return std::abs(o - r) < 1e-3f; }))
            out.push_back(r);
    }
    return out;
}

void expectUnculled(const Ogre::MovableObject& object)
{
    const Ogre::AxisAlignedBox& box = object.getBoundingBox();
    // Exact comparison works here: floats of this size are 4 apart, and 66000000 is a multiple of
    // 4.
    EXPECT_EQ(Ogre::Vector3(-66000000.0f), box.getMinimum());
    EXPECT_EQ(Ogre::Vector3(66000000.0f), box.getMaximum());
}
}

class TLSceneryBandsTest : public testing::Test
{
protected:
    HeadlessEngine engine;
};

TEST_F(TLSceneryBandsTest, theHorizonIsAClosedBandOfTwoVerticesPerSide)
{
    const struct
    {
        int sides;
        float radius;
        float halfHeight;
    } cases[] = {{24, 12000.0f, 750.0f}, {3, 10.0f, 1.0f}, {100, 500.0f, 20.0f}};
    for (const auto& c : cases)
    {
        TLHorizonRenderable band(c.sides, c.radius, c.halfHeight);
        const std::vector<Ogre::Vector3> v = horizonVertices(band);
        // One pair for each side and one more that repeats the first edge to close the band: 24
        // sides give 50 vertices.
        ASSERT_EQ(std::size_t(2 * c.sides + 2), v.size()) << c.sides;
        EXPECT_EQ(Ogre::RenderOperation::OT_TRIANGLE_STRIP, band.renderOperation().operationType);
        EXPECT_FALSE(band.renderOperation().useIndexes);
        // The first and the last pair must both stand at angle 0, or the band would have a gap.
        for (std::size_t i : {std::size_t(0), v.size() - 2})
        {
            EXPECT_TRUE(v[i].positionEquals(Ogre::Vector3(c.radius, c.halfHeight, 0.0f), 1e-3f)) << c.sides << i;
            EXPECT_TRUE(v[i + 1].positionEquals(Ogre::Vector3(c.radius, -c.halfHeight, 0.0f), 1e-3f)) << c.sides;
        }
        for (std::size_t i = 0; i < v.size(); i += 2)
        {
            // Each pair is one upright edge on the circle, the top first.
            EXPECT_NEAR(c.radius, Ogre::Vector2(v[i].x, v[i].z).length(), c.radius * 1e-5f) << i;
            EXPECT_FLOAT_EQ(c.halfHeight, v[i].y);
            EXPECT_FLOAT_EQ(-c.halfHeight, v[i + 1].y);
            EXPECT_EQ(v[i].x, v[i + 1].x);
            EXPECT_EQ(v[i].z, v[i + 1].z);
        }
        // A quarter of the way round stands at +z.
        if (c.sides % 4 == 0)
        {
            // Two vertices belong to each step, so a quarter of the sides is vertex sides / 2:
            // with 24 sides it is pair 6, vertex 12.
            EXPECT_TRUE(v[std::size_t(c.sides / 2)].positionEquals(Ogre::Vector3(0, c.halfHeight, c.radius), 0.01f));
        }
        expectUnculled(band);
    }
}

TEST_F(TLSceneryBandsTest, ringsShrinkByAQuarterAndFadeTowardTheRim)
{
    const struct
    {
        int rings;
        int sides;
        float factor;
        // The edges expected in the buffer, from the rim to the centre. Each is 0.75 of the one
        // before, except the last, which is 0. N radii mean N - 1 rings written.
        std::vector<float> radii;
        float rimAlpha;
        float centreAlpha;
    } cases[] = {
        {4, 8, 1.0f, {100.0f, 75.0f, 56.25f, 42.1875f, 0.0f}, 0.0f, 1.0f},
        {1, 12, 1.0f, {100.0f, 0.0f}, 0.0f, 1.0f},
        {3, 6, 0.5f, {100.0f, 75.0f, 56.25f, 0.0f}, 0.5f, 1.0f},
        // A factor of 2 makes every inner edge of radius 50 or more fully
        // transparent: only the rings inside it are written.
        {4, 8, 2.0f, {56.25f, 42.1875f, 0.0f}, 0.0f, 1.0f},
        {6, 8, 2.0f, {56.25f, 42.1875f, 31.640625f, 23.73046875f, 0.0f}, 0.0f, 1.0f},
        // However steep the fall, the last ring reaches the opaque centre.
        {3, 8, 200.0f, {56.25f, 0.0f}, 0.0f, 1.0f},
        {0, 8, 1.0f, {}, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        TLRingsRenderable disc(c.rings, c.sides, c.factor);
        const std::vector<RingVertex> v = ringVertices(disc);
        const std::vector<float> found = radii(v);
        ASSERT_EQ(c.radii.size(), found.size()) << c.rings << " rings, factor " << c.factor;
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(c.radii[i], found[i], 1e-3f) << i;
        // Every ring repeats its pair at angle 0, hence sides + 1 pairs: 4 rings of 8 sides are 4
        // * 9 * 2 = 72 vertices.
        const std::size_t written = c.radii.empty() ? 0 : (c.radii.size() - 1) * std::size_t(c.sides + 1) * 2;
        EXPECT_EQ(written, v.size()) << c.rings << " rings, factor " << c.factor;
        expectUnculled(disc);
        // front() and back() below need at least one vertex.
        if (v.empty())
            continue;
        // Alpha is stored in 8 bits, so one step of 1/255 is allowed. With factor 0.5 the rim at
        // radius 100 has 1 - 100 * 0.5 / 100 = 0.5.
        EXPECT_NEAR(c.rimAlpha, v.front().alpha, 1.0f / 255.0f);
        EXPECT_NEAR(c.centreAlpha, v.back().alpha, 1.0f / 255.0f);
        // Every vertex lies flat on the sea, and the strip begins and ends
        // each ring at angle 0.
        for (const RingVertex& vertex : v)
            EXPECT_EQ(0.0f, vertex.position.y);
        // Vertex 2 * sides opens the last pair of the first ring, which is back at angle 0 and so
        // has z 0.
        EXPECT_NEAR(0.0f, v[2 * std::size_t(c.sides)].position.z, 1e-3f);
        EXPECT_TRUE(v.back().position.positionEquals(Ogre::Vector3::ZERO));
    }
}

TEST_F(TLSceneryBandsTest, alphaFollowsTheRadiusAtEveryVertex)
{
    TLRingsRenderable disc(5, 16, 1.3f);
    for (const RingVertex& v : ringVertices(disc))
    {
        const float r = Ogre::Vector2(v.position.x, v.position.z).length();
        // Radius 56.25 gives 1 - 0.73125 = 0.26875, while the rim at 100 would give -0.3 and is
        // clamped to 0.
        EXPECT_NEAR(std::clamp(1.0f - r * 1.3f * 0.01f, 0.0f, 1.0f), v.alpha, 1.0f / 255.0f) << r;
    }
}
