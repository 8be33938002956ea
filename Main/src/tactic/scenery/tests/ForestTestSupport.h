#pragma once

#include "TLForest.h"
#include "TLTerrainManager.h"
#include "TLTreeManager.h"
#include "UnitManagerTestSupport.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSubMesh.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// How a test tree mesh keeps its vertices: position and texture
// coordinates each in a buffer of its own; both in one buffer behind a
// colour and a normal, texture coordinates first (36 bytes, other offsets
// than the plain order); or the interleaved buffer shared by every part.
enum class TreeLayout
{
    SEPARATE,
    PADDED,
    SHARED,
};

// Tree meshes made without files: part 0 a crown ("Test/TreeGreen"), part 1
// a trunk ("Test/TreeBrown"), and with a shadow a part 2 of "Trees_Shadows";
// each part one triangle whose vertices differ from every other's.
class TreeMeshes
{
public:
    static constexpr const char* GREEN = "Test/TreeGreen";
    static constexpr const char* BROWN = "Test/TreeBrown";

    // The triangle of part `part`, as the mesh lists it.
    static std::vector<TLForestVertex> part(int part)
    {
        const float k = static_cast<float>(part);
        return {{0.0f, 10.0f + k, 0.0f, 0.5f, 0.1f * k},
                {-3.0f - k, 2.0f, 1.0f, 0.0f, 1.0f - 0.1f * k},
                {3.0f + k, 2.0f, -1.0f, 1.0f, 0.9f - 0.1f * k}};
    }

    static Ogre::MeshPtr make(const std::string& name, TreeLayout layout, bool shadow)
    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        for (const char* material : {GREEN, BROWN, TLForest::SHADOW_MATERIAL})
            if (!materials.resourceExists(material))
                materials.create(material, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(
            name, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        const int parts = shadow ? 3 : 2;
        std::vector<TLForestVertex> all;
        for (int i = 0; i < parts; ++i)
        {
            const std::vector<TLForestVertex> own = part(i);
            all.insert(all.end(), own.begin(), own.end());
        }
        if (layout == TreeLayout::SHARED)
            mesh->sharedVertexData = vertexData(all, TreeLayout::PADDED);
        for (int i = 0; i < parts; ++i)
        {
            Ogre::SubMesh* sub = mesh->createSubMesh();
            sub->setMaterialName(i == 0 ? GREEN : i == 1 ? BROWN : TLForest::SHADOW_MATERIAL);
            sub->useSharedVertices = layout == TreeLayout::SHARED;
            if (!sub->useSharedVertices)
                sub->vertexData = vertexData(part(i), layout);
            else
                triangleIndices(*sub->indexData, i);
        }
        mesh->_setBounds(Ogre::AxisAlignedBox(-10, 0, -10, 10, 20, 10));
        // Loaded, so that the engine's end frees its submeshes.
        mesh->load();
        return mesh;
    }

    // The vertices `count` trees leave in the forest's buffer.
    static std::vector<TLForestVertex> written(const TLForest& forest, std::size_t count)
    {
        std::vector<TLForestVertex> vertices(count);
        if (count > 0)
            forest.getVertexBuffer()->readData(0, count * sizeof(TLForestVertex), vertices.data());
        return vertices;
    }

private:
    // Part `part` of the shared vertices names its own three.
    static void triangleIndices(Ogre::IndexData& data, int part)
    {
        const std::uint16_t indices[3] = {std::uint16_t(3 * part), std::uint16_t(3 * part + 1),
                                          std::uint16_t(3 * part + 2)};
        data.indexBuffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
            Ogre::HardwareIndexBuffer::IT_16BIT, 3, Ogre::HardwareBuffer::HBU_STATIC, true);
        data.indexBuffer->writeData(0, sizeof(indices), indices);
        data.indexStart = 0;
        data.indexCount = 3;
    }

