// markermeshes <folder>: writes "GUI_Empty.mesh" and "GUI_EmptyZEnabled.mesh",
// the meshes of the unit manager's two direct-control markers.  The markers
// only carry the material and render queue of the order lines drawn with
// them, so each mesh is one degenerate triangle: a valid draw that covers no
// pixel.  The materials are defined by the data's own material scripts; the
// mesh records just their names.

#include "ArchiveMesh.h"

#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>
#include <OgreMeshSerializer.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace
{
const char* const MARKER_MESHES[] = {"GUI/Empty", "GUI/EmptyZEnabled"};

// The marker's mesh, using the material of the same name.
Ogre::MeshPtr makeMarkerMesh(const std::string& name)
{
    const Ogre::String& group = Ogre::RGN_DEFAULT;
    // A submesh keeps a material's name only when the engine knows it.
    Ogre::MaterialManager::getSingleton().create(name, group);
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(name, group);
    Ogre::SubMesh* sub = mesh->createSubMesh();
    sub->useSharedVertices = false;
    sub->operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    sub->vertexData = new Ogre::VertexData();
    sub->vertexData->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    const std::size_t vertexSize = 3 * sizeof(float);
    const Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        vertexSize, 3, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    const float corners[9] = {};
    buffer->writeData(0, sizeof(corners), corners);
    sub->vertexData->vertexBufferBinding->setBinding(0, buffer);
    sub->vertexData->vertexCount = 3;
    sub->setMaterialName(name, group);
    // Small but not empty: a null box would make the engine treat the marker as infinite.
    mesh->_setBounds(Ogre::AxisAlignedBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
    mesh->_setBoundingSphereRadius(0.5f);
    return mesh;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: markermeshes <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    Ogre::LogManager logs;
    logs.createLog("markermeshes.log", true, false, true);
    auto root = std::make_unique<Ogre::Root>("", "", "");
    auto buffers = std::make_unique<Ogre::DefaultHardwareBufferManager>();
    Ogre::MaterialManager::getSingleton().initialise();
    int result = 0;
    try
    {
        for (const char* name : MARKER_MESHES)
        {
            const std::string path = (folder / archiveMeshFileName(name)).string();
            const Ogre::MeshPtr mesh = makeMarkerMesh(name);
            Ogre::MeshSerializer().exportMesh(mesh.get(), path);
            // A manual mesh that was never loaded is never unloaded either: its
            // parts (and the materials they hold) would outlive the engine.
            while (mesh->getNumSubMeshes() > 0)
                mesh->destroySubMesh(0);
            std::cout << "markermeshes: " << path << "\n";
        }
    }
    catch (const Ogre::Exception& e)
    {
        std::cerr << "markermeshes: " << e.getDescription() << "\n";
        result = 1;
    }
    // The root still references the buffers of its meshes.
    root.reset();
    buffers.reset();
    return result;
}
