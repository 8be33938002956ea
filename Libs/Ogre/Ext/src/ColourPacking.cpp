/*
 * Packs colours in the same format that vertexElementType() reports for declaring the vertex
 * buffer.
 */
#include "OgreExt/ColourPacking.h"

namespace OgreExt
{
Ogre::VertexElementType ColourPacking::vertexElementType()
{
    return Ogre::VertexElement::getBestColourVertexElementType();
}

std::uint32_t ColourPacking::pack(const Ogre::ColourValue& colour)
{
    return Ogre::VertexElement::convertColourValue(colour, vertexElementType());
}
}
