#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes a ".qma" resource archive: the header, the directory, then each
// entry's data in the order added.  Used by the packing tool and by tests.
class QMArchiveWriter
{
public:
    // `storedName` may carry a directory part; lookups use the bare file name.
    void addData(const std::string& storedName, const std::string& bytes);
    // The file's bytes are read when the archive is written.
    void addFile(const std::string& storedName, const std::string& sourcePath);
    // Every file below `folder`, stored under its path relative to the folder
    // ("/" separated), in byte order of those paths.  False when the folder
    // cannot be listed.
    bool addFolder(const std::string& folder, std::string* error = nullptr);

    // With `totalSize` above the written size the file is extended to it with
    // a sparse tail.  False (with the reason in `error`, and no file left at
    // `path`) when a source cannot be read, a name is too long, the archive
    // would pass 4 GB or the content needs more than a nonzero `totalSize`.
    // A source that is the archive itself (packing a folder into itself) is
    // left out.
    bool write(const std::string& path, std::uint64_t totalSize = 0, std::string* error = nullptr) const;

    std::size_t entryCount() const { return mItems.size(); }

private:
    struct Item
    {
        std::string storedName;
        std::string bytes;
        std::string sourcePath;   // empty: the bytes are in `bytes`
    };
    static bool writeFile(const std::string& path, const std::vector<std::uint8_t>& directory,
                          const std::vector<const Item*>& items, const std::vector<std::uint64_t>& sizes,
                          std::string* error);

    std::vector<Item> mItems;
};
