#include "HeightMapHeader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
using Format = HeightMapHeader::Format;

std::uint32_t bigEndianWord(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

std::uint32_t littleEndian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

HeightMapHeader make(Format format, std::uint32_t width, std::uint32_t height, int bits, int channels)
{
    HeightMapHeader header;
    header.format = format;
    header.width = width;
    header.height = height;
    header.bitsPerSample = bits;
    header.channels = channels;
    return header;
}

HeightMapHeader broken()
{
    HeightMapHeader header;
    header.format = Format::Broken;
    return header;
}

// The signature, then the header chunk: width, height, depth, colour type.
HeightMapHeader readPng(const unsigned char* bytes, std::size_t size)
{
    if (size < 26 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return broken();
    // Colour types: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA.
    static const int CHANNELS[] = {1, 0, 3, 3, 2, 0, 4};
    const int type = bytes[25];
    const int channels = type < 7 ? CHANNELS[type] : 0;
    return make(Format::Png, bigEndianWord(bytes + 16), bigEndianWord(bytes + 20), bytes[24], channels);
}

// Netpbm: width, height and the largest sample as decimal numbers between
// blanks and comments.
HeightMapHeader readGreyMap(const unsigned char* bytes, std::size_t size)
{
    unsigned long long numbers[3] = {};
    std::size_t at = 2;
    for (unsigned long long& number : numbers)
    {
        for (bool comment = false; at < size && (comment || std::isspace(bytes[at]) != 0 || bytes[at] == '#'); ++at)
            comment = bytes[at] == '#' || (comment && bytes[at] != '\n');
        if (at >= size || std::isdigit(bytes[at]) == 0)
            return broken();
        for (; at < size && std::isdigit(bytes[at]) != 0; ++at)
            number = std::min(number * 10 + (bytes[at] - '0'), 0xFFFFFFFFull);
    }
    // A number running into the end of what was read may go on in the file.
    if (at >= size)
        return broken();
    const bool grey = bytes[1] == '2' || bytes[1] == '5';
    return make(Format::GreyMap, std::uint32_t(numbers[0]), std::uint32_t(numbers[1]), numbers[2] > 255 ? 16 : 8,
                grey ? 1 : 3);
}

// TGA: an 18-byte header of little-endian fields.  Image types 1 and 9 are
// colour-mapped, 2 and 10 true colour, 3 and 11 grey (the second of each
// run-length coded).
HeightMapHeader readTarga(const unsigned char* bytes, std::size_t size)
{
    if (size < 18)
        return broken();
    const int type = bytes[2];
    const int base = type > 8 ? type - 8 : type;
    if (base < 1 || base > 3)
        return HeightMapHeader();
    const int depth = bytes[16];
    const int channels = base == 3 ? 1 : 3;
    const int bits = base == 3 ? depth : 8;
    return make(Format::Targa, littleEndian(bytes + 12, 2), littleEndian(bytes + 14, 2), bits, channels);
}

// BMP: the file header, then an info header whose size says its kind; the
// 12-byte core header has 16-bit sizes.  The codec decodes every bitmap to
// colour, an 8-bit one through its palette: none is a grey map.
HeightMapHeader readBitmap(const unsigned char* bytes, std::size_t size)
{
    if (size < 26)
        return broken();
    const std::uint32_t infoSize = littleEndian(bytes + 14, 4);
    if (infoSize == 12)
        return make(Format::Bitmap, littleEndian(bytes + 18, 2), littleEndian(bytes + 20, 2), 8, 3);
    if (size < 30 || infoSize < 40)
        return broken();
    // A negative height stores the rows top down.
    const auto height = static_cast<std::int32_t>(littleEndian(bytes + 22, 4));
    const std::uint32_t rows = height < 0 ? std::uint32_t(0) - std::uint32_t(height) : std::uint32_t(height);
    return make(Format::Bitmap, littleEndian(bytes + 18, 4), rows, 8, 3);
}

bool endsWithTga(const std::string& fileName)
{
    if (fileName.size() < 4)
        return false;
    std::string ending = fileName.substr(fileName.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    return ending == ".tga";
}
}

HeightMapHeader HeightMapHeader::read(const unsigned char* bytes, std::size_t size, const std::string& fileName)
{
    static const unsigned char PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    size = std::min(size, BYTES_NEEDED);
    if (size >= sizeof PNG_SIGNATURE && std::memcmp(bytes, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0)
        return readPng(bytes, size);
    if (size >= 2 && bytes[0] == 'P' && std::strchr("2356", bytes[1]) != nullptr && bytes[1] != '\0')
        return readGreyMap(bytes, size);
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return readBitmap(bytes, size);
    if (endsWithTga(fileName))
        return readTarga(bytes, size);
    return HeightMapHeader();
}
