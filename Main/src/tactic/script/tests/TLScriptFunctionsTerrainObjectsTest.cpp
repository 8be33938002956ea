// Units fitted to a terrain piece: a model draped over the height grid and a
// unit stood on it, over a small grid whose heights are known everywhere.
#include "ModelTestScene.h"
#include "TLTerrainPiece.h"
#include "TLUnitMeshComponent.h"
#include "UnitScriptTestSupport.h"

#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreImage.h>
#include <OgreMeshManager.h>
#include <OgreMeshSerializer.h>
#include <OgreResourceGroupManager.h>
#include <OgreSubMesh.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace
{
const int GRID = 256;
const char* const PLATE_MESH = "fit_plate.mesh";
const Ogre::Vector3 PIECE_POSITION(-500.0f, -20.0f, 300.0f);
const Ogre::Vector3 PIECE_SCALE(4.0f, 2.0f, 4.0f);

// Sample (x, z) of the test grid: a slope in both directions, so that a
// vertex read from the wrong sample shows.
float sampleAt(int x, int z) { return float((x + 2 * z) % 200); }

// A height-map piece as the terrain manager makes them, placed by its own node.
class FittedPiece : public TLTerrainPiece
{
public:
    FittedPiece(Ogre::SceneNode* node, int size) : mNode(node)
    {
        Ogre::Image image(Ogre::PF_L8, Ogre::uint32(size), Ogre::uint32(size));
        for (int z = 0; z < size; ++z)
            for (int x = 0; x < size; ++x)
                image.getData()[z * size + x] = Ogre::uchar(sampleAt(x, z));
        heightMap = SharedRef<ROAMHeightMap>(new ROAMHeightMap(image));
    }
    const Ogre::String& getName() const override { return mName; }
    const Ogre::Vector3& getPosition() const override { return mNode->getPosition(); }
    void setPosition(const Ogre::Vector3& position) override { mNode->setPosition(position); }
    Ogre::SceneNode* getSceneNode() const override { return mNode; }
    bool intersects(const Ogre::Sphere&) override { return false; }
    TLRayHit rayIntersect(const Ogre::Ray&, bool) override { return TLRayHit(false, 0.0f); }
    void getWorldTransforms(Ogre::Matrix4* transform) const override { *transform = mNode->_getFullTransform(); }
    void getWorldTransform(Ogre::Matrix4* transform) const override { *transform = mNode->_getFullTransform(); }
    void update(Ogre::Camera*, bool) override {}
    const Ogre::AxisAlignedBox& getBoundingBox() const override { return mBox; }

private:
    Ogre::String mName = "isle";
    Ogre::SceneNode* mNode;
    Ogre::AxisAlignedBox mBox;
};

// The points of a plate 8 units square at height 1, a vertex every 4 units.
std::vector<Ogre::Vector3> platePoints()
{
    std::vector<Ogre::Vector3> points;
    for (float z : {-4.0f, 0.0f, 4.0f})
        for (float x : {-4.0f, 0.0f, 4.0f})
            points.emplace_back(x, 1.0f, z);
    return points;
}

class TLScriptFunctionsTerrainObjectsTest : public UnitScriptFixture
{
protected:
    TLScriptFunctionsTerrainObjectsTest()
    {
        Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode("FitPiece");
        node->setPosition(PIECE_POSITION);
        node->setScale(PIECE_SCALE);
        piece = std::make_unique<FittedPiece>(node, GRID);
        writePlateMesh();
    }
    ~TLScriptFunctionsTerrainObjectsTest() override
    {
        Ogre::ResourceGroupManager::getSingleton().removeResourceLocation(mFolder.string(), Ogre::RGN_DEFAULT);
        std::filesystem::remove_all(mFolder);
    }

    // The plate as a model file, so that it is loaded as a template's
    // model is: with buffers that may only be written.
    void writePlateMesh()
    {
        std::filesystem::create_directories(mFolder);
        const Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual("fit_plate_source", Ogre::RGN_DEFAULT);
        const std::vector<Ogre::Vector3> points = platePoints();
        auto* data = new Ogre::VertexData();
        mesh->sharedVertexData = data;
        data->vertexCount = points.size();
        data->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        const Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
            sizeof(float) * 3, points.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        buffer->writeData(0, buffer->getSizeInBytes(), points.data());
        data->vertexBufferBinding->setBinding(0, buffer);
        Ogre::SubMesh* sub = mesh->createSubMesh();
        sub->useSharedVertices = true;
        const std::vector<Ogre::uint16> triangles = {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5,
                                                     3, 6, 4, 4, 6, 7, 4, 7, 5, 5, 7, 8};
        sub->indexData->indexCount = triangles.size();
        sub->indexData->indexBuffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
            Ogre::HardwareIndexBuffer::IT_16BIT, triangles.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        sub->indexData->indexBuffer->writeData(0, sub->indexData->indexBuffer->getSizeInBytes(), triangles.data());
        mesh->_setBounds(Ogre::AxisAlignedBox(-4, 1, -4, 4, 1, 4));
        Ogre::MeshSerializer().exportMesh(mesh.get(), (mFolder / PLATE_MESH).string());
        Ogre::MeshManager::getSingleton().remove(mesh);
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(mFolder.string(), "FileSystem", Ogre::RGN_DEFAULT);
    }

    // A unit of the plate's template standing at `point` under the unit root.
    TLUnitRef plateUnit(const std::string& name, const Ogre::Vector3& point)
    {
        const ObjectAttributeRef plate = makeObjectAttribute("fit_plate");
        const ObjectAttributeRef hull = getChildObject(getChildObject(plate, "Components", true), "Hull", true);
        ModelTestScene::setText(hull, "Type", "mesh");
        ModelTestScene::setText(hull, "Mesh", PLATE_MESH);
        const TLUnitRef unit(new TLUnit(name, plate, unitRoot));
        unit->buildFromPrototype();
        manager->add(unit);
        unit->getSceneNode()->setPosition(point);
        return unit;
    }
    static Ogre::Entity* entityOf(const TLUnit& unit)
    {
        auto* hull = dynamic_cast<TLUnitMeshComponent*>(unit.getComponent("Hull"));
        return hull != nullptr ? hull->mEntity : nullptr;
    }
    // The model's vertices where the unit's node puts them in the world.
    static std::vector<Ogre::Vector3> worldVertices(const TLUnit& unit)
    {
        std::vector<Ogre::Vector3> points;
        const Ogre::Entity* entity = entityOf(unit);
        if (entity == nullptr)
            return points;
        const Ogre::VertexData& data = *entity->getMesh()->sharedVertexData;
        const Ogre::HardwareVertexBufferSharedPtr buffer = data.vertexBufferBinding->getBuffer(0);
        std::vector<float> xyz(data.vertexCount * 3);
        buffer->readData(0, xyz.size() * sizeof(float), xyz.data());
        const Ogre::Matrix4 world = entity->getParentSceneNode()->_getFullTransform();
        for (std::size_t i = 0; i < data.vertexCount; ++i)
            points.push_back(world * Ogre::Vector3(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]));
        return points;
    }
    // The world height the grid gives under a world point, plus `lift` in
    // grid units.
    static float groundUnder(const Ogre::Vector3& world, float lift)
    {
        const Ogre::Vector3 local = (world - PIECE_POSITION) / PIECE_SCALE;
        return PIECE_POSITION.y + PIECE_SCALE.y * (sampleAt(int(local.x), int(local.z)) + lift);
    }

    std::filesystem::path mFolder =
        std::filesystem::temp_directory_path() / ("qm_fit_" + std::to_string(::getpid()));
    std::unique_ptr<FittedPiece> piece;
};
}

