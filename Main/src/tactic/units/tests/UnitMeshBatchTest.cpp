/*
 * Builds units through the unit manager and checks how the meshes on their ports are merged into
 * one static renderable per material, and how a later unit of the same template draws the first
 * one's buffers from a cache. A test makes sample cruisers or units of a stored template, then
 * reads the batch back through the unit and compares geometry, attachment or log lines. Options
 * and cache are reached through static calls and outlive a unit, so setOption drops remembered
 * values and the destructor clears the cache. Visibility tests place the camera first, then call
 * graphUpdate, which applies the distance.
 */
#include "SampleUnitData.h"
#include "StaticGeometryTestSupport.h"
#include "TLUnitManager.h"
#include "UnitManagerTestSupport.h"
#include "UnitMeshBatch.h"

#include <OgreCamera.h>
#include <OgreMeshManager.h>
#include <OgreSubMesh.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// These must equal the material names inside the sample part meshes: renderableOf finds a batch by
// comparing this text with the material's name.
const char* const BOAT_MATERIAL = "UnitSamples/Boat";
const char* const RAIL_MATERIAL = "UnitSamples/Rail";
// The sample part meshes: a box of six faces, four vertices and two
// triangles each.
constexpr std::size_t BATCH_PART_VERTICES = 24;
// Six faces of two triangles with three corners each give 6 * 2 * 3 = 36 indices.
constexpr std::size_t BATCH_PART_INDICES = 36;

// The sample cruiser and the sample part meshes, read as the game reads
// them, with a camera the units measure their distance from.
class UnitMeshBatchTest : public UnitManagerFixture
{
protected:
    // The sample data, the camera and the port option are all in place before the first unit is
    // built, because a unit's parts are merged while it is instantiated.
    UnitMeshBatchTest()
    {
        useSampleUnitData(host, archives);
        // Without a renderer no material script is read: the parts' two
        // materials are made by name, as their meshes name them.
        for (const char* material : {BOAT_MATERIAL, RAIL_MATERIAL})
            if (!Ogre::MaterialManager::getSingleton().resourceExists(material))
                Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
        camera = world.scene->createCamera("BatchCamera");
        eye = world.root()->createChildSceneNode();
        eye->attachObject(camera);
        // Units get their camera from the host, so moving the eye node is enough to change the
        // distance they measure.
        host.camera = camera;
        setOption("UnitDPortsEnabled", true);
        make();
    }
    // The manager goes first, while the archives member still exists: the base destructor resets
    // it too, but by then the members of this class are already destroyed. The option and the
    // cache are put back because they would otherwise reach into the next test.
    ~UnitMeshBatchTest() override
    {
        manager.reset();
        setOption("DisableLodSwitching", false);
        UnitMeshBatch::clearCache();
    }

    // Writes the option where the level's configuration holds it and then makes the units forget
    // what they had read. Without the two forget calls a change made after the first unit could go
    // unseen. Both are dropped whichever option was set, so a caller need not know which one is
    // remembered where.
    void setOption(const std::string& name, bool value)
    {
        const ObjectAttributeRef level = getChildObject(host.config, "TLevel", true);
        static_cast<BooleanAttribute*>(level->getChildOrCreate(name, ATTR_BOOLEAN).get())->setValue(value);
        TLUnit::forgetMeshBatchOption();
        TLUnit::forgetLodSwitchingOption();
    }

    // Every cruiser comes from the same template, and the template's name is what the batch cache
    // is asked by. The first one built in a test therefore fills the cache and later ones share
    // it, unless clearCache is called in between.
    TLUnitRef cruiser(const std::string& name)
    {
        return manager->instantiate(unitRoot, "SampleCruiser", name, true);
    }

