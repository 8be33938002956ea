#pragma once

#include <OgreDataStream.h>

namespace OgreExt
{
// A block of bytes in memory with a read position: the engine's memory stream
// with the reading helpers the game's parsers use.  Owns its bytes.
class DataChunk : public Ogre::MemoryDataStream
{
public:
    DataChunk();
    explicit DataChunk(std::size_t size);
    // A named chunk: the engine's script parsers name the stream in their messages.
    DataChunk(const Ogre::String& name, std::size_t size);

    // Drops the current bytes and makes room for `size` new ones (contents
    // unset), the read position at the start.
    void allocate(std::size_t size);
    // Drops the bytes; the chunk is empty and at its end.
    void clear();
    // Reads at most `maxCount` characters up to a blank, a tab or a line feed
    // into `buffer` (zero-terminated, so it needs maxCount + 1 bytes) and
    // consumes that delimiter; returns how many characters it stored.
    std::size_t readUpTo(char* buffer, std::size_t maxCount);
};
}
