/*
 * Collects items in memory or by path and packs them into one archive. Nothing is written until
 * the layout is settled: write() drops the target itself from the items, measures the rest, builds
 * the directory with final offsets, and only then lets writeFile() create the file and copy the
 * data. The filtered items and their sizes are parallel lists, and the data must follow in the
 * same order, because the offsets are running sums over them.
 */
#include "QMArchiveWriter.h"

#include "QMArchiveEntry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace
{
// Returns false so that a caller can report and leave in one statement; `error` may be null.
bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}
}

void QMArchiveWriter::addData(const std::string& storedName, const std::string& bytes)
{
    // The empty source path marks the item as held in memory, even when `bytes` is empty too.
    mItems.push_back(Item{storedName, bytes, std::string()});
}

void QMArchiveWriter::addFile(const std::string& storedName, const std::string& sourcePath)
{
    mItems.push_back(Item{storedName, std::string(), sourcePath});
}

bool QMArchiveWriter::addFolder(const std::string& folder, std::string* error)
{
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code code;
    for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
        if (it->is_regular_file(code))
            files.emplace_back(it->path().lexically_relative(folder).generic_string(), it->path().string());
    // Items are added only after the whole listing succeeded, so a failure here leaves the writer
    // as it was.
    if (code)
        return fail(error, "cannot list '" + folder + "': " + code.message());
    // Directory iteration has no defined order; sorting makes the same folder give the same entry
    // order.
    std::sort(files.begin(), files.end());
    for (const auto& [storedName, sourcePath] : files)
        addFile(storedName, sourcePath);
    return true;
}

namespace
{
// True when the item reads the file about to be written: an archive packed from
// its own folder must not swallow its earlier self, nor the copy being written.
bool readsTarget(const std::string& sourcePath, const std::string& target)
{
    std::error_code code;
    // Compares the files themselves, not the spelling of their paths. An error, as when the target
    // does not exist yet, counts as "not the same".
    return !sourcePath.empty() && std::filesystem::equivalent(sourcePath, target, code);
}
}

bool QMArchiveWriter::write(const std::string& path, std::uint64_t totalSize, std::string* error) const
{
    // The target is filtered out before anything is measured, since opening it for writing empties
    // it.
    std::vector<const Item*> items;
    for (const Item& item : mItems)
        if (!readsTarget(item.sourcePath, path))
            items.push_back(&item);
    std::uint64_t directorySize = QMArchiveEntry::HEADER_SIZE;
    std::vector<std::uint64_t> sizes;
    for (const Item* entry : items)
    {
        const Item& item = *entry;
        if (item.storedName.size() > 0xFFFF)
            return fail(error, "name too long: '" + item.storedName.substr(0, 64) + "…'");
        // The directory's full length must be known before the first offset can be given. Names
        // "a" and "b" make it 9 + 11 + 11 = 31 bytes.
        directorySize += item.storedName.size() + 10;
        std::error_code code;
        const std::uint64_t size = item.sourcePath.empty() ? item.bytes.size()
                                                           : std::filesystem::file_size(item.sourcePath, code);
        if (code)
            return fail(error, "cannot read '" + item.sourcePath + "': " + code.message());
        sizes.push_back(size);
    }
    std::vector<std::uint8_t> directory;
    QMArchiveEntry::writeHeader(directory, static_cast<std::uint32_t>(items.size()));
    std::uint64_t offset = directorySize;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        // The end of the data is checked, not just its start, in 64 bits so the sum cannot wrap at
        // 4 GB. With a 31-byte directory and items of 5 and 7 bytes, the offsets are 31 and 36 and
        // the end is 43.
        if (offset + sizes[i] > UINT32_MAX)
            return fail(error, "archive passes 4 GB at '" + items[i]->storedName + "'");
        // The result of write() needs no check here: names over 65535 bytes were turned away in
        // the loop above.
        QMArchiveEntry(items[i]->storedName, static_cast<std::uint32_t>(sizes[i]), static_cast<std::uint32_t>(offset))
            .write(directory);
        offset += sizes[i];
    }
    // A `totalSize` of zero means no fixed size. This test comes before the file is opened, so an
    // existing archive survives the refusal.
    if (totalSize != 0 && totalSize < offset)
        return fail(error, "the content needs " + std::to_string(offset) + " bytes, more than the size "
                           + std::to_string(totalSize) + " asked for");
    if (!writeFile(path, directory, items, sizes, error))
        return false;
    if (totalSize > offset)
    {
        std::error_code code;
        std::filesystem::resize_file(path, totalSize, code);   // the tail stays a hole on disk
        if (code)
        {
            std::filesystem::remove(path, code);
            return fail(error, "cannot extend '" + path + "'");
        }
    }
    return true;
}

bool QMArchiveWriter::writeFile(const std::string& path, const std::vector<std::uint8_t>& directory,
                                const std::vector<const Item*>& items, const std::vector<std::uint64_t>& sizes,
                                std::string* error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return fail(error, "cannot create '" + path + "'");
    // A half-written archive would load as a damaged one: leave none behind.
    const auto failAndRemove = [&](const std::string& text) {
        // The stream is closed first, so nothing is still buffered for the file when it is
        // removed.
        out.close();
        std::error_code code;
        std::filesystem::remove(path, code);
        return fail(error, text);
    };
    out.write(reinterpret_cast<const char*>(directory.data()), static_cast<std::streamsize>(directory.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const Item& item = *items[i];
        if (item.sourcePath.empty())
        {
            out.write(item.bytes.data(), static_cast<std::streamsize>(item.bytes.size()));
            continue;
        }
        std::ifstream in(item.sourcePath, std::ios::binary);
        // Inserting a stream buffer that yields no characters sets the fail bit, so empty sources
        // are skipped. For the others the same bit reports a source that could not be opened.
        if (sizes[i] && !(out << in.rdbuf()))
            return failAndRemove("cannot copy '" + item.sourcePath + "'");
    }
    out.close();
    // Closing flushes the last buffered bytes, so the state is tested only now; it also still
    // holds a failure from any earlier write.
    if (!out)
        return failAndRemove("cannot write '" + path + "'");
    return true;
}