    // A ship template of the store whose ports are "DPort"s of these meshes
    // in this order (ports are built in the order of their names).
    ObjectAttributeRef storePartsTemplate(const std::string& name, const std::vector<std::string>& meshes)
    {
        // The returned node is the template's component list, so a caller can add further
        // components to it before the unit is instantiated.
        const ObjectAttributeRef components = getChildObject(storeTemplate(name, "ship"), "Components", true);
        for (std::size_t i = 0; i < meshes.size(); ++i)
        {
            // The index gives the names their order: DPort0, DPort1, DPort2. Compared as text,
            // DPort10 would come before DPort2, so lists of up to ten meshes keep their order.
            const ObjectAttributeRef port = getChildObject(components, "DPort" + std::to_string(i), true);
            port->createChild(ATTR_STRING, "Type")->fromString("port");
            port->createChild(ATTR_STRING, "ConcreteType")->fromString("DPort");
            // The port type is the mesh name without its ending: "no_such_part" is looked for as
            // no_such_part.mesh.
            port->createChild(ATTR_STRING, "PortType")->fromString(meshes[i]);
        }
        return components;
    }

    // Gives null when the unit has no batch, when its batch holds no map, or when no entry has
    // that material. Tests that use the result directly rely on the material being there.
    static UnitMeshBatch::Renderable renderableOf(const TLUnit& unit, const char* material)
    {
        const UnitMeshBatch* batch = unit.getMeshBatch();
        if (batch == nullptr || !batch->getBatches())
            return nullptr;
        for (const auto& entry : *batch->getBatches())
            if (entry.first->getName() == material)
                return entry.second;
        return nullptr;
    }

    static std::vector<std::string> componentNames(const TLUnit& unit)
    {
        std::vector<std::string> names;
        for (auto it = unit.componentsBegin(); it != unit.componentsEnd(); ++it)
            names.push_back((*it)->mName);
        return names;
    }

    // The part mesh's own index list.
    static std::vector<std::int32_t> meshIndices(const std::string& mesh)
    {
        // Reads 16-bit indices only, which the sample parts use; a mesh with 32-bit indices would
        // be misread here. The values are widened so that they compare directly with what
        // TestMeshes::readIndices returns.
        const Ogre::IndexData& data = *Ogre::MeshManager::getSingleton().getByName(mesh)->getSubMesh(0)->indexData;
        std::vector<std::int32_t> indices;
        Ogre::HardwareBufferLockGuard lock(data.indexBuffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
        const auto* source = static_cast<const std::uint16_t*>(lock.pData) + data.indexStart;
        indices.assign(source, source + data.indexCount);
        return indices;
    }

    // The offset lies along one axis, so the distance from the unit's position is exactly the
    // number given.
    void placeCamera(const TLUnit& unit, float distance)
    {
        eye->setPosition(unit.getPosition() + Ogre::Vector3(distance, 0, 0));
    }

    // Counts only static renderables, so entities or other objects hanging on the same node don't
    // disturb the result.
    static std::size_t attachedRenderables(const Ogre::SceneNode* node)
    {
        std::size_t count = 0;
        for (Ogre::MovableObject* object : node->getAttachedObjects())
            count += dynamic_cast<TLStaticRenderable*>(object) != nullptr ? 1 : 0;
        return count;
    }

    OgreResourceProvider archives;
    Ogre::Camera* camera = nullptr;
    Ogre::SceneNode* eye = nullptr;
};
}

