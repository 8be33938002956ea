/*
 * Gives a test a folder of its own that vanishes with its object, and WAV bytes to put in it.
 * makeWave() assembles a file in memory with the little-endian helpers, and writeFile() stores
 * such bytes on disk.
 */
#pragma once

// Media files made by the tests at run time, in a temporary folder that goes
// with the fixture.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace testmedia
{
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the six X in place with a name not yet in use and makes the folder, so
        // the pattern itself becomes the path.
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-media-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder for the test in " + pattern);
        mPath = pattern;
    }
    ~TempFolder()
    {
        // The form with an error code does not throw for files it cannot remove; an exception
        // leaving a destructor would end the test program.
        std::error_code error;
        std::filesystem::remove_all(mPath, error);
    }
    // A copy would remove the folder while the other object still used it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string path() const { return mPath.string() + "/"; }
    std::string file(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

// Lowest byte first on any machine: 0x11223344 gives 44 33 22 11.
inline void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void putU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A 16-bit PCM RIFF file of `frames` frames of a square wave; `fmtSize` 16
// or 18; a "LIST" chunk before "fmt " when `extraChunk`.
inline std::vector<std::uint8_t> makeWave(std::uint32_t frames, std::uint16_t channels = 1,
                                          std::uint32_t rate = 22050, std::uint16_t fmtSize = 16,
                                          bool extraChunk = false)
{
    std::vector<std::uint8_t> body;
    body.insert(body.end(), {'W', 'A', 'V', 'E'});
    if (extraChunk)
    {
        body.insert(body.end(), {'L', 'I', 'S', 'T'});
        // The size counts the three bytes of content, not the padding byte that keeps the next
        // chunk on an even offset.
        putU32(body, 3);
        body.insert(body.end(), {'a', 'b', 'c', 0});   // odd size, padded
    }
    body.insert(body.end(), {'f', 'm', 't', ' '});
    putU32(body, fmtSize);
    putU16(body, 1);
    putU16(body, channels);
    putU32(body, rate);
    putU32(body, rate * channels * 2);
    putU16(body, static_cast<std::uint16_t>(channels * 2));
    putU16(body, 16);
    if (fmtSize == 18)
        putU16(body, 0);
    body.insert(body.end(), {'d', 'a', 't', 'a'});
    putU32(body, frames * channels * 2);
    for (std::uint32_t i = 0; i < frames * channels; ++i)
        putU16(body, (i / 20) % 2 ? 0x3000 : 0xD000);
    std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
    // The size leaves out the first eight bytes of the file: 100 mono frames with a 16-byte format
    // give 4 + 24 + 8 + 200 = 236, in a file of 244.
    putU32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}
}
