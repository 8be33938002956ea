#pragma once

#include <OgreVector.h>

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

// Opaque white, as strips and waves are made before they are tinted.
inline CoastVertex makeCoastVertex(const Ogre::Vector3& position, float u, float v)
{
    CoastVertex vertex;
    vertex.x = position.x;
    vertex.y = position.y;
    vertex.z = position.z;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

inline Ogre::Vector3 coastVertexPosition(const CoastVertex& vertex)
{
    return Ogre::Vector3(vertex.x, vertex.y, vertex.z);
}

// Position, packed colour and texture set 0 in buffer source 0, at the
// offsets of CoastVertex.
void addCoastVertexElements(Ogre::VertexDeclaration* declaration);
