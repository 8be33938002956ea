/*
 * Lets a mesh with slashes in its name be declared now and read from an archive later. Declaring
 * registers the name with one shared loader; when the engine first needs the mesh, it calls that
 * loader, which works out the file name again from the mesh's own name.
 */
#include "ArchiveMesh.h"

#include "OgreExt/ResourceLookup.h"

#include <OgreException.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreMeshSerializer.h>
#include <OgreResourceGroupManager.h>

#include <algorithm>

namespace
{
// Reads a declared mesh from its archive file; holds no state, so one serves
// every mesh for the life of the process, as the engine requires of loaders.
class ArchiveMeshLoader : public Ogre::ManualResourceLoader
{
public:
    void loadResource(Ogre::Resource* resource) override
    {
        const std::string fileName = archiveMeshFileName(resource->getName());
        const Ogre::DataStreamPtr stream = OgreExt::findCommonResourceData(fileName);
        if (!stream)
            OGRE_EXCEPT(Ogre::Exception::ERR_FILE_NOT_FOUND,
                        "Cannot find " + fileName + " for mesh " + resource->getName(), "ArchiveMeshLoader");
        // The cast holds because the loader is handed only to the mesh manager, whose resources
        // are meshes.
        Ogre::MeshSerializer().importMesh(stream, static_cast<Ogre::Mesh*>(resource));
    }
};

ArchiveMeshLoader& loader()
{
    static ArchiveMeshLoader instance;
    return instance;
}
}

std::string archiveMeshFileName(const std::string& meshName)
{
    std::string fileName = meshName;
    // Distinct names can share a file: "a/b" and "a_b" both give "a_b.mesh".
    std::replace(fileName.begin(), fileName.end(), '/', '_');
    return fileName + ".mesh";
}

bool declareArchiveMesh(const std::string& meshName)
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    // Asked first because createManual throws on a name already in use.
    if (meshes.resourceExists(meshName))
        return false;
    meshes.createManual(meshName, OgreExt::COMMON_RESOURCE_GROUP, &loader());
    return true;
}

bool meshResourceExists(const std::string& meshName)
{
    if (meshName.empty())
        return false;
    // The manager knows declared meshes whose names match no file; the groups know files not yet
    // loaded.
    return Ogre::MeshManager::getSingleton().resourceExists(meshName) ||
           Ogre::ResourceGroupManager::getSingleton().resourceExistsInAnyGroup(meshName);
}
