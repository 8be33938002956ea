/*
 * Makes a piece of ground from two mesh files, land and seabed, and keeps it twice: as engine
 * entities to draw and as triangles in an octree that answers rays and spheres. The constructor
 * reads both files first, because the box they fill together sets the grid that deriveHeightMap
 * then samples with rays from above. A failure on the way goes through refuse, which clears the
 * scene and throws, so a half-built piece never reaches the caller.
 */
#include "TLTerrainMesh.h"

#include "Log.h"
#include "ROAMHeight.h"
#include "TLTerrainMeshFile.h"
#include "OgreExt/Exception.h"
#include "OgreExt/ResourceLookup.h"

#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreImage.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubMesh.h>

#include <algorithm>
#include <cmath>

namespace
{
const char* const CONSTRUCTOR = "TLTerrainMesh::TLTerrainMesh";
const Ogre::AxisAlignedBox OCTREE_BOX(Ogre::Vector3(-50000.0f), Ogre::Vector3(50000.0f));
// Land is drawn after the water; the ground under it before.
const Ogre::uint8 LAND_QUEUE = 30;
const Ogre::uint8 SEABED_QUEUE = 10;
// The heightmap's rays start this far above the highest ground.
const float RAY_START_ABOVE = 100.0f;
// The heightmaps the path grid and the coast can take.
const int LARGEST_HEIGHTMAP = 2048;

// The elements are packed at offsets 0, 12, 24 and 32, 40 bytes in all. This has to agree with the
// layout of TLTerrainVertex, because buildEngineMesh copies its vertices into the buffer as raw
// bytes.
Ogre::VertexDeclaration* terrainDeclaration(Ogre::VertexDeclaration* declaration)
{
    std::size_t offset = 0;
    offset += declaration->addElement(0, offset, Ogre::VET_FLOAT3, Ogre::VES_POSITION).getSize();
    offset += declaration->addElement(0, offset, Ogre::VET_FLOAT3, Ogre::VES_NORMAL).getSize();
    offset += declaration->addElement(0, offset, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0).getSize();
    declaration->addElement(0, offset, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 1);
    return declaration;
}
}

TLTerrainMesh::TLTerrainMesh(const std::string& name, const std::string& surfaceMeshName,
                             const std::string& underwaterMeshName, int heightMapSize,
                             Ogre::SceneNode* parentNode, const Ogre::Matrix4& scale)
    : mName(name), mOctree(OCTREE_BOX, nullptr)
{
    mNode = parentNode->createChildSceneNode(name + "_terrain_node", Ogre::Vector3::ZERO,
                                             Ogre::Quaternion::IDENTITY);
    mSurfaceEntity = attach(createEntity(name + "_surface_terrain", surfaceMeshName, scale), LAND_QUEUE, __LINE__);
    mUnderwaterEntity =
        attach(createEntity(name + "_underwater_terrain", underwaterMeshName, scale), SEABED_QUEUE, __LINE__);
    // By now both files are merged into mBox. deriveHeightMap divides by the rise and by the grid
    // size, so flat ground and a size below 1 have to be stopped before it.
    const Ogre::Vector3 size = mBox.getSize();
    const char* refusal = nullptr;
    if (size.y <= 0.0f)
        refusal = "' is flat.";
    else if (size.x <= 0.0f || size.z <= 0.0f)
        refusal = "' has no extent along x or z.";
    else if (heightMapSize < 1 || heightMapSize > LARGEST_HEIGHTMAP)
        refusal = "' asks for a heightmap of a size other than 1 to 2048.";
    if (refusal != nullptr)
    {
        logError(CONSTRUCTOR, "Terrain mesh '" + name + refusal);
        refuse(__LINE__);
    }
    deriveHeightMap(heightMapSize);
}

TLTerrainMesh::~TLTerrainMesh()
{
    // The built engine meshes stay in the mesh manager, where createEntity finds them by name for
    // a later piece.
    destroyScene();
}

