#pragma once

#include "ROAMTriNode.h"

#include <OgreHardwareVertexBuffer.h>

#include <memory>
#include <vector>

namespace Ogre
{
class VertexData;
}

// What one terrain patch allocates: the pool of its triangle-tree nodes and
// its vertex buffer.  Nodes are never freed one by one; the pool grows by
// doubling and is reused from the start after each rebuild.  Main thread.
class ROAMPatchStore
{
public:
    // Floats per vertex: position, normal, texture coordinates (32 bytes).
    static const int VERTEX_FLOATS = 8;

    ROAMPatchStore();
    ~ROAMPatchStore();
    ROAMPatchStore(const ROAMPatchStore&) = delete;
    ROAMPatchStore& operator=(const ROAMPatchStore&) = delete;

    // A node with no children (neighbours are left to the caller).
    ROAMTriNode* allocateNode();
    void resetPool() { mNextFree = 0; }
    std::size_t poolSize() const { return mPool.size(); }
    std::size_t nodesInUse() const { return mNextFree; }

    // Replaces the buffer contents by `vertices` (VERTEX_FLOATS each); the
    // capacity grows by doubling, first to 120 vertices.
    void writeVertices(const std::vector<float>& vertices);

    Ogre::VertexData* getVertexData() const { return mVertexData.get(); }
    std::size_t vertexCount() const { return mCount; }
    std::size_t vertexCapacity() const { return mCapacity; }

private:
    std::vector<std::unique_ptr<ROAMTriNode>> mPool;
    std::size_t mNextFree = 0;
    std::unique_ptr<Ogre::VertexData> mVertexData;
    Ogre::HardwareVertexBufferSharedPtr mBuffer;
    std::size_t mCapacity = 1;
    std::size_t mCount = 0;
};