    static Ogre::VertexData* vertexData(const std::vector<TLForestVertex>& vertices, TreeLayout layout)
    {
        auto* data = new Ogre::VertexData();
        data->vertexStart = 0;
        data->vertexCount = vertices.size();
        Ogre::HardwareBufferManager& buffers = Ogre::HardwareBufferManager::getSingleton();
        if (layout == TreeLayout::SEPARATE)
        {
            data->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
            data->vertexDeclaration->addElement(1, 0, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
            auto positions = buffers.createVertexBuffer(12, vertices.size(), Ogre::HardwareBuffer::HBU_STATIC, true);
            auto uvs = buffers.createVertexBuffer(8, vertices.size(), Ogre::HardwareBuffer::HBU_STATIC, true);
            for (std::size_t i = 0; i < vertices.size(); ++i)
            {
                positions->writeData(i * 12, 12, &vertices[i].x);
                uvs->writeData(i * 8, 8, &vertices[i].u);
            }
            data->vertexBufferBinding->setBinding(0, positions);
            data->vertexBufferBinding->setBinding(1, uvs);
            return data;
        }
        // uv 0, colour 8, normal 12, position 24: 36 bytes.
        data->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
        data->vertexDeclaration->addElement(0, 8, Ogre::VET_UBYTE4_NORM, Ogre::VES_DIFFUSE);
        data->vertexDeclaration->addElement(0, 12, Ogre::VET_FLOAT3, Ogre::VES_NORMAL);
        data->vertexDeclaration->addElement(0, 24, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        auto buffer = buffers.createVertexBuffer(36, vertices.size(), Ogre::HardwareBuffer::HBU_STATIC, true);
        std::vector<unsigned char> bytes(36 * vertices.size(), 0xcd);
        for (std::size_t i = 0; i < vertices.size(); ++i)
        {
            std::memcpy(bytes.data() + i * 36, &vertices[i].u, 8);
            std::memcpy(bytes.data() + i * 36 + 24, &vertices[i].x, 12);
        }
        buffer->writeData(0, bytes.size(), bytes.data());
        data->vertexBufferBinding->setBinding(0, buffer);
        return data;
    }
};

// A battle's scene with a unit manager and a tree manager whose kinds the
// test writes into "res://trees.xml".
class ForestFixture : public UnitManagerFixture
{
protected:
    explicit ForestFixture(const HeadlessEngine::Options& engine = HeadlessEngine::Options())
        : UnitManagerFixture(true, engine)
    {
        host.unitRoot = unitRoot;
        make();
        camera = world.scene->createCamera("ForestCamera");
        camera->setNearClipDistance(1.0f);
        camera->setFarClipDistance(100000.0f);
        camera->setAspectRatio(1.0f);
        cameraNode = world.root()->createChildSceneNode("ForestCameraNode");
        cameraNode->attachObject(camera);
    }
    ~ForestFixture() override
    {
        trees.reset();
        world.scene->destroyCamera(camera);
    }

    // One kind's text for "trees.xml"; `skip` leaves that key out.
    static std::string kind(const std::string& name, const std::string& mesh, const std::string& subst,
                            float minDist = 5.0f, float range = 100.0f, const std::string& skip = std::string())
    {
        const std::string entries[][3] = {
            {"string", "Material", TreeMeshes::GREEN}, {"float", "BoundingRadius", "12.9"},
            {"string", "Mesh", mesh},                  {"string", "Subst", subst},
            {"float", "BrushRadius", "50"},            {"integer", "NumTrees", "4"},
            {"float", "MinDist", std::to_string(minDist)},
            {"float", "VisibilityRange", std::to_string(range)}};
        std::string body;
        for (const auto& entry : entries)
            if (entry[1] != skip)
                body += "<" + entry[0] + " name=\"" + entry[1] + "\" value=\"" + entry[2] + "\"/>";
        return "<object name=\"" + name + "\">" + body + "</object>";
    }
    void writeKinds(const std::string& kinds)
    {
        provider.resources["trees.xml"] = "<?xml version=\"1.0\" ?><root><object name=\"Trees\">" + kinds +
                                          "</object></root>";
    }
    TLTreeManager& makeTrees()
    {
        trees.reset();
        trees = std::make_unique<TLTreeManager>();
        return *trees;
    }
    // A manager with one kind "Pine" (substitution "pine_unit") of mesh
    // "pine", whose forest is returned.
    TLForest& pineForest(float minDist = 5.0f, float range = 100.0f, bool shadow = false)
    {
        if (!Ogre::MeshManager::getSingleton().resourceExists("pine"))
            TreeMeshes::make("pine", TreeLayout::SEPARATE, shadow);
        writeKinds(kind("Pine", "pine", "pine_unit", minDist, range));
        return *makeTrees().getForest("Pine");
    }
    void look(const Ogre::Vector3& from, const Ogre::Vector3& at, TLForest& forest)
    {
        cameraNode->setPosition(from);
        cameraNode->lookAt(at, Ogre::Node::TS_WORLD);
        forest._notifyCurrentCamera(camera);
    }

    Ogre::Camera* camera = nullptr;
    Ogre::SceneNode* cameraNode = nullptr;
    std::unique_ptr<TLTreeManager> trees;
};

// The forests over the terrain's sample island (256 samples, one unit
// apart, heights of the sample values), for the editor's drop and the brush.
class IslandForestFixture : public ForestFixture
{
protected:
    IslandForestFixture()
    {
        world.engine.root()->loadPlugin(QM_OGRE_PLUGIN_FOLDER "/Codec_STBI");
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(
            QM_TERRAIN_SAMPLES, "FileSystem", Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        if (!materials.resourceExists("Test/Terrain"))
            materials.create("Test/Terrain", Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        terrain = std::make_unique<TLTerrainManager>(world.root(), nullptr);
        terrain->createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Terrain", 64, Ogre::Vector3::ZERO,
                                            Ogre::Vector3::UNIT_SCALE, false);
    }
    ~IslandForestFixture() override
    {
        trees.reset();
        terrain.reset();
    }

    std::unique_ptr<TLTerrainManager> terrain;
};
