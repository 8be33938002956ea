/*
 * Presents the .qma files of one folder to the engine as a single flat, read-only archive. Loading
 * reads the directory of each file into one table keyed by lower-case name, where later files
 * override earlier ones. Entries refer to their file by its index in mFiles, so the table and the
 * file list are filled and cleared together. The descriptors stay open until unload, and a read
 * maps just the pages that hold the entry and copies them out.
 */
#include "QMArchive.h"

#include "Log.h"

#include <OgreExt/DataChunk.h>
#include <OgreExt/Exception.h>
#include <OgreExt/PlainText.h>
#include <OgreString.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The directory must lie within this first part of each archive file.
const std::uint64_t DIRECTORY_LIMIT = 50000000;

bool hasQmaExtension(const std::string& name)
{
    // The length test keeps the subtraction from wrapping and refuses a file named just ".qma";
    // "A.QMA" passes.
    return name.size() > 4 && OgreExt::PlainText::lowered(name.substr(name.size() - 4)) == ".qma";
}

// A view over whole pages: unmapped when it goes out of scope.
struct PageView
{
    void* base = MAP_FAILED;
    std::size_t length = 0;
    // The offset must be a multiple of the page size, as mmap demands. A length of zero, which
    // mmap refuses, is not tried and leaves the view not ok.
    PageView(int fd, std::uint64_t offset, std::size_t bytes, int flags)
        : length(bytes)
    {
        if (bytes)
            base = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | flags, fd, static_cast<off_t>(offset));
    }
    ~PageView()
    {
        if (base != MAP_FAILED)
            munmap(base, length);
    }
    // A copy would unmap the same pages twice.
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;
    bool ok() const { return base != MAP_FAILED; }
    const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(base); }
};

// Does not return, so a caller that still owns a descriptor has to close it first.
[[noreturn]] void failWithSystemError(int number, const std::string& description, const char* source)
{
    logError(source, std::strerror(errno));
    OgreExt::throwEngineException(number, description, source, __FILE__, __LINE__);
}
}

