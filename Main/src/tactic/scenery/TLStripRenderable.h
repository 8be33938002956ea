#pragma once

#include "TLSimpleRenderable.h"

#include <OgreHardwareVertexBuffer.h>

#include <cstddef>
#include <memory>

namespace Ogre
{
class VertexData;
}

// A renderable that draws one unindexed triangle strip from a vertex buffer
// of its own, built once.  The scenery bands and discs around the battle are
// drawn whatever the camera looks at, so their bounds reach far beyond any
// battle zone and the engine never culls them.  The material is the
// material manager's, shared with whoever else names it.  Main thread.
class TLStripRenderable : public TLSimpleRenderable
{
public:
    static constexpr float BOUND = 66000000.0f;

    ~TLStripRenderable() override;

protected:
    TLStripRenderable();
    // Makes the buffer with room for `capacity` vertices of `vertexSize`
    // bytes; the caller declares its elements on the returned data.
    Ogre::VertexData& makeBuffer(std::size_t vertexSize, std::size_t capacity);
    Ogre::HardwareVertexBufferSharedPtr& buffer() { return mBuffer; }
    // The strip draws the vertices written, which may be fewer than the room.
    void setVertexCount(std::size_t count);

private:
    std::unique_ptr<Ogre::VertexData> mVertexData;
    Ogre::HardwareVertexBufferSharedPtr mBuffer;
};
