#include "OgreResourceProvider.h"

#include <OgreExt/ResourceLookup.h>

#include <OgreDataStream.h>
#include <OgreException.h>

bool OgreResourceProvider::readResource(const std::string& name, std::string& bytes)
{
    // A file-system archive would open a path that climbs out of its folder.
    if (!isResourceNameInsideArchives(name))
        return false;
    try
    {
        const Ogre::DataStreamPtr stream = OgreExt::findCommonResourceData(name);
        if (!stream)
            return false;
        bytes = stream->getAsString();
        return true;
    }
    catch (const Ogre::Exception&)
    {
        return false;   // an archive that fails to read counts as not holding it
    }
}

std::vector<std::string> OgreResourceProvider::readAllCopies(const std::string& name)
{
    std::vector<std::string> copies;
    if (!isResourceNameInsideArchives(name))
        return copies;
    for (const Ogre::DataStreamPtr& stream : OgreExt::findCommonResourceCopies(name))
        copies.push_back(stream->getAsString());
    return copies;
}
