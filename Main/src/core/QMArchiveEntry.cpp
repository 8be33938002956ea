/*
 * Turns the archive's header and directory entries into little-endian bytes and back. Reading
 * checks the bounds before it changes the entry and returns the position after it, so calls can be
 * chained along a directory; writing appends to the caller's vector. The bare file name is derived
 * whenever the stored name is set, and the lookup key is made from it on request.
 */
#include "QMArchiveEntry.h"

#include "QMCC.h"

#include <algorithm>

namespace
{
// splitPath keeps the dot in the extension, so joining the parts gives "Icon.png" for
// "ui/Icon.png".
std::string fileNameOf(const std::string& storedName)
{
    std::string name, extension;
    splitPath(storedName, nullptr, &name, &extension);
    return name + extension;
}
}

std::uint16_t readLE16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readLE32(const std::uint8_t* p)
{
    // Each byte is widened before its shift; as a promoted int, p[3] from 0x80 up would not fit
    // once shifted by 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void appendLE16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendLE32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// mStoredName must stay declared before mFileName, which is built from it after the move.
QMArchiveEntry::QMArchiveEntry(std::string storedName, std::uint32_t size, std::uint32_t offset)
    : mStoredName(std::move(storedName)), mFileName(fileNameOf(mStoredName)), mSize(size), mOffset(offset)
{
}

const std::uint8_t* QMArchiveEntry::read(const std::uint8_t* position, const std::uint8_t* end)
{
    if (end - position < 2)
        return nullptr;
    const std::size_t nameLength = readLE16(position);
    // A 3-byte name needs 2 + 3 + 8 = 13 bytes from `position`.
    if (static_cast<std::size_t>(end - position) < 2 + nameLength + 8)
        return nullptr;
    mStoredName.assign(reinterpret_cast<const char*>(position + 2), nameLength);
    mFileName = fileNameOf(mStoredName);
    position += 2 + nameLength;
    mSize = readLE32(position);
    mOffset = readLE32(position + 4);
    return position + 8;
}

bool QMArchiveEntry::write(std::vector<std::uint8_t>& out) const
{
    if (mStoredName.size() > 0xFFFF)
        return false;
    appendLE16(out, static_cast<std::uint16_t>(mStoredName.size()));
    out.insert(out.end(), mStoredName.begin(), mStoredName.end());
    appendLE32(out, mSize);
    appendLE32(out, mOffset);
    return true;
}

std::string QMArchiveEntry::getKey() const
{
    std::string key = mFileName;
    // Only ASCII letters change, whatever the locale, so the bytes of UTF-8 names pass through.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return key;
}

void QMArchiveEntry::writeHeader(std::vector<std::uint8_t>& out, std::uint32_t count)
{
    out.insert(out.end(), SIGNATURE, SIGNATURE + 3);
    appendLE16(out, VERSION);
    appendLE32(out, count);
}
