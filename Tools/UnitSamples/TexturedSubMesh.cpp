/*
 * Adds a submesh with its own vertex and index buffers to an Ogre mesh. addTexturedSubMesh uploads
 * the vertices, then hands the submesh to finishSubMesh for indices and material. finishSubMesh
 * leaves the vertices alone, so it also serves submeshes with another vertex layout.
 */
#include "TexturedSubMesh.h"

#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreSubMesh.h>

void addTexturedSubMesh(Ogre::Mesh& mesh, const std::vector<float>& vertices, const std::vector<Ogre::uint16>& faces,
                        const std::string& material)
{
    // The buffer is sized from this count, so 12 floats upload two vertices and drop the last two
    // floats.
    const std::size_t count = vertices.size() / 5;
    Ogre::SubMesh* sub = mesh.createSubMesh();
    // Makes Ogre draw from the vertexData set here, which the submesh owns, and not from the
    // mesh's shared vertices.
    sub->useSharedVertices = false;
    sub->vertexData = new Ogre::VertexData();
    sub->vertexData->vertexCount = count;
    Ogre::VertexDeclaration* declaration = sub->vertexData->vertexDeclaration;
    declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    // The texture coordinates follow three 4-byte floats, hence offset 12 and a 20-byte vertex.
    declaration->addElement(0, 12, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    Ogre::HardwareBufferManager& buffers = Ogre::HardwareBufferManager::getSingleton();
    Ogre::HardwareVertexBufferSharedPtr buffer = buffers.createVertexBuffer(
        declaration->getVertexSize(0), count, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    buffer->writeData(0, buffer->getSizeInBytes(), vertices.data(), true);
    sub->vertexData->vertexBufferBinding->setBinding(0, buffer);
    finishSubMesh(*sub, faces, material);
}

void finishSubMesh(Ogre::SubMesh& sub, const std::vector<Ogre::uint16>& faces, const std::string& material)
{
    Ogre::HardwareIndexBufferSharedPtr indices = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
        Ogre::HardwareIndexBuffer::IT_16BIT, faces.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    indices->writeData(0, indices->getSizeInBytes(), faces.data(), true);
    sub.indexData->indexBuffer = indices;
    sub.indexData->indexCount = faces.size();
    sub.indexData->indexStart = 0;
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // Creating a name twice in one group throws, and several parts may share a material.
    if (!materials.resourceExists(material, Ogre::RGN_DEFAULT))
        materials.create(material, Ogre::RGN_DEFAULT);
    sub.setMaterialName(material);
}
