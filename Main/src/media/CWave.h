#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The first 18 bytes of a WAV file's "fmt " chunk, little-endian on disk.
struct WaveFormat
{
    std::uint16_t formatTag = 0;       // 1 = PCM
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;       // only present in an 18-byte chunk; 0 otherwise
};

// One sound-effect file held in memory for the whole run: the sample data of
// its "data" chunk and its format.  Shared between the wave cache and every
// sound entry that plays it.  Main thread only.
class CWave
{
public:
    // Loads the file at once; see isLoaded().
    explicit CWave(const std::string& path);
    CWave(const WaveFormat& format, std::vector<std::uint8_t> data);

    bool isLoaded() const { return mLoaded; }
    std::uint32_t getSize() const { return static_cast<std::uint32_t>(mData.size()); }
    const std::uint8_t* getData() const { return mData.data(); }
    const WaveFormat& getFormat() const { return mFormat; }

    // Reads a RIFF "WAVE" file; false, after logging which step failed, leaves
    // the wave unloaded.
    bool LoadWaveFile(const std::string& path);

private:
    bool mLoaded = false;
    std::vector<std::uint8_t> mData;
    WaveFormat mFormat;
};
