#include "CWave.h"

#include "Log.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
std::uint32_t readU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t readU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// A chunk inside [begin, end): its payload offset and size.
struct Chunk
{
    std::size_t offset = 0;
    std::uint32_t size = 0;
};

// RIFF chunks are padded to an even size; a chunk that claims more bytes than
// the file holds is not found.
bool findChunk(const std::vector<std::uint8_t>& file, std::size_t begin, std::size_t end, const char* id, Chunk& out)
{
    std::size_t at = begin;
    while (at + 8 <= end)
    {
        const std::uint32_t size = readU32(&file[at + 4]);
        if (size > end - (at + 8))
            return false;
        if (std::memcmp(&file[at], id, 4) == 0)
        {
            out.offset = at + 8;
            out.size = size;
            return true;
        }
        at += 8 + size + (size & 1u);
    }
    return false;
}

// No sound card plays faster; a larger rate is a damaged header, and the
// device would refuse the buffer later without a word.
const std::uint32_t MAX_SAMPLE_RATE = 384000;

bool isPlayable(const WaveFormat& format)
{
    return format.formatTag == 1 && (format.channels == 1 || format.channels == 2)
           && (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.samplesPerSec > 0
           && format.samplesPerSec <= MAX_SAMPLE_RATE
           && format.blockAlign == format.channels * (format.bitsPerSample / 8);
}

std::string describe(const WaveFormat& format)
{
    return "format tag " + std::to_string(format.formatTag) + ", " + std::to_string(format.channels)
           + " channels, " + std::to_string(format.bitsPerSample) + " bits, "
           + std::to_string(format.samplesPerSec) + " Hz, blocks of " + std::to_string(format.blockAlign) + " bytes";
}

bool fail(const char* text)
{
    logError("CWave::LoadWaveFile", std::string("\"") + text + "\"");
    return false;
}
}

CWave::CWave(const std::string& path)
{
    mLoaded = LoadWaveFile(path);
}

CWave::CWave(const WaveFormat& format, std::vector<std::uint8_t> data)
    : mLoaded(true), mData(std::move(data)), mFormat(format)
{
}

bool CWave::LoadWaveFile(const std::string& path)
{
    mLoaded = false;
    mData.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("hMMIO == NULL");
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    if (file.size() < 12 || std::memcmp(&file[0], "RIFF", 4) != 0 || std::memcmp(&file[8], "WAVE", 4) != 0)
        return fail("result != MMSYSERR_NOERROR");
    const std::size_t riffEnd = std::min<std::size_t>(file.size(), std::size_t(8) + readU32(&file[4]));

    Chunk fmt;
    if (!findChunk(file, 12, riffEnd, "fmt ", fmt))
        return fail("result != MMSYSERR_NOERROR");
    if (fmt.size < 16)
        return fail("bytesRead == -1");
    // A plain PCM "fmt " chunk has 16 bytes; the 18th-byte size field is then 0.
    const std::uint8_t* f = &file[fmt.offset];
    mFormat.formatTag = readU16(f);
    mFormat.channels = readU16(f + 2);
    mFormat.samplesPerSec = readU32(f + 4);
    mFormat.avgBytesPerSec = readU32(f + 8);
    mFormat.blockAlign = readU16(f + 12);
    mFormat.bitsPerSample = readU16(f + 14);
    mFormat.extraSize = fmt.size >= 18 ? readU16(f + 16) : 0;

    // Only what the sound device can play is kept: anything else would sit in
    // the cache and never be heard, without a word.
    if (!isPlayable(mFormat))
    {
        logWarning("CWave::LoadWaveFile", "'" + path + "' has a sample format the sound device cannot play ("
                   + describe(mFormat) + "); only 8- or 16-bit PCM in one or two channels, at most "
                   + std::to_string(MAX_SAMPLE_RATE) + " Hz, in whole sample frames is");
        return false;
    }

    Chunk data;
    if (!findChunk(file, 12, riffEnd, "data", data))
        return fail("result != MMSYSERR_NOERROR");
    mData.assign(file.begin() + static_cast<std::ptrdiff_t>(data.offset),
                 file.begin() + static_cast<std::ptrdiff_t>(data.offset + data.size));
    mLoaded = true;
    return true;
}
