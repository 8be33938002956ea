// markermeshes <folder>: writes "GUI_Empty.mesh" and "GUI_EmptyZEnabled.mesh",
// the meshes of the unit manager's two direct-control markers, and the
// craters' flat decals "CraterDecal8.mesh", "CraterDecal15.mesh" and
// "CraterDecal30.mesh".  The markers only carry the material and render queue
// of the order lines drawn with them, so each mesh is one degenerate
// triangle: a valid draw that covers no pixel.  A decal is a square of its
// size lying on the ground plane, facing up.  The materials are defined by
// the data's own material scripts; the mesh records just their names.

#include "ArchiveMesh.h"

#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>
#include <OgreMeshSerializer.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const MARKER_MESHES[] = {"GUI/Empty", "GUI/EmptyZEnabled"};
const char* const CRATER_MATERIAL = "TL/Crater";
const int CRATER_SIZES[] = {8, 15, 30};

// A mesh of one submesh drawn with `material`, whose vertices are
// `floatsPerVertex` floats each (position, then normal and texture
// coordinates when there are eight).
Ogre::MeshPtr makeMesh(const std::string& name, const std::string& material, const std::vector<float>& vertices,
                       std::size_t floatsPerVertex, const std::vector<Ogre::uint16>& indices)
{
    const Ogre::String& group = Ogre::RGN_DEFAULT;
    // A submesh keeps a material's name only when the engine knows it.
    if (!Ogre::MaterialManager::getSingleton().resourceExists(material, group))
        Ogre::MaterialManager::getSingleton().create(material, group);
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(name, group);
    Ogre::SubMesh* sub = mesh->createSubMesh();
    sub->useSharedVertices = false;
    sub->operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    sub->vertexData = new Ogre::VertexData();
    Ogre::VertexDeclaration* declaration = sub->vertexData->vertexDeclaration;
    declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    if (floatsPerVertex == 8)
    {
        declaration->addElement(0, 3 * sizeof(float), Ogre::VET_FLOAT3, Ogre::VES_NORMAL);
        declaration->addElement(0, 6 * sizeof(float), Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    }
    const std::size_t count = vertices.size() / floatsPerVertex;
    const Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        floatsPerVertex * sizeof(float), count, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    buffer->writeData(0, vertices.size() * sizeof(float), vertices.data());
    sub->vertexData->vertexBufferBinding->setBinding(0, buffer);
    sub->vertexData->vertexCount = count;
    if (!indices.empty())
    {
        sub->indexData->indexCount = indices.size();
        sub->indexData->indexBuffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
            Ogre::HardwareIndexBuffer::IT_16BIT, indices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        sub->indexData->indexBuffer->writeData(0, indices.size() * sizeof(Ogre::uint16), indices.data());
    }
    sub->setMaterialName(material, group);
    return mesh;
}

// The marker's mesh, using the material of the same name.
Ogre::MeshPtr makeMarkerMesh(const std::string& name)
{
    Ogre::MeshPtr mesh = makeMesh(name, name, std::vector<float>(9, 0.0f), 3, {});
    // Small but not empty: a null box would make the engine treat the marker as infinite.
    mesh->_setBounds(Ogre::AxisAlignedBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
    mesh->_setBoundingSphereRadius(0.5f);
    return mesh;
}

// A crater's decal: a square `size` wide on the ground plane, facing up,
// its texture spread once over it.
Ogre::MeshPtr makeCraterMesh(const std::string& name, float size)
{
    const float h = size / 2.0f;
    const std::vector<float> vertices = {-h, 0, -h, 0, 1, 0, 0, 0,  h, 0, -h, 0, 1, 0, 1, 0,
                                          h, 0, h,  0, 1, 0, 1, 1,  -h, 0, h, 0, 1, 0, 0, 1};
    Ogre::MeshPtr mesh = makeMesh(name, CRATER_MATERIAL, vertices, 8, {0, 2, 1, 0, 3, 2});
    // A little height, so that the box is never flat.
    mesh->_setBounds(Ogre::AxisAlignedBox(-h, -0.5f, -h, h, 0.5f, h));
    mesh->_setBoundingSphereRadius(h * 1.5f);
    return mesh;
}

// Writes the mesh and lets it go.
void writeMesh(const Ogre::MeshPtr& mesh, const std::string& path)
{
    Ogre::MeshSerializer().exportMesh(mesh.get(), path);
    // A manual mesh that was never loaded is never unloaded either: its
    // parts (and the materials they hold) would outlive the engine.
    while (mesh->getNumSubMeshes() > 0)
        mesh->destroySubMesh(0);
    std::cout << "markermeshes: " << path << "\n";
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
            writeMesh(makeMarkerMesh(name), (folder / archiveMeshFileName(name)).string());
        for (int size : CRATER_SIZES)
        {
            const std::string name = "CraterDecal" + std::to_string(size) + ".mesh";
            writeMesh(makeCraterMesh(name, float(size)), (folder / name).string());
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
