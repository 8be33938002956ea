/*
 * A memory stream whose block can be replaced or dropped while the object lives on.
 */
#include "OgreExt/DataChunk.h"

#include <OgreMemoryAllocatorConfig.h>

namespace OgreExt
{
DataChunk::DataChunk() : Ogre::MemoryDataStream(nullptr, 0, false, false)
{
}

DataChunk::DataChunk(std::size_t size) : DataChunk()
{
    allocate(size);
}

DataChunk::DataChunk(const Ogre::String& name, std::size_t size) : DataChunk(size)
{
    mName = name;
}

void DataChunk::allocate(std::size_t size)
{
    // Frees the previous block, so pointers into it become invalid.
    close();
    // One spare byte: a block always exists, even for an empty entry.
    mData = OGRE_ALLOC_T(Ogre::uchar, size + 1, Ogre::MEMCATEGORY_GENERAL);
    mPos = mData;
    // The spare byte lies outside the readable range.
    mEnd = mData + size;
    mSize = size;
    mFreeOnClose = true;
    mAccess = READ | WRITE;
}

void DataChunk::clear()
{
    close();
    mData = mPos = mEnd = nullptr;
    mSize = 0;
}

std::size_t DataChunk::readUpTo(char* buffer, std::size_t maxCount)
{
    if (!mData)
    {
        buffer[0] = '\0';
        return 0;
    }
    // Stops at a space, tab or newline; the buffer needs maxCount + 1 bytes for the terminator.
    return readLine(buffer, maxCount, " \t\n");
}
}
