#pragma once

#include "NetDataChunk.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads a chunk's fields in the order its sender wrote them.  It never reads
// past the payload, which came from another machine: a field that would run
// past it reads as zero and marks the payload short.
class NetChunkReader
{
public:
    explicit NetChunkReader(const NetDataChunk& chunk) : mChunk(chunk), mCursor(chunk.data) {}

    template <class T>
    T read()
    {
        T value{};
        if (take(sizeof(T)))
            mCursor = mChunk.getValue(mCursor, value);
        return value;
    }
    // The chunk's string form: a 16-bit count, then the bytes.
    std::string readString()
    {
        const auto length = read<std::uint16_t>();
        if (!take(length))
            return std::string();
        std::string text(reinterpret_cast<const char*>(mCursor), length);
        mCursor += length;
        return text;
    }
    bool isShort() const { return mShort; }
    std::size_t getRemaining() const
    {
        const auto used = static_cast<std::size_t>(mCursor - mChunk.data);
        return used < mChunk.size ? mChunk.size - used : 0;
    }
    const NetDataChunk& getChunk() const { return mChunk; }

private:
    bool take(std::size_t length)
    {
        // The size came from another machine: never trust it past the buffer.
        if (mShort || mChunk.size > NetDataChunk::MAX_DATA || length > getRemaining())
            mShort = true;
        return !mShort;
    }

    const NetDataChunk& mChunk;
    const std::uint8_t* mCursor;
    bool mShort = false;
};