// Checks the merged geometry against the part meshes first, then that a second cruiser has
// renderables of its own over the same buffers. With two boats the boat batch holds 48 vertices
// and 72 indices; with four rails the rail batch holds 96 and 144.
TEST_F(UnitMeshBatchTest, theFirstCruiserMergesItsPartsByMaterialAndTheNextSharesThem)
{
    const TLUnitRef first = cruiser("First");
    ASSERT_TRUE(first);
    ASSERT_NE(nullptr, first->getMeshBatch());
    EXPECT_FALSE(first->getMeshBatch()->isFromCache());
    ASSERT_EQ(2u, first->getMeshBatch()->getBatches()->size());
    // The unit and the cache must refer to the same set of batches, not to two equal ones.
    EXPECT_EQ(first->getMeshBatch()->getBatches(), UnitMeshBatch::getCachedBatches("SampleCruiser"));

    struct Part
    {
        const char* material;
        const char* mesh;
        // Where each of its copies stands on the deck, in the ports' order.
        std::vector<Ogre::Vector3> places;
    };
    for (const Part& part : {Part{BOAT_MATERIAL, "sample_boat.mesh", {{-6, 6, -8}, {6, 6, -8}}},
                             Part{RAIL_MATERIAL, "sample_rail.mesh", {{-7.5f, 6, 20}, {7.5f, 6, 20}, {-7.5f, 6, -38},
                                                             {7.5f, 6, -38}}}})
    {
        SCOPED_TRACE(part.material);
        const UnitMeshBatch::Renderable renderable = renderableOf(*first, part.material);
        ASSERT_TRUE(renderable);
        EXPECT_EQ(first->mUnitNode, renderable->getParentSceneNode());
        const TLStaticRenderableImpl& impl = renderable->getImpl();
        EXPECT_FALSE(impl.isFilling());
        ASSERT_EQ(BATCH_PART_VERTICES * part.places.size(), impl.getVertexCount());
        ASSERT_EQ(BATCH_PART_INDICES * part.places.size(), impl.getIndexCount());
        const std::vector<StaticVertex> vertices = TestMeshes::readVertices(impl);
        const std::vector<std::int32_t> indices = TestMeshes::readIndices(impl);
        const std::vector<std::int32_t> own = meshIndices(part.mesh);
        for (std::size_t copy = 0; copy < part.places.size(); ++copy)
        {
            // Each copy's vertices follow the previous copy's, placed by its port.
            Ogre::AxisAlignedBox box;
            for (std::size_t i = 0; i < BATCH_PART_VERTICES; ++i)
                box.merge(vertices[copy * BATCH_PART_VERTICES + i].position);
            // A part's place is the middle of its footprint at its lowest height. The first boat's
            // vertices must therefore centre on x -6 and z -8 with their bottom at y 6.
            const Ogre::Vector3 foot(box.getCenter().x, box.getMinimum().y, box.getCenter().z);
            EXPECT_TRUE(foot.positionEquals(part.places[copy], 0.01f)) << copy << ": " << foot;
            // Each copy keeps the mesh's own index list, shifted by the vertices before it: index
            // 5 of the mesh becomes 5 in copy 0, 29 in copy 1 and 77 in copy 3.
            for (std::size_t i = 0; i < BATCH_PART_INDICES; ++i)
                ASSERT_EQ(own[i] + std::int32_t(copy * BATCH_PART_VERTICES), indices[copy * BATCH_PART_INDICES + i])
                    << "copy " << copy << ", index " << i;
        }
    }

    // The second cruiser merges nothing: it draws the first one's buffers.
    std::vector<Ogre::HardwareVertexBuffer*> buffers;
    // The addresses are noted before the second cruiser exists, so the comparison below also shows
    // that building it did not replace the first one's buffers.
    for (const auto& entry : *first->getMeshBatch()->getBatches())
        buffers.push_back(entry.second->getImpl().getVertexBuffer().get());
    const TLUnitRef second = cruiser("Second");
    ASSERT_TRUE(second);
    ASSERT_NE(nullptr, second->getMeshBatch());
    EXPECT_TRUE(second->getMeshBatch()->isFromCache());
    ASSERT_EQ(2u, second->getMeshBatch()->getBatches()->size());
    std::size_t at = 0;
    for (const auto& entry : *first->getMeshBatch()->getBatches())
    {
        const UnitMeshBatch::Renderable own = second->getMeshBatch()->getBatches()->at(entry.first);
        // A renderable hangs under one node, so each unit needs its own; the shared part is the
        // implementation behind it, which holds the buffers.
        EXPECT_NE(entry.second, own);
        EXPECT_EQ(&entry.second->getImpl(), &own->getImpl()) << entry.first->getName();
        EXPECT_EQ(buffers[at++], own->getImpl().getVertexBuffer().get());
        EXPECT_EQ(second->mUnitNode, own->getParentSceneNode());
        EXPECT_EQ(first->mUnitNode, entry.second->getParentSceneNode());
    }
    EXPECT_EQ(BATCH_PART_VERTICES * 4, renderableOf(*second, RAIL_MATERIAL)->getImpl().getVertexCount());
}