Ogre::Entity* TLTerrainMesh::attach(Ogre::Entity* entity, Ogre::uint8 queue, long line)
{
    if (entity == nullptr)
        refuse(line);
    entity->setRenderQueueGroup(queue);
    mNode->attachObject(entity);
    return entity;
}

// Called only while the constructor runs. C++ runs no destructor for an object whose constructor
// throws, so the scene has to be cleared here. The entities go before the meshes they draw.
void TLTerrainMesh::refuse(long line)
{
    destroyScene();
    // A later piece must not share a mesh that was never meant to be used.
    for (const std::string& mesh : mBuiltMeshes)
        Ogre::MeshManager::getSingleton().remove(mesh, OgreExt::COMMON_RESOURCE_GROUP);
    OgreExt::throwEngineException(9, "Failed to create entity.", CONSTRUCTOR, __FILE__, line);
}

void TLTerrainMesh::destroyScene()
{
    Ogre::SceneManager* scene = mNode->getCreator();
    for (Ogre::Entity** entity : {&mSurfaceEntity, &mUnderwaterEntity})
        if (*entity != nullptr)
        {
            scene->destroyEntity(*entity);
            *entity = nullptr;
        }
    if (Ogre::SceneNode* parent = mNode->getParentSceneNode())
        parent->removeChild(mNode);
    scene->destroySceneNode(mNode);
}

Ogre::Entity* TLTerrainMesh::createEntity(const std::string& entityName, const std::string& meshName,
                                          const Ogre::Matrix4& scale)
{
    const Ogre::DataStreamPtr stream = OgreExt::findCommonResourceData(meshName);
    if (!stream)
    {
        logError("TLTerrainMesh::createEntity", "Cannot find resource " + meshName + "!");
        return nullptr;
    }
    TLTerrainMeshFile file;
    if (!file.read(stream->getAsString(), meshName, scale))
        return nullptr;
    // Done even when the engine mesh exists already: that mesh can be shared, while the octree,
    // box and positions belong to this piece.
    addTriangles(file);
    // Mesh names are unique within their group, and creating one twice would throw; a mesh already
    // there is used as it is.
    if (!Ogre::MeshManager::getSingleton().resourceExists(meshName, OgreExt::COMMON_RESOURCE_GROUP))
        buildEngineMesh(meshName, file);
    return mNode->getCreator()->createEntity(entityName, meshName, OgreExt::COMMON_RESOURCE_GROUP);
}

void TLTerrainMesh::addTriangles(const TLTerrainMeshFile& file)
{
    // Indexes in a file count from its own first vertex. With 1000 land vertices already listed,
    // index 5 of the seabed becomes 1005.
    const auto offset = std::uint32_t(mPositions.size());
    for (const TLTerrainVertex& vertex : file.vertices)
    {
        mPositions.push_back(vertex.position);
        mBox.merge(vertex.position);
    }
    // Whole triples only: 8 indexes give two triangles and the last two are left out. The file's
    // positions are all in the list by now, which the octree is handed on each insertion.
    for (const TLTerrainSubMeshData& subMesh : file.subMeshes)
        for (std::size_t i = 0; i + 2 < subMesh.indexes.size(); i += 3)
        {
            const SharedRef<TLTerrainTriangle> triangle(new TLTerrainTriangle{
                offset + subMesh.indexes[i], offset + subMesh.indexes[i + 1], offset + subMesh.indexes[i + 2]});
            mOctree.insert(triangle, mPositions);
        }
}

