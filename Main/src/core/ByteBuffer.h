#pragma once

#include "SharedRef.h"

#include <cstdint>
#include <iosfwd>
#include <string>

// An owned block of bytes: the value of a binary attribute and the payload that
// network messages carry.  Size 0 means no block at all.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::uint32_t size);   // contents unset
    ByteBuffer(const void* source, std::uint32_t size);
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    virtual ~ByteBuffer();

    std::uint8_t* data() { return mData; }
    const std::uint8_t* data() const { return mData; }
    std::uint32_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }

private:
    std::uint8_t* mData = nullptr;
    std::uint32_t mSize = 0;
};

SharedRef<ByteBuffer> makeByteBuffer();

// Reads a counted string of the game's cache files: a 32-bit little-endian
// count, then that many bytes ending in a zero byte.  The result is the bytes
// before the first zero.  A count larger than what the stream still holds is an
// error: `ok` becomes false and nothing is allocated for it.
std::string readCountedString(std::istream& in, bool& ok);
// Writes what readCountedString reads back: the count covers the text and
// its ending zero byte.
void writeCountedString(std::ostream& out, const std::string& text);