// Compares a cruiser built with merging to one built without it. Names, health, bounding radius
// and the number of entities left in the scene must agree, so merging may neither drop a component
// nor leave a temporary entity behind.
TEST_F(UnitMeshBatchTest, theOptionChangesNoComponentAndWithoutItNoBatchIsMade)
{
    // The parts' meshes are read through entities that go at once.
    const std::size_t entitiesBefore = world.scene->objectCount("Entity");
    const TLUnitRef batched = cruiser("Batched");
    ASSERT_TRUE(batched);
    const std::size_t batchedEntities = world.scene->objectCount("Entity") - entitiesBefore;
    setOption("UnitDPortsEnabled", false);
    // Drops the entry of the batched cruiser; otherwise the later check that the plain one cached
    // nothing would find the old entry.
    UnitMeshBatch::clearCache();
    const TLUnitRef plain = cruiser("Plain");
    ASSERT_TRUE(plain);
    // Taking away the starting count and the first cruiser's entities leaves those the plain
    // cruiser added, which must be just as many.
    EXPECT_EQ(batchedEntities, world.scene->objectCount("Entity") - entitiesBefore - batchedEntities);
    EXPECT_EQ(nullptr, plain->getMeshBatch());
    EXPECT_FALSE(UnitMeshBatch::getCachedBatches("SampleCruiser"));
    EXPECT_EQ(componentNames(*batched), componentNames(*plain));
    EXPECT_EQ(batched->getHealth(), plain->getHealth());
    EXPECT_EQ(batched->BoundingRadius, plain->BoundingRadius);
}

TEST_F(UnitMeshBatchTest, aUnitWhoseBatchTookNothingIsNotCached)
{
    storePartsTemplate("Unpartable", {"no_such_part"});
    const TLUnitRef unit = manager->instantiate(unitRoot, "Unpartable", "Unpartable1", true);
    ASSERT_TRUE(unit);
    ASSERT_NE(nullptr, unit->getMeshBatch());
    // Either no map or an empty one counts as having merged nothing.
    EXPECT_TRUE(!unit->getMeshBatch()->getBatches() || unit->getMeshBatch()->getBatches()->empty());
    EXPECT_FALSE(UnitMeshBatch::getCachedBatches("Unpartable"));
    EXPECT_EQ(1, world.log.countContaining("Failed to load DPort mesh no_such_part.mesh!"));
    // Blades turn and are never merged.
    storePartsTemplate("Bladed", {"sample_rail_Blade"});
    const TLUnitRef bladed = manager->instantiate(unitRoot, "Bladed", "Bladed1", true);
    ASSERT_TRUE(bladed);
    EXPECT_EQ(nullptr, bladed->getMeshBatch());
    // No log line about the blade mesh shows that it was passed over without a failed attempt to
    // load it.
    EXPECT_EQ(0, world.log.countContaining("sample_rail_Blade"));
}

