/*
 * Finds files by name across the archives of all resource groups, whichever group they were added
 * to. The searches start from a fresh list made by allArchives and ask the archives one by one, so
 * archives added later are seen by the next call. An Ogre exception from one archive or group is
 * swallowed and the search goes on with the rest.
 */
#include "OgreExt/ResourceLookup.h"

#include "OgreExt/LayerLog.h"
#include "OgreExt/PlainText.h"

#include <OgreArchive.h>
#include <OgreResourceGroupManager.h>

#include <algorithm>
#include <set>

namespace OgreExt
{
const Ogre::String COMMON_RESOURCE_GROUP = Ogre::RGN_DEFAULT;

namespace
{
// Every archive of every group, groups in the manager's order, locations in
// the order they were added.
std::vector<Ogre::Archive*> allArchives()
{
    std::vector<Ogre::Archive*> archives;
    Ogre::ResourceGroupManager* groups = Ogre::ResourceGroupManager::getSingletonPtr();
    if (!groups)
        return archives;
    for (const Ogre::String& group : groups->getResourceGroups())
    {
        try
        {
            for (const Ogre::ResourceGroupManager::ResourceLocation& location :
                 groups->getResourceLocationList(group))
                if (location.archive)
                    archives.push_back(location.archive);
        }
        catch (const Ogre::Exception&)
        {
            // A group removed meanwhile holds nothing.
        }
    }
    return archives;
}

// Asks exists first, so a plain miss gives a null stream without an exception. Null is what both
// callers test for.
Ogre::DataStreamPtr openIfPresent(Ogre::Archive* archive, const Ogre::String& name)
{
    try
    {
        if (archive->exists(name))
            return archive->open(name);
    }
    catch (const Ogre::Exception&)
    {
        // An unreadable copy counts as absent; the callers log the miss.
    }
    return Ogre::DataStreamPtr();
}

// The prefix and ending must already be lower case, because only the name is lowered here.
bool matchesNoCase(const Ogre::String& name, const Ogre::String& prefix, const Ogre::String& ending)
{
    // Keeps the subtraction below from wrapping round when the name is shorter than the ending.
    // The lengths are tested apart, so the two may overlap: 'a.b' matches prefix 'a.' with ending
    // '.b'.
    if (name.size() < prefix.size() || name.size() < ending.size())
        return false;
    const Ogre::String lower = PlainText::lowered(name);
    return lower.compare(0, prefix.size(), prefix) == 0
           && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
}
}

bool addCommonArchiveEx(const Ogre::String& path, const Ogre::String& type)
{
    try
    {
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(path, type, COMMON_RESOURCE_GROUP);
        return true;
    }
    catch (const Ogre::Exception& e)
    {
        LayerLog::warning("addCommonArchiveEx", "cannot add '" + path + "' (" + type + "): " + e.getDescription());
        return false;
    }
}

Ogre::DataStreamPtr findCommonResourceData(const Ogre::String& name)
{
    const std::vector<Ogre::Archive*> archives = allArchives();
    // Walks backwards, so the archive listed last wins: with copies in the first and third of
    // three archives, the third's is returned.
    for (auto it = archives.rbegin(); it != archives.rend(); ++it)
        if (Ogre::DataStreamPtr stream = openIfPresent(*it, name))
            return stream;
    return Ogre::DataStreamPtr();
}

// Keeps listing order, so the last copy comes from the archive that findCommonResourceData would
// pick.
std::vector<Ogre::DataStreamPtr> findCommonResourceCopies(const Ogre::String& name)
{
    std::vector<Ogre::DataStreamPtr> copies;
    for (Ogre::Archive* archive : allArchives())
        if (Ogre::DataStreamPtr stream = openIfPresent(archive, name))
            copies.push_back(stream);
    return copies;
}

Ogre::StringVector getAllCommonNamesLike(const Ogre::String& prefix, const Ogre::String& ending)
{
    const Ogre::String lowerPrefix = PlainText::lowered(prefix);
    const Ogre::String lowerEnding = PlainText::lowered(ending);
    // The set drops names that several archives share and leaves the result sorted. Names that
    // differ only in case stay apart.
    std::set<Ogre::String> names;
    for (Ogre::Archive* archive : allArchives())
    {
        try
        {
            // One name per file: an archive may answer to several spellings.
            const Ogre::FileInfoListPtr listed = archive->listFileInfo(true, false);
            for (const Ogre::FileInfo& info : *listed)
                if (matchesNoCase(info.filename, lowerPrefix, lowerEnding))
                    names.insert(info.filename);
        }
        catch (const Ogre::Exception&)
        {
            // An archive that cannot list itself contributes nothing.
        }
    }
    return Ogre::StringVector(names.begin(), names.end());
}
}
