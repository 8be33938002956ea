#pragma once

#include <OgreHardwareIndexBuffer.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Ogre
{
class IndexData;
}

// The index list of one side of a patch (below or above the sea level): a
// hardware index buffer with a shadow copy, growing by doubling.  Indices are
// 16-bit while the patch has at most 65,535 vertices and 32-bit beyond, since
// a patch of fully refined coast needs more.  Main thread.
class ROAMIndexList
{
public:
    ROAMIndexList();
    ~ROAMIndexList();
    ROAMIndexList(const ROAMIndexList&) = delete;
    ROAMIndexList& operator=(const ROAMIndexList&) = delete;

    // Replaces the contents; `vertexCount` is the vertex count of the patch,
    // which the list can always hold and which decides the index width.
    void write(const std::vector<std::uint32_t>& indices, std::size_t vertexCount);

    Ogre::IndexData* getIndexData() const { return mIndexData.get(); }
    std::size_t count() const { return mCount; }
    std::size_t capacity() const { return mCapacity; }
    // The indices as written, read back from the buffer.
    std::vector<std::uint32_t> read() const;

private:
    std::unique_ptr<Ogre::IndexData> mIndexData;
    Ogre::HardwareIndexBufferSharedPtr mBuffer;
    Ogre::HardwareIndexBuffer::IndexType mType = Ogre::HardwareIndexBuffer::IT_16BIT;
    std::size_t mCapacity = 1;
    std::size_t mCount = 0;
};