TEST_F(TLScriptFunctionsTerrainObjectsTest, aDrapedModelFollowsTheGridAndKeepsItsOwnRelief)
{
    // Grid points (10.5 + 128, 20.5 + 128) and (40.5 + 128, 60.5 + 128), as a
    // script's point counts from the grid's centre; half a sample off the
    // samples, so that every vertex lies clearly within one.
    const TLUnitRef first = plateUnit("B1", PIECE_POSITION + PIECE_SCALE * Ogre::Vector3(10.5f, 0, 20.5f));
    const TLUnitRef second = plateUnit("B2", PIECE_POSITION + PIECE_SCALE * Ogre::Vector3(40.5f, 0, 60.5f));
    ASSERT_NE(nullptr, entityOf(*first));
    TLScriptFunctions::createTerrainObjectBySize(*first, *piece, 0, 0.0f);
    TLScriptFunctions::createTerrainObjectBySize(*second, *piece, 0, 0.0f);

    for (const TLUnitRef& unit : {first, second})
    {
        SCOPED_TRACE(unit->getName());
        const Ogre::Entity* entity = entityOf(*unit);
        ASSERT_NE(nullptr, entity);
        const std::vector<Ogre::Vector3> points = worldVertices(*unit);
        ASSERT_EQ(9u, points.size());
        for (const Ogre::Vector3& point : points)
            EXPECT_NEAR(groundUnder(point, 0.5f), point.y, 1e-3f) << point;
        EXPECT_FALSE(entity->getCastShadows());
        EXPECT_EQ(44, entity->getRenderQueueGroup());
        // The model's bounds are the draped vertices', not the flat plate's.
        EXPECT_GT(entity->getMesh()->getBounds().getSize().y, 1.0f);
    }
    // Each unit has its own model; the template's file model is untouched.
    EXPECT_NE(entityOf(*first)->getMesh(), entityOf(*second)->getMesh());
    EXPECT_NE(PLATE_MESH, entityOf(*first)->getMesh()->getName());
    const Ogre::MeshPtr shared = Ogre::MeshManager::getSingleton().getByName(PLATE_MESH, Ogre::RGN_DEFAULT);
    ASSERT_TRUE(shared);
    // Still the flat plate the file holds.
    EXPECT_EQ(1.0f, shared->getBounds().getMinimum().y);
    EXPECT_EQ(1.0f, shared->getBounds().getMaximum().y);
    // The units moved by half the grid in the piece's scale.
    EXPECT_EQ(PIECE_POSITION.x + PIECE_SCALE.x * (10.5f + 128), first->getSceneNode()->getPosition().x);
    EXPECT_EQ(PIECE_POSITION.z + PIECE_SCALE.z * (60.5f + 128), second->getSceneNode()->getPosition().z);
}