QMArchive::QMArchive(const Ogre::String& folder, const Ogre::String& type)
    : Ogre::Archive(folder, type), mGranularity(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
{
}

QMArchive::~QMArchive()
{
    unload();
}

// Starts from an empty state, so a second load reads the folder afresh instead of adding to the
// old table.
void QMArchive::load()
{
    unload();
    // Full paths throughout: the process's current directory is never changed,
    // and the installed files' attributes are left alone.
    std::vector<std::string> names;
    // With an error code the folder iterator reports failure here instead of throwing its own
    // exception type, and the engine gets one of its own.
    std::error_code code;
    fs::directory_iterator it(mName.empty() ? fs::path(".") : fs::path(mName), code);
    if (code)
    {
        logError("QMArchive::load", code.message());
        OgreExt::throwEngineException(7, "Cannot change folder to" + mName, "QMArchive::load", __FILE__, __LINE__);
    }
    for (; it != fs::directory_iterator(); it.increment(code))
    {
        const std::string name = it->path().filename().string();
        if (!hasQmaExtension(name) || it->is_directory(code))
            continue;
        // Opening a pipe or a device would wait for a writer that never comes.
        if (it->is_regular_file(code))
            names.push_back(name);
        else
            logWarning("QMArchive::load", "'" + name + "' is not a regular file; skipped");
    }
    // The listing order is unspecified, and the order decides which copy of a resource wins. After
    // sorting, an entry in b.qma replaces its namesake in a.qma. The comparison is by character
    // code, so "B.qma" comes before "a.qma".
    std::sort(names.begin(), names.end());
    try
    {
        for (const std::string& name : names)
            loadFile(name);
    }
    catch (...)
    {
        // One bad file fails the whole folder; this closes the files already accepted and drops
        // their entries.
        unload();
        throw;
    }
    mLoaded = true;
}

// Owns the descriptor until it is pushed to mFiles, so the error paths before that close it
// themselves; from then on unload does.
void QMArchive::loadFile(const std::string& fileName)
{
    const std::string path = (fs::path(mName.empty() ? "." : mName) / fileName).string();
    // Non-blocking, in case the file became a pipe since the folder was listed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        failWithSystemError(9, "Cannot open file " + fileName, "QMArchive::load");
    struct stat info;
    // Tests the opened file rather than its path, so the answer is about the very file that will
    // be mapped. An empty file is refused, as it cannot be mapped.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
    {
        ::close(fd);
        failWithSystemError(9, "Cannot create file mapping for " + fileName, "QMArchive::load");
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(info.st_size);
    // A file of 60000000 bytes is mapped up to 50000000. Entry data may lie beyond the view, which
    // is why entries are checked against the file size.
    const std::size_t viewSize = static_cast<std::size_t>(std::min(fileSize, DIRECTORY_LIMIT));
    PageView view(fd, 0, viewSize, 0);
    if (!view.ok())
    {
        ::close(fd);
        failWithSystemError(9, "Cannot map view of file " + fileName, "QMArchive::load");
    }
    // Closes the descriptor and throws, so the code after a call can rely on the check having
    // passed. The view stays readable after the close and is unmapped as the stack unwinds.
    const auto bad = [&](const std::string& description) {
        ::close(fd);
        OgreExt::throwEngineException(9, description + fileName, "QMArchive::load", __FILE__, __LINE__);
    };
    const std::uint8_t* position = view.bytes();
    const std::uint8_t* end = position + viewSize;
    // The length comes first so that a tiny file is not read past its end.
    if (viewSize < 3 || std::memcmp(position, QMArchiveEntry::SIGNATURE, 3) != 0)
        bad("Bad archive signature ");
    if (viewSize < QMArchiveEntry::HEADER_SIZE)
        bad("Bad archive directory ");
    // The version takes bytes 3 and 4, the entry count bytes 5 to 8.
    if (readLE16(position + 3) != QMArchiveEntry::VERSION)
        bad("Unsupported archive version ");
    const std::uint32_t count = readLE32(position + 5);
    position += QMArchiveEntry::HEADER_SIZE;

    // The whole directory is checked before any entry joins the table.
    std::vector<QMArchiveEntry> read(count ? std::min<std::uint32_t>(count, viewSize / 10) : 0);
    if (read.size() != count)
        bad("Bad archive directory ");
    for (QMArchiveEntry& entry : read)
    {
        // Each read returns where the next entry starts, or null when the entry does not parse
        // within the view.
        position = entry.read(position, end);
        if (!position)
            bad("Bad archive directory ");
        // Added in 64 bits: an offset of 4294967295 plus a size of 2 would wrap to 1 in 32 bits
        // and pass.
        if (static_cast<std::uint64_t>(entry.getOffset()) + entry.getSize() > fileSize)
            bad("Bad archive entry " + entry.getStoredName() + " in ");
        // The index this file is about to get: it is pushed to mFiles only after all its entries
        // have passed.
        entry.setFileIndex(mFiles.size());
    }
    mFiles.push_back(ArchiveFile{path, fd, fileSize});
    for (QMArchiveEntry& entry : read)
    {
        std::string key = entry.getKey();
        // emplace would keep an existing entry, so the old one is removed to let the later copy
        // win, also for a name repeated within one file.
        mEntries.erase(key);
        mEntries.emplace(std::move(key), std::move(entry));
    }
}

void QMArchive::unload()
{
    for (const ArchiveFile& file : mFiles)
        ::close(file.fd);
    mFiles.clear();
    mEntries.clear();
    mLoaded = false;
}

// The pointer goes into the table and is valid only until the next load or unload.
const QMArchiveEntry* QMArchive::findEntry(const Ogre::String& name) const
{
    const auto it = mEntries.find(OgreExt::PlainText::lowered(name));
    return it == mEntries.end() ? nullptr : &it->second;
}

// False means an unknown name, with the chunk untouched; a failed mapping throws. An empty entry
// succeeds without mapping anything.
bool QMArchive::fileRead(const Ogre::String& name, OgreExt::DataChunk& chunk) const
{
    const QMArchiveEntry* entry = findEntry(name);
    if (!entry)
        return false;
    chunk.allocate(entry->getSize());
    if (entry->getSize() == 0)
        return true;
    // The mapping must start on a page boundary. With 4096-byte pages an offset of 10000 gives a
    // cut of 1808: the view starts at 8192, is 1808 bytes longer and the copy skips them.
    const std::size_t cut = entry->getOffset() % mGranularity;
    // Pre-faulting the pages reads the entry in one pass instead of page by page.
    PageView view(mFiles[entry->getFileIndex()].fd, entry->getOffset() - cut, entry->getSize() + cut,
                  MAP_POPULATE);
    if (!view.ok())
        failWithSystemError(9, "Cannot map view of resource " + name, "QMArchive::fileRead");
    // The chunk gets its own copy, so it outlives the view and a later unload.
    std::memcpy(chunk.getPtr(), view.bytes() + cut, entry->getSize());
    return true;
}

Ogre::DataStreamPtr QMArchive::open(const Ogre::String& filename, bool) const
{
    const QMArchiveEntry* entry = findEntry(filename);
    if (!entry)
        return Ogre::DataStreamPtr();
    auto chunk = std::make_shared<OgreExt::DataChunk>(filename, 0);
    // The name was found just above, so the result needs no check; a mapping failure leaves by
    // exception.
    fileRead(filename, *chunk);
    return chunk;
}

namespace
{
// The engine indexes a location by these names and looks resources up by
// the exact name a script or the code gives: each entry answers to its name as
// stored and to its lower-case key.
void appendNames(Ogre::StringVector& names, const std::string& key, const QMArchiveEntry& entry)
{
    names.push_back(entry.getFileName());
    if (entry.getFileName() != key)
        names.push_back(key);
}
}

// The archive has no folders, so a request for directories gives an empty list.
Ogre::StringVectorPtr QMArchive::list(bool, bool dirs) const
{
    auto names = std::make_shared<Ogre::StringVector>();
    if (!dirs)
        for (const auto& entry : mEntries)
            appendNames(*names, entry.first, entry.second);
    return names;
}

Ogre::FileInfo QMArchive::makeFileInfo(const QMArchiveEntry& entry) const
{
    Ogre::FileInfo info;
    info.archive = this;
    info.filename = entry.getFileName();
    info.path = "";
    info.basename = entry.getFileName();
    // Both sizes are equal because entries are stored as they are: fileRead copies the bytes
    // without unpacking.
    info.compressedSize = entry.getSize();
    info.uncompressedSize = entry.getSize();
    return info;
}

Ogre::FileInfoListPtr QMArchive::listFileInfo(bool, bool dirs) const
{
    auto infos = std::make_shared<Ogre::FileInfoList>();
    // One record per entry under its stored name, whereas the name list may hold two names for it.
    if (!dirs)
        for (const auto& entry : mEntries)
            infos->push_back(makeFileInfo(entry.second));
    return infos;
}

Ogre::StringVectorPtr QMArchive::find(const Ogre::String& pattern, bool, bool dirs) const
{
    auto names = std::make_shared<Ogre::StringVector>();
    if (!dirs)
        for (const auto& entry : mEntries)
            if (Ogre::StringUtil::match(entry.first, pattern, false))
                appendNames(*names, entry.first, entry.second);
    return names;
}

Ogre::FileInfoListPtr QMArchive::findFileInfo(const Ogre::String& pattern, bool, bool dirs) const
{
    auto infos = std::make_shared<Ogre::FileInfoList>();
    if (!dirs)
        for (const auto& entry : mEntries)
            if (Ogre::StringUtil::match(entry.first, pattern, false))
                infos->push_back(makeFileInfo(entry.second));
    return infos;
}

bool QMArchive::exists(const Ogre::String& filename) const
{
    return findEntry(filename) != nullptr;
}

// Entries have no time of their own: the answer is that of the archive file holding them, or 0
// when the name is unknown or the file cannot be examined.
time_t QMArchive::getModifiedTime(const Ogre::String& filename) const
{
    const QMArchiveEntry* entry = findEntry(filename);
    struct stat info;
    if (!entry || stat(mFiles[entry->getFileIndex()].path.c_str(), &info) != 0)
        return 0;
    return info.st_mtime;
}

// Looks for the pattern as plain text anywhere in the key, not as a wildcard, and returns keys
// only. An empty start or "./" does not restrict the search.
Ogre::StringVector QMArchive::getAllNamesLike(const Ogre::String& start, const Ogre::String& pattern, bool) const
{
    const std::string lowerPattern = OgreExt::PlainText::lowered(pattern);
    const bool checkStart = !start.empty() && start != "./";
    Ogre::StringVector names;
    for (const auto& entry : mEntries)
        if (entry.first.find(lowerPattern) != std::string::npos
            && (!checkStart || entry.first.find(start) != std::string::npos))
            names.push_back(entry.first);
    return names;
}

// The engine picks this factory for locations added with this type name.
const Ogre::String QMArchiveFactory::TYPE = "QMA";

Ogre::Archive* QMArchiveFactory::createInstance(const Ogre::String& name, bool)
{
    return new QMArchive(name, TYPE);
}
