/*
 * Reads and writes a small binary format of two sizes and raw cell bytes. The reader checks the
 * header step by step against the real file length before it allocates, and hands over its results
 * only at the very end. The encode and decode helpers fix the byte order of the sizes, whatever
 * the machine's own order is.
 */
#include "GridFile.h"

#include "Log.h"

#include <fstream>
#include <limits>

namespace
{
const std::int64_t GRID_HEADER_BYTES = 8;

void refuseGridFile(const char* source, const std::string& path, const std::string& reason)
{
    logError(source, "the grid file " + path + " is refused: " + reason);
}

std::string gridSizeText(std::int32_t width, std::int32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}
}

std::int32_t GridFile::decodeInt32(const unsigned char* bytes)
{
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not
    // overflow a signed int. The bytes 2C 01 00 00 give 300.
    const std::uint32_t value = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8)
                                | (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
    return static_cast<std::int32_t>(value);
}

void GridFile::encodeInt32(std::int32_t value, unsigned char* bytes)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        bytes[k] = static_cast<unsigned char>((bits >> (8 * k)) & 0xFF);
}

bool GridFile::read(const std::string& path, std::size_t cellBytes, const char* source, std::int32_t& width,
                    std::int32_t& height, std::vector<unsigned char>& cells)
{
    // Opening at the end makes tellg return the file's length; the seek back to 0 must come before
    // the header is read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
    {
        logWarning(source, "cannot open the grid file " + path);
        return false;
    }
    const std::int64_t length = static_cast<std::int64_t>(in.tellg());
    in.seekg(0);
    unsigned char header[GRID_HEADER_BYTES] = {};
    // A failed tellg returns -1, which is below 8 and so is refused here too.
    if (length < GRID_HEADER_BYTES || !in.read(reinterpret_cast<char*>(header), GRID_HEADER_BYTES))
    {
        refuseGridFile(source, path, "it is shorter than its 8-byte header");
        return false;
    }
    const std::int32_t readWidth = decodeInt32(header);
    const std::int32_t readHeight = decodeInt32(header + 4);
    if (readWidth <= 0 || readHeight <= 0)
    {
        refuseGridFile(source, path, "its size " + gridSizeText(readWidth, readHeight) + " is not positive");
        return false;
    }
    // The product is taken in 64 bits: in 32 bits 65536 x 65536 would wrap to 0 and pass the limit
    // below.
    const std::int64_t count = std::int64_t(readWidth) * std::int64_t(readHeight);
    if (count > std::numeric_limits<std::int32_t>::max())
    {
        refuseGridFile(source, path, "its size " + gridSizeText(readWidth, readHeight) + " is too large");
        return false;
    }
    const std::int64_t bytes = count * static_cast<std::int64_t>(cellBytes);
    // The length has to match exactly, so trailing bytes are refused as well: a 3 x 2 grid of
    // 2-byte cells must be 8 + 12 = 20 bytes. Testing it before the vector is made keeps a false
    // header from asking for more memory than the file has bytes.
    if (length != GRID_HEADER_BYTES + bytes)
    {
        refuseGridFile(source, path, "it holds " + std::to_string(length) + " bytes where its size asks for "
                                         + std::to_string(GRID_HEADER_BYTES + bytes));
        return false;
    }
    std::vector<unsigned char> read(static_cast<std::size_t>(bytes));
    if (!in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(bytes)))
    {
        refuseGridFile(source, path, "its cells cannot be read");
        return false;
    }
    width = readWidth;
    height = readHeight;
    cells.swap(read);
    return true;
}

bool GridFile::write(const std::string& path, std::int32_t width, std::int32_t height, const unsigned char* cells,
                     std::size_t byteCount)
{
    // Truncation happens on opening, so the old contents are gone even if a later write fails.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    unsigned char header[GRID_HEADER_BYTES] = {};
    encodeInt32(width, header);
    encodeInt32(height, header + 4);
    out.write(reinterpret_cast<const char*>(header), GRID_HEADER_BYTES);
    // The byte count is written as given, without a check against the sizes; the caller must pass
    // width × height × cell bytes, or read will refuse the file.
    out.write(reinterpret_cast<const char*>(cells), static_cast<std::streamsize>(byteCount));
    return static_cast<bool>(out);
}
