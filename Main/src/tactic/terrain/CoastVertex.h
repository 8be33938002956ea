#pragma once

#include <cstdint>

namespace Ogre
{
class VertexDeclaration;
}

// The vertex of coast strips, waves and rivers, stored as it goes into the
// hardware buffer and into the coast cache: no padding, 24 bytes.
struct CoastVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Packed in the order the render system reads (OgreExt::ColourPacking).
    std::uint32_t colour = 0xFFFFFFFFu;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(CoastVertex) == 24, "the coast cache and the vertex buffers hold 24-byte records");

// Position, packed colour and texture set 0 in buffer source 0, at the
// offsets of CoastVertex.
void addCoastVertexElements(Ogre::VertexDeclaration* declaration);