TEST_F(TLScriptFunctionsTerrainObjectsTest, aPlacedUnitStandsItsOriginOnTheGroundOnlyOverTheGrid)
{
    struct Case
    {
        const char* label;
        Ogre::Vector3 point;   // a script's point, from the grid's centre
        bool overGrid;
    };
    const Case cases[] = {
        {"inside", {10.5f, 0, 20.5f}, true},
        {"lifted", {-100.5f, 7, 90.5f}, true},
        {"first sample", {-127.5f, 0, -127.5f}, true},
        {"beyond the far edge", {128, 3, 0}, false},
        {"before the near edge", {-129, 0, 0}, false},
    };
    int made = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Ogre::Vector3 start = PIECE_POSITION + PIECE_SCALE * c.point;
        const TLUnitRef unit = plateUnit("placed" + std::to_string(made++), start);
        TLScriptFunctions::createTerrainObjectBySize(*unit, *piece, 1, c.point.y);
        const Ogre::Vector3 at = unit->getSceneNode()->getPosition();
        EXPECT_EQ(start.x + PIECE_SCALE.x * 128, at.x);
        EXPECT_EQ(start.z + PIECE_SCALE.z * 128, at.z);
        if (c.overGrid)
            EXPECT_NEAR(groundUnder(at, c.point.y), at.y, 1e-3f);
        else
            EXPECT_EQ(start.y, at.y);
        // Placing moves the unit, never its model.
        EXPECT_EQ(PLATE_MESH, entityOf(*unit)->getMesh()->getName());
    }
}

TEST_F(TLScriptFunctionsTerrainObjectsTest, aGivenHeightLiftsTheObjectThatHighOverTheGroundDrapedOrPlaced)
{
    struct Case
    {
        int type;
        float height;   // the script's point's height, in the grid's units
    };
    const Case cases[] = {{1, 7.0f}, {1, -3.0f}, {1, 0.25f}, {0, 7.0f}, {0, -3.0f}};
    int made = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + " at " + std::to_string(c.height));
        const Ogre::Vector3 point(-60.5f + float(made) * 20.0f, c.height, 30.5f);
        const TLUnitRef unit = plateUnit("lifted" + std::to_string(made++), PIECE_POSITION + PIECE_SCALE * point);
        TLScriptFunctions::createTerrainObjectBySize(*unit, *piece, c.type, c.height);
        if (c.type != 0)
        {
            const Ogre::Vector3 at = unit->getSceneNode()->getPosition();
            EXPECT_NEAR(groundUnder(at, c.height), at.y, 1e-3f);
            continue;
        }
        const std::vector<Ogre::Vector3> points = worldVertices(*unit);
        ASSERT_EQ(9u, points.size());
        for (const Ogre::Vector3& vertex : points)
            EXPECT_NEAR(groundUnder(vertex, c.height + 0.5f), vertex.y, 1e-3f) << vertex;
    }
}

TEST_F(TLScriptFunctionsTerrainObjectsTest, aPieceOfAnotherGridSizeFitsNothing)
{
    FittedPiece small(piece->getSceneNode(), 64);
    const Ogre::Vector3 start = PIECE_POSITION + PIECE_SCALE * Ogre::Vector3(1, 0, 1);
    const TLUnitRef unit = plateUnit("untouched", start);
    for (int type : {0, 1})
        TLScriptFunctions::createTerrainObjectBySize(*unit, small, type, 0.0f);
    EXPECT_EQ(start, unit->getSceneNode()->getPosition());
    EXPECT_EQ(PLATE_MESH, entityOf(*unit)->getMesh()->getName());
}
