/*
 * Holds triangle indices in a hardware buffer while callers deal in 32-bit values throughout.
 * write picks the index width and capacity, makes a new buffer only when one of them changes, and
 * narrows the values if needed; read widens them again by the same mType. The capacity never
 * shrinks.
 */
#include "ROAMIndexList.h"

#include <OgreHardwareBufferManager.h>
#include <OgreVertexIndexData.h>

#include <algorithm>

namespace
{
// With 65,535 vertices the highest index is 65,534, so narrowing to 16 bits loses nothing.
const std::size_t MAX_16BIT_VERTICES = 65535;

Ogre::HardwareIndexBufferSharedPtr makeBuffer(Ogre::HardwareIndexBuffer::IndexType type, std::size_t capacity)
{
    return Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
        type, capacity, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
}
}

ROAMIndexList::ROAMIndexList() : mIndexData(new Ogre::IndexData())
{
    mBuffer = makeBuffer(mType, mCapacity);
    mIndexData->indexBuffer = mBuffer;
    mIndexData->indexStart = 0;
    mIndexData->indexCount = 0;
}

ROAMIndexList::~ROAMIndexList() = default;

void ROAMIndexList::write(const std::vector<std::uint32_t>& indices, std::size_t vertexCount)
{
    const Ogre::HardwareIndexBuffer::IndexType type =
        vertexCount > MAX_16BIT_VERTICES ? Ogre::HardwareIndexBuffer::IT_32BIT : Ogre::HardwareIndexBuffer::IT_16BIT;
    const std::size_t needed = std::max(indices.size(), vertexCount);
    std::size_t capacity = mCapacity;
    // Capacity starts at 1, so doubling always gets there: 1,000 needed gives 1,024.
    while (capacity < needed)
        capacity *= 2;
    if (capacity != mCapacity || type != mType)
    {
        mCapacity = capacity;
        mType = type;
        mBuffer = makeBuffer(mType, mCapacity);
        // The index data holds its own pointer to the buffer and would go on drawing from the old
        // one.
        mIndexData->indexBuffer = mBuffer;
    }
    mCount = indices.size();
    mIndexData->indexCount = mCount;
    if (mCount == 0)
        return;
    if (mType == Ogre::HardwareIndexBuffer::IT_32BIT)
    {
        mBuffer->writeData(0, mCount * sizeof(std::uint32_t), indices.data(), true);
        return;
    }
    std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
    mBuffer->writeData(0, mCount * sizeof(std::uint16_t), narrow.data(), true);
}

std::vector<std::uint32_t> ROAMIndexList::read() const
{
    std::vector<std::uint32_t> result(mCount);
    if (mCount == 0)
        return result;
    if (mType == Ogre::HardwareIndexBuffer::IT_32BIT)
    {
        // Reading a write-only buffer works because makeBuffer asks for a shadow copy.
        mBuffer->readData(0, mCount * sizeof(std::uint32_t), result.data());
        return result;
    }
    std::vector<std::uint16_t> narrow(mCount);
    mBuffer->readData(0, mCount * sizeof(std::uint16_t), narrow.data());
    result.assign(narrow.begin(), narrow.end());
    return result;
}