// The failed build comes first on purpose: the units after it use the rail material again, so a
// buffer left locked or still filling would show up in them.
TEST_F(UnitMeshBatchTest, aPartThatFailsMidwayLeavesNoBufferLockedForTheNextUnit)
{
    // A missing mesh between two good ones, and a build that an unknown
    // component type stops after a part was merged.
    storePartsTemplate("Gappy", {"sample_boat", "missing_part", "sample_rail"});
    // "ZBad" sorts after "DPort0", so the rail is already merged when the build reaches the
    // component that stops it.
    const ObjectAttributeRef bad = getChildObject(storePartsTemplate("Broken", {"sample_rail"}), "ZBad", true);
    bad->createChild(ATTR_INTEGER, "Type")->fromString("2");
    EXPECT_ANY_THROW(manager->instantiate(unitRoot, "Broken", "Broken1", true));
    EXPECT_FALSE(UnitMeshBatch::getCachedBatches("Broken"));

    const TLUnitRef gappy = manager->instantiate(unitRoot, "Gappy", "Gappy1", true);
    ASSERT_TRUE(gappy);
    EXPECT_EQ(1, world.log.countContaining("Failed to load DPort mesh missing_part.mesh!"));
    for (const char* material : {BOAT_MATERIAL, RAIL_MATERIAL})
    {
        const UnitMeshBatch::Renderable renderable = renderableOf(*gappy, material);
        ASSERT_TRUE(renderable) << material;
        EXPECT_FALSE(renderable->getImpl().isFilling()) << material;
        EXPECT_FALSE(renderable->getImpl().getIndexBuffer()->isLocked()) << material;
        // The boat and the rail each occur once, so 36 indices per material show that the gap
        // between them cost neither part.
        EXPECT_EQ(BATCH_PART_INDICES, renderable->getImpl().getIndexCount()) << material;
    }
    const TLUnitRef next = cruiser("AfterTheGap");
    ASSERT_TRUE(next);
    EXPECT_EQ(BATCH_PART_INDICES * 4, renderableOf(*next, RAIL_MATERIAL)->getImpl().getIndexCount());
    EXPECT_TRUE(UnitMeshBatch::getCachedBatches("SampleCruiser"));
}

// Two reasons for hiding are kept apart: a plain hide, and the cockpit's pause, which is undone
// only if the pause itself took the batch out.
TEST_F(UnitMeshBatchTest, hidingShowingAndTheCockpitsPause)
{
    const TLUnitRef unit = cruiser("Shown");
    ASSERT_TRUE(unit);
    UnitMeshBatch& batch = *unit->getMeshBatch();
    const auto attached = [&unit] { return attachedRenderables(unit->mUnitNode); };
    ASSERT_EQ(2u, attached());
    batch.show();
    batch.show();
    EXPECT_EQ(2u, attached()) << "shown twice, attached once";

    batch.hide();
    EXPECT_EQ(0u, attached());
    // The batch is already hidden, so the pause does not mark it, and the restore that follows has
    // nothing to bring back.
    batch.hideTemporarily();
    EXPECT_FALSE(batch.isHiddenForCockpit());
    batch.restore();
    EXPECT_EQ(0u, attached()) << "a batch hidden before the cockpit stays hidden";

    batch.show();
    unit->meshBatchHide();
    EXPECT_TRUE(batch.isHiddenForCockpit());
    EXPECT_EQ(0u, attached());
    // At 100 the camera is well inside the showing distance, so only the cockpit's mark can keep
    // graphUpdate from attaching the batch again.
    placeCamera(*unit, 100.0f);
    unit->graphUpdate();
    EXPECT_EQ(0u, attached()) << "the frame leaves a batch the cockpit took out";
    unit->meshBatchShow();
    EXPECT_FALSE(batch.isHiddenForCockpit());
    EXPECT_EQ(2u, attached());
}

// The cases run in order on one unit, so each starts from the state the last one left. The two
// sides of the limit are taken at 390 and 410, and going back to 100 shows that hiding by distance
// is not final.
TEST_F(UnitMeshBatchTest, theFrameShowsTheBatchOnlyNearTheCamera)
{
    const TLUnitRef unit = cruiser("Near");
    ASSERT_TRUE(unit);
    struct Case
    {
        const char* what;
        float distance;
        bool globallyVisible;
        bool noLodSwitching;
        bool shown;
    };
    for (const Case& c : {Case{"within 400", 390.0f, true, false, true},
                          Case{"beyond 400", 410.0f, true, false, false},
                          Case{"back within", 100.0f, true, false, true},
                          Case{"hidden from the player", 100.0f, false, false, false},
                          Case{"far, without level switching", 5000.0f, true, true, true},
                          Case{"far again", 5000.0f, true, false, false}})
    {
        SCOPED_TRACE(c.what);
        // Set in each case, also to false, so that the case without level switching does not carry
        // over into the last one.
        setOption("DisableLodSwitching", c.noLodSwitching);
        unit->GlobalVisible = c.globallyVisible;
        placeCamera(*unit, c.distance);
        unit->graphUpdate();
        EXPECT_EQ(c.shown, unit->getMeshBatch()->isVisible());
        const UnitMeshBatch::Renderable rail = renderableOf(*unit, RAIL_MATERIAL);
        ASSERT_TRUE(rail);
        // The batch's own flag and the real attachment of a renderable are checked separately, as
        // one could change without the other.
        EXPECT_EQ(c.shown, rail->isAttached());
    }
}

