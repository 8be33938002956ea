#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a height map's file says of itself, read from its first bytes before
// the image codec sees it: the codec decodes a file whole before its size
// can be refused (a few megabytes of run-length TGA claiming 16384 x 16384
// cost hundreds of megabytes), and turns 16-bit and colour files into
// 8-bit grey images without a word.  The terrain reads the formats whose
// header is read here; any other file is refused by its header alone.
struct HeightMapHeader
{
    enum class Format
    {
        Unknown,     // no format the terrain reads
        Broken,      // the format's signature, but its header is cut short or damaged
        Png,
        GreyMap,     // Netpbm: P2 and P5 grey, P3 and P6 colour
        Targa,
        Bitmap
    };

    Format format = Format::Unknown;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitsPerSample = 0;   // of one channel
    int channels = 0;        // 1 for grey; a palette counts as 3

    // The bytes looked at: every format's header fits, a Netpbm header with
    // its comments unless they are long.
    static constexpr std::size_t BYTES_NEEDED = 256;

    bool isKnown() const { return format != Format::Unknown && format != Format::Broken; }

    // `bytes` are the file's first bytes (at most BYTES_NEEDED are looked at);
    // `fileName` tells a TGA, which has no signature, by its ending.
    static HeightMapHeader read(const unsigned char* bytes, std::size_t size, const std::string& fileName);
};
