#pragma once

#include <OgreColourValue.h>
#include <OgreHardwareVertexBuffer.h>

#include <cstdint>

namespace OgreExt
{
// Colours written into vertex buffers by hand must be packed in the byte order
// the running render system reads (GL and Direct3D differ: red and blue would
// swap).  Declare the colour element with `vertexElementType` and fill it with
// `pack`.
class ColourPacking
{
public:
    static Ogre::VertexElementType vertexElementType();
    static std::uint32_t pack(const Ogre::ColourValue& colour);
};
}