void TLTerrainMesh::buildEngineMesh(const std::string& meshName, const TLTerrainMeshFile& file)
{
    Ogre::HardwareBufferManager& buffers = Ogre::HardwareBufferManager::getSingleton();
    const Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(meshName, OgreExt::COMMON_RESOURCE_GROUP);
    mBuiltMeshes.push_back(meshName);
    mesh->sharedVertexData = new Ogre::VertexData();
    mesh->sharedVertexData->vertexCount = file.vertices.size();
    terrainDeclaration(mesh->sharedVertexData->vertexDeclaration);
    const Ogre::HardwareVertexBufferSharedPtr vertices = buffers.createVertexBuffer(
        sizeof(TLTerrainVertex), file.vertices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    vertices->writeData(0, vertices->getSizeInBytes(), file.vertices.data(), true);
    mesh->sharedVertexData->vertexBufferBinding->setBinding(0, vertices);
    for (const TLTerrainSubMeshData& data : file.subMeshes)
    {
        // Two bytes per index, so an index reaches vertex 65535 at most, and the copy below
        // expects data.indexes to hold 16-bit values.
        const Ogre::HardwareIndexBufferSharedPtr indexes = buffers.createIndexBuffer(
            Ogre::HardwareIndexBuffer::IT_16BIT, data.indexes.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY,
            true);
        indexes->writeData(0, indexes->getSizeInBytes(), data.indexes.data(), true);
        Ogre::SubMesh* subMesh = mesh->createSubMesh();
        subMesh->useSharedVertices = true;
        subMesh->operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
        subMesh->indexData->indexBuffer = indexes;
        subMesh->indexData->indexCount = data.indexes.size();
        subMesh->setMaterialName(data.material);
    }
    mesh->_setBounds(file.bounds);
    mesh->_setBoundingSphereRadius(file.bounds.getHalfSize().length());
    mesh->load();
}

void TLTerrainMesh::deriveHeightMap(int size)
{
    const Ogre::Vector3 low = mBox.getMinimum();
    const Ogre::Vector3 high = mBox.getMaximum();
    const float cellX = (high.x - low.x) / float(size);
    const float cellZ = (high.z - low.z) / float(size);
    const float rise = high.y - low.y;
    // Maps column, sample and row to a place in the box: for ground from -20 to 31 the rise is 51
    // and each grey step is 0.2 high. The water level is then 20 * 255 / 51 = 100, the sample at
    // height 0.
    mGridTransform.makeTransform(low, Ogre::Vector3(cellX, rise / 255.0f, cellZ), Ogre::Quaternion::IDENTITY);
    waterLevel = low.y * -255.0f / rise;
    Ogre::Image image(Ogre::PF_L8, Ogre::uint32(size), Ogre::uint32(size));
    // Cells whose ray hits nothing keep 0, the lowest level of the box.
    std::fill(image.getData(), image.getData() + image.getSize(), Ogre::uchar(0));
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
        {
            // Rays go through cell centres: a side of 512 units at size 256 has cells of 2, so
            // column 0 is sampled 1 unit inside the edge.
            const Ogre::Vector3 origin(low.x + (float(column) + 0.5f) * cellX, high.y + RAY_START_ABOVE,
                                       low.z + (float(row) + 0.5f) * cellZ);
            const Ogre::Ray ray(origin, Ogre::Vector3::NEGATIVE_UNIT_Y);
            const TLRayHit hit = mOctree.rayIntersect(ray, true, mPositions);
            if (!hit.first)
                continue;
            // The fraction is dropped: with ground from -20 to 31, a hit at height 0.1 gives 100.5
            // and is stored as 100. The clamp below catches values that rounding pushes outside 0
            // to 255, which a byte could not hold.
            const float sample = std::trunc((ray.getPoint(hit.second).y - low.y) * 255.0f / rise);
            image.getData()[std::size_t(row) * std::size_t(size) + std::size_t(column)] =
                Ogre::uchar(std::min(255.0f, std::max(0.0f, sample)));
        }
    heightMap = SharedRef<ROAMHeightMap>(new ROAMHeightMap(image));
}

const Ogre::Vector3& TLTerrainMesh::getPosition() const
{
    return mNode->getPosition();
}

bool TLTerrainMesh::intersects(const Ogre::Sphere& sphere)
{
    return mOctree.intersects(sphere, mPositions);
}

TLRayHit TLTerrainMesh::rayIntersect(const Ogre::Ray& ray, bool firstOnly)
{
    // Answered from the triangles themselves, not from the coarser heightmap derived from them.
    return mOctree.rayIntersect(ray, firstOnly, mPositions);
}

void TLTerrainMesh::getWorldTransforms(Ogre::Matrix4* transform) const
{
    *transform = mNode->_getFullTransform();
}
