/*
 * Hands out triangle nodes from a pool and copies finished vertices into the hardware buffer
 * behind the patch's Ogre vertex data. The two halves share no state: mNextFree drives the pool,
 * mCapacity the buffer, and both storages grow but do not shrink.
 */
#include "ROAMPatchStore.h"

#include <OgreHardwareBufferManager.h>
#include <OgreVertexIndexData.h>

#include <cstring>

namespace
{
const std::size_t INITIAL_NODES = 100;
const std::size_t VERTEX_BYTES = ROAMPatchStore::VERTEX_FLOATS * sizeof(float);

Ogre::HardwareVertexBufferSharedPtr makeBuffer(std::size_t vertices)
{
    return Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        VERTEX_BYTES, vertices, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
}
}

ROAMPatchStore::ROAMPatchStore() : mVertexData(new Ogre::VertexData())
{
    mPool.reserve(INITIAL_NODES);
    for (std::size_t i = 0; i < INITIAL_NODES; ++i)
        mPool.push_back(std::make_unique<ROAMTriNode>());

    Ogre::VertexDeclaration* declaration = mVertexData->vertexDeclaration;
    declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    declaration->addElement(0, 12, Ogre::VET_FLOAT3, Ogre::VES_NORMAL);
    declaration->addElement(0, 24, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0);
    mBuffer = makeBuffer(mCapacity);
    mVertexData->vertexBufferBinding->setBinding(0, mBuffer);
    mVertexData->vertexStart = 0;
    mVertexData->vertexCount = 0;
}

ROAMPatchStore::~ROAMPatchStore() = default;

ROAMTriNode* ROAMPatchStore::allocateNode()
{
    if (mNextFree >= mPool.size())
    {
        // Growing moves the unique_ptrs, not the nodes, so pointers handed out earlier stay valid.
        // With the first 100 nodes in use the pool goes to 200.
        const std::size_t grown = mNextFree * 2;
        mPool.reserve(grown);
        while (mPool.size() < grown)
            mPool.push_back(std::make_unique<ROAMTriNode>());
    }
    // After resetPool this may be a used node, so its old children must be cut off here; its
    // neighbour pointers keep their old values.
    ROAMTriNode* node = mPool[mNextFree++].get();
    node->store = this;
    node->leftChild = nullptr;
    node->rightChild = nullptr;
    return node;
}

void ROAMPatchStore::writeVertices(const std::vector<float>& vertices)
{
    const std::size_t count = vertices.size() / VERTEX_FLOATS;
    if (count > mCapacity)
    {
        std::size_t capacity = mCapacity;
        // Capacity 1 becomes 120, then 240, so 130 vertices get room for 240.
        while (capacity < count)
            capacity = (capacity < 10 ? 60 : capacity) * 2;
        mCapacity = capacity;
        mBuffer = makeBuffer(mCapacity);
        // The binding would otherwise still refer to the old, smaller buffer.
        mVertexData->vertexBufferBinding->setBinding(0, mBuffer);
    }
    if (count > 0)
        mBuffer->writeData(0, count * VERTEX_BYTES, vertices.data(), true);
    mCount = count;
    mVertexData->vertexCount = count;
}
