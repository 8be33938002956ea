/*
 * Lays the band out as a strip of upper and lower vertex pairs around the circle, then copies it
 * in one go into the buffer the base class makes.
 */
#include "TLHorizonRenderable.h"

#include <OgreHardwareBufferManager.h>
#include <OgreMath.h>
#include <OgreVertexIndexData.h>

#include <algorithm>
#include <vector>

TLHorizonRenderable::TLHorizonRenderable(int sides, float radius, float halfHeight)
{
    // Fewer than three sides would be no band at all.
    const int n = std::max(sides, 3);
    std::vector<float> positions;
    // There are n corners and the first one again, two vertices each: 4 sides give 10 vertices, or
    // 30 floats.
    positions.reserve(static_cast<std::size_t>(2 * n + 2) * 3);
    const auto pair = [&](float x, float z) {
        positions.insert(positions.end(), {x, halfHeight, z, x, -halfHeight, z});
    };
    // Both ends use the exact point (radius, 0); a computed sine of a full turn need not be
    // exactly 0 and could leave a gap at the seam.
    pair(radius, 0.0f);
    for (int k = 1; k < n; ++k)
    {
        const Ogre::Radian angle(Ogre::Math::TWO_PI * static_cast<float>(k) / static_cast<float>(n));
        pair(radius * Ogre::Math::Cos(angle), radius * Ogre::Math::Sin(angle));
    }
    // The strip closes where it began.
    pair(radius, 0.0f);
    const std::size_t count = positions.size() / 3;
    Ogre::VertexData& data = makeBuffer(3 * sizeof(float), count);
    data.vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    buffer()->writeData(0, positions.size() * sizeof(float), positions.data(), true);
    setVertexCount(count);
}
