/*
 * Keeps a heap block together with its size, and moves strings with a 32-bit count in front
 * through streams. Copies are deep, so each buffer frees its own block. The string functions stand
 * apart and do not use the buffer.
 */
#include "ByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

ByteBuffer::ByteBuffer(std::uint32_t size)
    : mData(size ? new std::uint8_t[size] : nullptr), mSize(size)
{
}

ByteBuffer::ByteBuffer(const void* source, std::uint32_t size)
    : ByteBuffer(size)
{
    // Copying an empty buffer arrives here with a null source and no block, which memcpy must not
    // be given.
    if (size)
        std::memcpy(mData, source, size);
}

ByteBuffer::ByteBuffer(const ByteBuffer& other)
    : ByteBuffer(other.mData, other.mSize)
{
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    if (this != &other)
    {
        // The copy comes first, so a failed allocation leaves this buffer unchanged; the old block
        // is freed with copy at the end of the scope.
        ByteBuffer copy(other);
        std::swap(mData, copy.mData);
        std::swap(mSize, copy.mSize);
    }
    return *this;
}

ByteBuffer::~ByteBuffer()
{
    delete[] mData;
}

SharedRef<ByteBuffer> makeByteBuffer()
{
    return SharedRef<ByteBuffer>(new ByteBuffer());
}

std::string readCountedString(std::istream& in, bool& ok)
{
    unsigned char countBytes[4];
    // Stays false until the last byte is in, so each early return reports failure.
    ok = false;
    if (!in.read(reinterpret_cast<char*>(countBytes), 4))
        return std::string();
    const std::uint32_t count = countBytes[0] | (countBytes[1] << 8) | (countBytes[2] << 16)
        | (static_cast<std::uint32_t>(countBytes[3]) << 24);
    // Read in bounded steps so a corrupt count cannot ask for a huge allocation:
    // the string grows only as far as the stream really holds bytes.
    std::string bytes;
    std::uint32_t left = count;
    char step[4096];
    while (left > 0)
    {
        const std::uint32_t n = std::min<std::uint32_t>(left, sizeof step);
        if (!in.read(step, n))
            return std::string();
        bytes.append(step, n);
        left -= n;
    }
    ok = true;
    const std::size_t zero = bytes.find('\0');
    return zero == std::string::npos ? bytes : bytes.substr(0, zero);
}

void writeCountedString(std::ostream& out, const std::string& text)
{
    // The text "abc" is written as the count 4, then the three letters and the zero.
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    const unsigned char countBytes[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                                         static_cast<unsigned char>(count >> 16),
                                         static_cast<unsigned char>(count >> 24)};
    out.write(reinterpret_cast<const char*>(countBytes), 4);
    out.write(text.c_str(), static_cast<std::streamsize>(count));
}