// Once freed, the mounted cruiser still has its batch object, but that object holds no map and
// nothing is attached. Both cruisers share one template and so the same buffers, which is why the
// carrier's batches are checked as well.
TEST_F(UnitMeshBatchTest, aPartShotOffItsCarrierKeepsNoBatch)
{
    const TLUnitRef carrier = cruiser("Carrier");
    const TLUnitRef mounted = cruiser("Mounted");
    ASSERT_TRUE(carrier && mounted);
    carrier->addSubUnit(mounted.get());
    ASSERT_TRUE(carrier->freeSubUnitFromMe(mounted.get()));
    ASSERT_NE(nullptr, mounted->getMeshBatch());
    EXPECT_FALSE(mounted->getMeshBatch()->getBatches());
    EXPECT_EQ(0u, attachedRenderables(mounted->mUnitNode));
    // The carrier keeps its own.
    EXPECT_TRUE(carrier->getMeshBatch()->isVisible());
    EXPECT_EQ(2u, carrier->getMeshBatch()->getBatches()->size());
}

// Only weak pointers are kept, so the test itself holds nothing alive. Each of the three cruisers
// has a boat and a rail renderable, which makes six, while the buffers behind them are shared.
TEST_F(UnitMeshBatchTest, theBattleEndsWithNoRenderableBufferOrCacheEntryLeft)
{
    std::vector<std::weak_ptr<TLStaticRenderable>> renderables;
    std::vector<std::weak_ptr<Ogre::HardwareIndexBuffer>> indexBuffers;
    std::vector<std::weak_ptr<Ogre::HardwareVertexBuffer>> vertexBuffers;
    for (const char* name : {"Alpha", "Bravo", "Charlie"})
    {
        const TLUnitRef unit = cruiser(name);
        ASSERT_TRUE(unit);
        for (const auto& entry : *unit->getMeshBatch()->getBatches())
        {
            renderables.push_back(entry.second);
            indexBuffers.push_back(entry.second->getImpl().getIndexBuffer());
            vertexBuffers.push_back(entry.second->getImpl().getVertexBuffer());
        }
    }
    ASSERT_EQ(6u, renderables.size());
    // The loop's references are gone by now, so this ends the units. The cache is not cleared by
    // hand: its entry must be gone as well.
    manager.reset();
    EXPECT_FALSE(UnitMeshBatch::getCachedBatches("SampleCruiser"));
    for (std::size_t i = 0; i < renderables.size(); ++i)
    {
        EXPECT_TRUE(renderables[i].expired()) << i;
        EXPECT_TRUE(indexBuffers[i].expired()) << i;
        EXPECT_TRUE(vertexBuffers[i].expired()) << i;
    }
}

