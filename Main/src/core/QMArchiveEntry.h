#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One directory entry of a ".qma" resource archive.  The file starts with the
// signature "QMA", a 16-bit version (1) and a 32-bit entry count, then the
// directory; each entry is a 16-bit name length, the name (it may carry a
// directory part), the 32-bit data size and the 32-bit data offset from the
// start of the file.  All numbers are little-endian, nothing is padded.  The
// data may lie anywhere in the file.
class QMArchiveEntry
{
public:
    static constexpr char SIGNATURE[3] = {'Q', 'M', 'A'};
    static constexpr std::uint16_t VERSION = 1;
    static constexpr std::size_t HEADER_SIZE = 9;

    QMArchiveEntry() = default;
    QMArchiveEntry(std::string storedName, std::uint32_t size, std::uint32_t offset);

    // Reads the entry at `position`; the position after it, or null when the
    // entry would run past `end`.
    const std::uint8_t* read(const std::uint8_t* position, const std::uint8_t* end);
    // Appends the entry in the directory layout; false for a name longer than 65535 bytes.
    bool write(std::vector<std::uint8_t>& out) const;
    std::size_t writtenSize() const { return mStoredName.size() + 10; }

    const std::string& getStoredName() const { return mStoredName; }
    // The stored name without its directory part.
    const std::string& getFileName() const { return mFileName; }
    // The lookup key: the file name in lower case.
    std::string getKey() const;
    std::uint32_t getSize() const { return mSize; }
    std::uint32_t getOffset() const { return mOffset; }
    // Which archive file of the folder holds the data.
    std::size_t getFileIndex() const { return mFileIndex; }
    void setFileIndex(std::size_t index) { mFileIndex = index; }

    // The header of an archive with `count` entries.
    static void writeHeader(std::vector<std::uint8_t>& out, std::uint32_t count);

private:
    std::string mStoredName;
    std::string mFileName;
    std::uint32_t mSize = 0;
    std::uint32_t mOffset = 0;
    std::size_t mFileIndex = 0;
};

// Little-endian helpers of the archive format.
std::uint16_t readLE16(const std::uint8_t* p);
std::uint32_t readLE32(const std::uint8_t* p);
void appendLE16(std::vector<std::uint8_t>& out, std::uint16_t value);
void appendLE32(std::vector<std::uint8_t>& out, std::uint32_t value);
