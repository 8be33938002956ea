/*
 * Builds the disc as one strip, ring by ring from the rim inward, each corner giving an outer and
 * an inner vertex with its own alpha. The rings' radii and alphas are worked out first, and only
 * visible rings reach the vertex list that fills the base class's buffer.
 */
#include "TLRingsRenderable.h"

#include "OgreExt/ColourPacking.h"

#include <OgreHardwareBufferManager.h>
#include <OgreMath.h>
#include <OgreVertexIndexData.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
struct RingVertex
{
    float x, y, z;
    std::uint32_t colour;
};
static_assert(sizeof(RingVertex) == TLRingsRenderable::VERTEX_SIZE, "the buffer's layout");

std::uint32_t white(float alpha)
{
    return OgreExt::ColourPacking::pack(Ogre::ColourValue(1.0f, 1.0f, 1.0f, alpha));
}
}

TLRingsRenderable::TLRingsRenderable(int rings, int sides, float alphaFactor)
{
    const int m = std::max(sides, 3);
    const int ringCount = std::max(rings, 0);
    std::vector<float> cosines(1, 1.0f), sines(1, 0.0f);
    for (int k = 1; k < m; ++k)
    {
        const Ogre::Radian angle(Ogre::Math::TWO_PI * static_cast<float>(k) / static_cast<float>(m));
        cosines.push_back(Ogre::Math::Cos(angle));
        sines.push_back(Ogre::Math::Sin(angle));
    }
    // Each ring starts and ends at angle 0 so that the strip runs on into
    // the next ring along their shared edge.
    cosines.push_back(1.0f);
    sines.push_back(0.0f);
    std::vector<RingVertex> vertices;
    vertices.reserve(static_cast<std::size_t>(ringCount) * (m + 1) * 2);
    float radius = RADIUS;
    for (int left = ringCount; left > 0; --left)
    {
        const float outer = radius;
        // Each ring ends at three quarters of its outer radius and the last closes to the centre:
        // three rings run 100 to 75, 75 to 56.25 and 56.25 to 0.
        const float inner = left == 1 ? 0.0f : radius * 0.75f;
        // This is set before the skip below, so a ring left out still moves the next one inward.
        radius = inner;
        // With three rings and a factor of 2 the inner edges get alpha -0.5, -0.125 and 1, so only
        // the middle ring is drawn, fading from 1 at the centre to 0 at radius 56.25.
        const float alphaInner = 1.0f - inner * alphaFactor * 0.01f;
        if (alphaInner <= 0.0f)
            continue;
        const std::uint32_t innerColour = white(std::min(alphaInner, 1.0f));
        const std::uint32_t outerColour = white(std::clamp(1.0f - alphaFactor * outer * 0.01f, 0.0f, 1.0f));
        // Between two rings the strip's joining triangles have their corners on the line at angle
        // 0 and cover no area. The even number of vertices per ring keeps the winding the same in
        // the next one.
        for (std::size_t k = 0; k < cosines.size(); ++k)
        {
            vertices.push_back({outer * cosines[k], 0.0f, outer * sines[k], outerColour});
            vertices.push_back({inner * cosines[k], 0.0f, inner * sines[k], innerColour});
        }
    }
    // A buffer cannot be empty: room for one vertex at least, none drawn.
    Ogre::VertexData& data = makeBuffer(VERTEX_SIZE, std::max<std::size_t>(vertices.size(), 1));
    data.vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    data.vertexDeclaration->addElement(0, 12, OgreExt::ColourPacking::vertexElementType(), Ogre::VES_DIFFUSE);
    if (!vertices.empty())
        buffer()->writeData(0, vertices.size() * VERTEX_SIZE, vertices.data(), true);
    // This is the true count, 0 when no ring was kept, not the size of the buffer.
    setVertexCount(vertices.size());
}
