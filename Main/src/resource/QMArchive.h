#pragma once

#include "QMArchiveEntry.h"

#include <OgreArchive.h>
#include <OgreArchiveFactory.h>

#include <map>
#include <string>
#include <vector>

namespace OgreExt
{
class DataChunk;
}

// The game's resource archive as the engine sees it: every ".qma" file of one
// folder, their directories merged into one table keyed by the lower-cased
// bare file name (later files, in name order, and later entries win).  Entries
// are read by mapping just the pages that hold them; nothing is read at load
// beyond the directories.  Read-only.  Loaded and read on the main thread.
class QMArchive : public Ogre::Archive
{
public:
    QMArchive(const Ogre::String& folder, const Ogre::String& type);
    ~QMArchive() override;

    bool isCaseSensitive() const override { return false; }
    // Throws OgreExt::Exception 7 for a folder that cannot be listed and 9 for
    // a file that cannot be opened or mapped, or whose header or directory is
    // bad; the archive is then empty.
    void load() override;
    void unload() override;

    // Null for a name that is not in the archive.
    Ogre::DataStreamPtr open(const Ogre::String& filename, bool readOnly = true) const override;
    Ogre::StringVectorPtr list(bool recursive = true, bool dirs = false) const override;
    Ogre::FileInfoListPtr listFileInfo(bool recursive = true, bool dirs = false) const override;
    // Wildcard patterns ("*.material") without regard to case.
    Ogre::StringVectorPtr find(const Ogre::String& pattern, bool recursive = true,
                               bool dirs = false) const override;
    Ogre::FileInfoListPtr findFileInfo(const Ogre::String& pattern, bool recursive = true,
                                       bool dirs = false) const override;
    bool exists(const Ogre::String& filename) const override;
    time_t getModifiedTime(const Ogre::String& filename) const override;

    // Copies the entry's bytes into `chunk`; false when there is no such entry.
    // Throws OgreExt::Exception 9 when the entry's pages cannot be mapped.
    bool fileRead(const Ogre::String& name, OgreExt::DataChunk& chunk) const;
    // Keys, in key order, containing the lower-cased pattern (and `start`
    // unless it is empty or "./").  `recursive` has no effect: keys have no folders.
    Ogre::StringVector getAllNamesLike(const Ogre::String& start, const Ogre::String& pattern,
                                       bool recursive = true) const;
    bool isLoaded() const { return mLoaded; }
    std::size_t entryCount() const { return mEntries.size(); }

private:
    struct ArchiveFile
    {
        std::string path;
        int fd;
        std::uint64_t size;
    };

    void loadFile(const std::string& fileName);
    const QMArchiveEntry* findEntry(const Ogre::String& name) const;
    Ogre::FileInfo makeFileInfo(const QMArchiveEntry& entry) const;

    bool mLoaded = false;
    std::map<std::string, QMArchiveEntry> mEntries;
    std::vector<ArchiveFile> mFiles;
    std::size_t mGranularity;
};

// Makes QMArchive objects for the engine's archive manager, type "QMA".  The
// archive manager destroys its archives through the factory when the root
// goes, so the factory is deleted only after the root.
class QMArchiveFactory : public Ogre::ArchiveFactory
{
public:
    static const Ogre::String TYPE;

    const Ogre::String& getType() const override { return TYPE; }
    using Ogre::ArchiveFactory::createInstance;
    Ogre::Archive* createInstance(const Ogre::String& name, bool readOnly) override;
    void destroyInstance(Ogre::Archive* archive) override { delete archive; }
};