// Each case builds a box mesh with at most one defect and expects a fixed number of vertices per
// material. A material whose part was left out still has a renderable, but an empty one.
TEST_F(UnitMeshBatchTest, aMalformedPartIsLeftOutAndItsNeighbourMerged)
{
    // The test box: a red part of 16-bit indices and a blue one of 32-bit,
    // each three faces of four vertices.
    constexpr std::size_t BOX_PART_VERTICES = 12;
    struct Case
    {
        const char* mesh;
        Ogre::VertexElementSemantic omit;
        bool strayIndex;
        std::size_t redVertices;
        std::size_t blueVertices;
        const char* warning;
    };
    // Leaving out blend weights takes away nothing the merge needs, so the first two boxes keep
    // both parts usable. Missing normals cost the third box both of its parts.
    for (const Case& c :
         {Case{"BatchWhole", Ogre::VES_BLEND_WEIGHTS, false, BOX_PART_VERTICES, BOX_PART_VERTICES, nullptr},
          Case{"BatchStray", Ogre::VES_BLEND_WEIGHTS, true, 0, BOX_PART_VERTICES, "indexes past its vertices"},
          Case{"BatchNoNormals", Ogre::VES_NORMAL, false, 0, 0, "Cannot find normals for mesh BatchNoNormals.mesh"}})
    {
        SCOPED_TRACE(c.mesh);
        const Ogre::MeshPtr mesh = TestMeshes::makeBox(std::string(c.mesh) + ".mesh", TestLayout::INTERLEAVED, c.omit);
        if (c.strayIndex)
        {
            // The red part's last index points one past its vertices.
            const Ogre::IndexData& data = *mesh->getSubMesh(0)->indexData;
            const auto stray = std::uint16_t(BOX_PART_VERTICES);
            // The part's vertices are numbered 0 to 11, so 12 is the first index out of range.
            // With 18 indices the last one starts at byte 17 * 2 = 34. It is written before the
            // unit is built, since merging reads the mesh then.
            data.indexBuffer->writeData((data.indexCount - 1) * sizeof stray, sizeof stray, &stray);
        }
        storePartsTemplate(c.mesh, {c.mesh});
        const TLUnitRef unit = manager->instantiate(unitRoot, c.mesh, std::string(c.mesh) + "1", true);
        ASSERT_TRUE(unit);
        for (const auto& [material, vertices] : {std::pair{TestMeshes::RED, c.redVertices},
                                                 std::pair{TestMeshes::BLUE, c.blueVertices}})
        {
            const UnitMeshBatch::Renderable renderable = renderableOf(*unit, material);
            ASSERT_TRUE(renderable) << material;
            EXPECT_EQ(vertices, renderable->getImpl().getVertexCount()) << material;
            // Four vertices make a face of six indices: 12 / 4 * 6 = 18, and a part left out gives
            // 0.
            EXPECT_EQ(vertices / 4 * 6, renderable->getImpl().getIndexCount()) << material;
        }
        if (c.warning != nullptr)
        {
            EXPECT_LE(1, world.log.countContaining(c.warning));
        }
        if (c.blueVertices > 0)
        {
            // The 32-bit part's list, as its mesh holds it.
            const std::vector<std::uint32_t> own = TestMeshes::faceIndices(TestMeshes::FACES_PER_MATERIAL);
            // The blue part is the only copy in its batch, so its indices are shifted by nothing
            // and must match the mesh's list as it stands.
            EXPECT_EQ(std::vector<std::int32_t>(own.begin(), own.end()),
                      TestMeshes::readIndices(renderableOf(*unit, TestMeshes::BLUE)->getImpl()));
        }
    }
}

// The camera stays at 100, where a living cruiser shows its batch. Death must hide it at once, and
// the next graphUpdate must not show it again although the distance would allow it.
TEST_F(UnitMeshBatchTest, aSinkingCruiserDrawsNoMergedPartsEvenNearTheCamera)
{
    const TLUnitRef unit = cruiser("Sinking");
    ASSERT_TRUE(unit);
    placeCamera(*unit, 100.0f);
    unit->graphUpdate();
    ASSERT_TRUE(unit->getMeshBatch()->isVisible());
    unit->makeMeDead(false, "test", -1, 0);
    EXPECT_FALSE(unit->getMeshBatch()->isVisible());
    unit->graphUpdate();
    EXPECT_FALSE(unit->getMeshBatch()->isVisible());
    EXPECT_EQ(0u, attachedRenderables(unit->mUnitNode));
}
