/*
 * Builds square 8-bit PNG files in memory and supplies the noise and rounding that pictures are
 * filled with. writePng packs the rows with zlib, wraps header, rows and end marker through
 * putChunk, and opens the file only once compression has succeeded. smoothNoise blends hashes from
 * latticeValue and keeps no state, so equal arguments give equal values.
 */
#include "SampleImages.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace
{
void putBigEndian(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// The length counts only the data, but the CRC also covers the type, so both are joined in body
// first.
void putChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    putBigEndian(out, std::uint32_t(data.size()));
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

float latticeValue(int x, int y, unsigned seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffff) / 65535.0f;
}
}

bool writePng(const std::string& path, int size, int channels, const std::vector<unsigned char>& pixels)
{
    std::vector<unsigned char> raw;
    raw.reserve(std::size_t(size) * std::size_t(size * channels + 1));
    for (int row = 0; row < size; ++row)
    {
        // Every PNG row begins with its filter type; 0 leaves the bytes as they are.
        raw.push_back(0);
        const auto begin = pixels.begin() + std::ptrdiff_t(row) * size * channels;
        raw.insert(raw.end(), begin, begin + size * channels);
    }
    // compress2 reads packedSize as the capacity and overwrites it with the length used, hence the
    // resize below.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::vector<unsigned char> header;
    putBigEndian(header, std::uint32_t(size));
    putBigEndian(header, std::uint32_t(size));
    header.push_back(8);                                 // bits per channel
    // Indexed by channel count, so entry 0 is a filler: 3 channels give type 2.
    static const unsigned char COLOUR_TYPES[] = {0, 0, 4, 2, 6};  // gray, gray+alpha, RGB, RGBA
    header.push_back(COLOUR_TYPES[channels]);
    header.push_back(0);                                 // deflate
    header.push_back(0);                                 // adaptive filtering
    header.push_back(0);                                 // no interlace
    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}

float smoothNoise(float x, float y, unsigned seed)
{
    // floor, unlike a cast, keeps the fraction in 0..1 below zero: -0.25 lies in cell -1 at 0.75.
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    // Flat at 0 and 1, so neighbouring cells join without a crease; 0.25 becomes 0.15625.
    const auto ease = [](float t) { return t * t * (3.0f - 2.0f * t); };
    const float u = ease(x - float(x0));
    const float v = ease(y - float(y0));
    const float top = latticeValue(x0, y0, seed) * (1.0f - u) + latticeValue(x0 + 1, y0, seed) * u;
    const float bottom = latticeValue(x0, y0 + 1, seed) * (1.0f - u) + latticeValue(x0 + 1, y0 + 1, seed) * u;
    return top * (1.0f - v) + bottom * v;
}

unsigned char toChannel(float share)
{
    // Clamping first keeps the cast in range; 0.5 gives 127.5, rounded to 128.
    return static_cast<unsigned char>(std::lround(std::clamp(share, 0.0f, 1.0f) * 255.0f));
}
