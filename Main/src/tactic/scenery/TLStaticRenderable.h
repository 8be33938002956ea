#pragma once

#include "TLSimpleRenderable.h"

#include <OgreAxisAlignedBox.h>
#include <OgreHardwareIndexBuffer.h>
#include <OgreHardwareVertexBuffer.h>
#include <OgreMaterial.h>
#include <OgreMatrix4.h>
#include <OgreVertexIndexData.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Ogre
{
class SubEntity;
}

// One growable pair of buffers that many objects draw from: a vertex buffer
// of 32-byte world-space vertices (position, normal, texture coordinates)
// that grows as objects copy their meshes in, and a 32-bit index buffer that
// is refilled with whatever should be drawn.  Both grow by doubling and keep
// a shadow copy, so growing and rewriting read back from system memory.
//
// Buffers are made, locked and filled on the main thread only, which owns
// the render system; what other threads read or free reaches an impl through
// the main thread (the cluster's lock guards the rest).
class TLStaticRenderableImpl
{
public:
    static constexpr std::size_t VERTEX_SIZE = 32;

    TLStaticRenderableImpl();
    ~TLStaticRenderableImpl();
    TLStaticRenderableImpl(const TLStaticRenderableImpl&) = delete;
    TLStaticRenderableImpl& operator=(const TLStaticRenderableImpl&) = delete;

    // Copies the sub-entity's vertices, moved by `world`, behind those already
    // here and merges their positions into `box`.  Returns the index of the
    // first copied vertex.  A sub-mesh without positions, normals or texture
    // coordinates (or with one of them in a form other than floats) throws
    // code 9: nothing is appended then.
    int addVertices(Ogre::SubEntity* subEntity, const Ogre::Matrix4& world, Ogre::AxisAlignedBox& box);
    void growVertices(std::size_t needed);
    // During a fill the grown buffer stays open and keeps what was written.
    void growIndices(std::size_t needed);
    // Drops every vertex: one-vertex buffer, count 0 (nothing is drawn).
    void resetVertices();
    // The geometry cache's block: the vertex count (u32), then the vertices.
    void writeVertices(std::string& out) const;
    // Replaces the vertices by `count` read from `data` (count × VERTEX_SIZE
    // bytes) and merges their positions into `box`.
    void readVertices(const char* data, std::size_t count, Ogre::AxisAlignedBox& box);

    // Opens the index buffer until endIndices; not again before it ends.
    void beginIndices();
    // Outside a fill nothing is appended.
    void appendIndices(const std::int32_t* indices, std::size_t count);
    // Closes the fill; nothing when none is open.
    void endIndices();
    // Outside a fill: nothing is drawn until the next fill.
    void clearIndices();
    bool isFilling() const { return mWriteStart != nullptr; }

    // Moves the positions of the vertices the list names, each once.
    void transformVertices(const std::int32_t* indices, std::size_t count, const Ogre::Matrix4& matrix);
    // Merges the positions of the vertices the list names, each once, into
    // `box`, adds them to `sum` and counts them in `vertexCount`.
    void accumulateBounds(const std::int32_t* indices, std::size_t count, Ogre::AxisAlignedBox& box,
                          Ogre::Vector3& sum, int& vertexCount);

    std::size_t getVertexCount() const { return mVertexData.vertexCount; }
    std::size_t getVertexCapacity() const { return mVertexCapacity; }
    std::size_t getIndexCount() const { return mIndexData.indexCount; }
    std::size_t getIndexCapacity() const { return mIndexCapacity; }
    Ogre::VertexData* getVertexData() { return &mVertexData; }
    Ogre::IndexData* getIndexData() { return &mIndexData; }
    const Ogre::HardwareVertexBufferSharedPtr& getVertexBuffer() const { return mVertexBuffer; }
    const Ogre::HardwareIndexBufferSharedPtr& getIndexBuffer() const { return mIndexBuffer; }

private:
    void bindVertexBuffer(const Ogre::HardwareVertexBufferSharedPtr& buffer);

    Ogre::HardwareVertexBufferSharedPtr mVertexBuffer;
    Ogre::VertexData mVertexData;
    std::size_t mVertexCapacity = 1;
    Ogre::HardwareIndexBufferSharedPtr mIndexBuffer;
    Ogre::IndexData mIndexData;
    std::size_t mIndexCapacity = 1;
    std::int32_t* mWritePointer = nullptr;
    std::int32_t* mWriteStart = nullptr;
};

// The scene object that draws one impl with one material in a single
// indexed call.  Several renderables may share an impl (the copy does).  It
// is queued with priority 98, and only while its impl has both vertices and
// indices.  Main thread, except where the impl says otherwise.
class TLStaticRenderable : public TLSimpleRenderable
{
public:
    static constexpr int RENDER_PRIORITY = 98;

    // Draws with `material` (shared with the material manager).
    explicit TLStaticRenderable(const Ogre::MaterialPtr& material);
    TLStaticRenderable(const TLStaticRenderable& other);
    TLStaticRenderable& operator=(const TLStaticRenderable&) = delete;

    TLStaticRenderableImpl& getImpl() const { return *mImpl; }
    // The box the static objects merge their vertices into (addVertices).
    Ogre::AxisAlignedBox& boundingBox() { return mBox; }

private:
    void bindImpl();

    std::shared_ptr<TLStaticRenderableImpl> mImpl;
};
