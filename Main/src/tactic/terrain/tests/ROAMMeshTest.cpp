/*
 * Checks how ROAMMesh turns a height map into patches, vertices, triangle lists and renderables,
 * and which patches hang on the scene node. Most tests go through built(), which creates a mesh
 * that counts its buffer writes, attaches it to a node and runs the first update that fills the
 * buffers. verticesOf() then reads a patch's vertex buffer back for comparison with the height
 * map, the water level or the leaves. Tests that need no buffers, or that must see the first
 * update themselves, create the mesh directly.
 */
#include "TerrainTestEngine.h"

#include "TLSimpleRenderable.h"

#include <OgreExt/Exception.h>

#include <set>

namespace
{
// Counts how often the buffers are written, to see that the geometry is
// built once.
class CountingMesh : public ROAMMesh
{
public:
    // The constructor takes the patch size that create() would otherwise choose, so the rule is
    // repeated here: 128 from a width of 1024 on, 64 below.
    CountingMesh(const Ogre::Image& image, float waterLevel)
        : ROAMMesh("ground", image, waterLevel, "Test/Terrain", image.getWidth() >= 1024 ? 128 : 64)
    {
    }
    void rebuildBuffers() override
    {
        ++rebuilds;
        ROAMMesh::rebuildBuffers();
    }
    int rebuilds = 0;
};

struct Vertex
{
    Ogre::Vector3 position;
    Ogre::Vector3 normal;
    float u, v;
};

// Reads the whole buffer as floats and cuts it into steps of VERTEX_FLOATS: three for position,
// three for the normal, two for texture coordinates. The second vertex thus starts at raw[8]. A
// patch without vertices skips the read and gives an empty vector.
std::vector<Vertex> verticesOf(const ROAMPatch& patch)
{
    const Ogre::VertexData* data = patch.store().getVertexData();
    std::vector<float> raw(data->vertexCount * ROAMPatchStore::VERTEX_FLOATS);
    if (!raw.empty())
        data->vertexBufferBinding->getBuffer(0)->readData(0, raw.size() * sizeof(float), raw.data());
    std::vector<Vertex> result;
    for (std::size_t i = 0; i < raw.size(); i += ROAMPatchStore::VERTEX_FLOATS)
        result.push_back({{raw[i], raw[i + 1], raw[i + 2]}, {raw[i + 3], raw[i + 4], raw[i + 5]}, raw[i + 6],
                          raw[i + 7]});
    return result;
}

class ROAMMeshTest : public ::testing::Test
{
protected:
    // A mesh on a node of its own, its geometry built by a first update.
    CountingMesh* built(const Ogre::Image& image, float waterLevel)
    {
        // The fixture owns the mesh, so the returned pointer is good until the next call or the
        // end of the test.
        mesh = std::make_unique<CountingMesh>(image, waterLevel);
        node = engine.scene->getRootSceneNode()->createChildSceneNode();
        node->attachObject(mesh.get());
        mesh->update(nullptr, false);
        return mesh.get();
    }

    TerrainTestEngine engine;
    std::unique_ptr<CountingMesh> mesh;
    Ogre::SceneNode* node = nullptr;
};
}

TEST_F(ROAMMeshTest, createBuildsThePatchLayoutOfTheMapSize)
{
    // A size without a patch layout gives null, not an exception, unlike the missing material
    // tested further down.
    EXPECT_EQ(nullptr, ROAMMesh::create(300, "odd", TerrainTestEngine::flatImage(300, 10.0f), 0.0f, "Test/Terrain"));

    struct Case { int size; int patchSize; int perSide; };
    // Patches per side is map size over patch size: 256 / 64 = 4, while 1024 / 128 = 8 keeps the
    // largest map at 64 patches.
    const Case cases[] = {{256, 64, 4}, {512, 64, 8}, {1024, 128, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        std::unique_ptr<ROAMMesh> made(
            ROAMMesh::create(c.size, "ground", TerrainTestEngine::flatImage(c.size, 10.0f), 0.0f, "Test/Terrain"));
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(c.patchSize, made->getPatchSize());
        ASSERT_EQ(std::size_t(c.perSide * c.perSide), made->getPatches().size());
        // Row by row: patch (X, Z) at Z * S + X.
        const ROAMPatch& last = *made->getPatches().back();
        EXPECT_EQ((c.perSide - 1) * c.patchSize, last.x0());
        EXPECT_EQ((c.perSide - 1) * c.patchSize, last.z0());
        // The second patch starts at x = 64 and z = 0 on the 256 map, which shows that x runs
        // fastest in the list.
        EXPECT_EQ(c.patchSize, made->getPatches()[1]->x0());
        EXPECT_EQ(0, made->getPatches()[1]->z0());
        // The box reaches up to 255 although the ground is flat at 10, so its top does not follow
        // the actual heights.
        EXPECT_EQ(Ogre::Vector3(float(c.size), 255.0f, float(c.size)), made->getBoundingBox().getMaximum());
        EXPECT_EQ("ROAMMesh", made->getMovableType());
    }
}

TEST_F(ROAMMeshTest, missingMaterialIsRefused)
{
    OgreExt::ScopedSilentMode quiet;
    try
    {
        std::unique_ptr<ROAMMesh> made(
            ROAMMesh::create(256, "ground", TerrainTestEngine::flatImage(256, 10.0f), 0.0f, "No/Such/Material"));
        // Reached only if create() returns. An exception of another type is not caught here and
        // fails the test through the framework.
        ADD_FAILURE() << "created";
    }
    catch (const OgreExt::Exception& e)
    {
        EXPECT_EQ(4, e.getNumber());
        EXPECT_EQ("Error: Material does not exist.", e.getDescription());
    }
}

TEST_F(ROAMMeshTest, trianglesGoBelowAndAboveTheWaterLevelByTheirCorners)
{
    // Sea floor (0) up to column 80, land (100) beyond; water level 50.
    // Patch column 0 is all sea, column 1 the coast, columns 2 and 3 land.
    built(TerrainTestEngine::grayImage(256, 256, [](int x, int) { return x <= 80 ? 0.0f : 100.0f; }), 50.0f);
    struct Case { int patch; bool sea; bool land; };
    // These are patches of the first row, where patch n covers columns 64n to 64n + 64. The step
    // between columns 80 and 81 therefore falls inside patch 1.
    const Case cases[] = {{0, true, false}, {1, true, true}, {3, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.patch);
        const ROAMPatch& patch = *mesh->getPatches()[std::size_t(c.patch)];
        const std::vector<Vertex> vertices = verticesOf(patch);
        ASSERT_FALSE(vertices.empty());
        const std::vector<std::uint32_t> under = patch.underwaterList().read();
        const std::vector<std::uint32_t> surface = patch.surfaceList().read();
        // An all-sea patch lists every vertex below and none above; an
        // all-land patch the reverse.
        if (!c.land)
        {
            EXPECT_TRUE(surface.empty());
            // Each triangle has its own three vertices, so one index per vertex means that the
            // list holds the whole patch.
            EXPECT_EQ(vertices.size(), under.size());
        }
        if (!c.sea)
        {
            EXPECT_TRUE(under.empty());
            EXPECT_EQ(vertices.size(), surface.size());
        }
        // Each listed triangle reaches the side of its list; a coast
        // triangle is in both.
        std::set<std::uint32_t> inSurface(surface.begin(), surface.end());
        int coast = 0;
        for (std::size_t i = 0; i < under.size(); i += 3)
        {
            const float low = std::min({vertices[under[i]].position.y, vertices[under[i + 1]].position.y,
                                        vertices[under[i + 2]].position.y});
            const float high = std::max({vertices[under[i]].position.y, vertices[under[i + 1]].position.y,
                                         vertices[under[i + 2]].position.y});
            // A triangle is listed below the water if its lowest corner is under 50, and above it
            // if its highest is at 50 or more. Corners at 0, 0 and 100 put it in both lists, and a
            // corner exactly at the water level counts as above.
            EXPECT_LT(low, 50.0f);
            // Looking up the first corner is enough, since no two triangles share a vertex index.
            EXPECT_EQ(high >= 50.0f, inSurface.count(under[i]) == 1);
            coast += high >= 50.0f ? 1 : 0;
        }
        EXPECT_EQ(c.sea && c.land, coast > 0);
    }
}

TEST_F(ROAMMeshTest, verticesCarryPositionNormalOfLength4AndMapWideTextureCoordinates)
{
    built(TerrainTestEngine::sample("sample_isle.png"), 5.0f);
    // Patch 5 of a four by four layout is column 1, row 1, so its corner is at (64, 64) and its
    // coordinates differ from patch-local ones.
    const ROAMPatch& patch = *mesh->getPatches()[5];
    const Ogre::VertexDeclaration* declaration = patch.store().getVertexData()->vertexDeclaration;
    // Two groups of three floats and one of two make 8 floats, or 32 bytes, with no padding. This
    // has to match the way verticesOf() cuts the buffer.
    EXPECT_EQ(32u, declaration->getVertexSize(0));
    struct Element { Ogre::VertexElementSemantic semantic; Ogre::VertexElementType type; std::size_t offset; };
    const Element elements[] = {{Ogre::VES_POSITION, Ogre::VET_FLOAT3, 0},
                                {Ogre::VES_NORMAL, Ogre::VET_FLOAT3, 12},
                                {Ogre::VES_TEXTURE_COORDINATES, Ogre::VET_FLOAT2, 24}};
    for (const Element& e : elements)
    {
        SCOPED_TRACE(e.offset);
        const Ogre::VertexElement* element = declaration->findElementBySemantic(e.semantic);
        ASSERT_NE(nullptr, element);
        EXPECT_EQ(0, element->getSource());
        EXPECT_EQ(e.type, element->getType());
        EXPECT_EQ(e.offset, element->getOffset());
    }
    const std::vector<Vertex> vertices = verticesOf(patch);
    ASSERT_GT(vertices.size(), 6u);
    for (const Vertex& v : vertices)
    {
        ASSERT_NEAR(4.0f, v.normal.length(), 1e-4f);
        // Dividing by the map size and not the patch size lets one texture run across all patches:
        // x = 64 gives 0.25.
        ASSERT_FLOAT_EQ(v.position.x / 256.0f, v.u);
        ASSERT_FLOAT_EQ(v.position.z / 256.0f, v.v);
        // Vertices sit on whole grid samples, so the casts to int lose nothing.
        ASSERT_FLOAT_EQ(mesh->heightMap->at(int(v.position.x), int(v.position.z)), v.position.y);
    }
}

TEST_F(ROAMMeshTest, normalsLookFifteenCellsAwayAndTakeTheOwnHeightBeyondTheMap)
{
    // Height equals the column: the normal's slope shows which samples it
    // used.
    std::unique_ptr<ROAMMesh> made(ROAMMesh::create(
        256, "ground", TerrainTestEngine::grayImage(256, 256, [](int x, int) { return float(x); }), 0.0f,
        "Test/Terrain"));
    // The first patch covers columns and rows 0 to 64, yet it is asked for row 100 and columns up
    // to 241: normalAt() takes map coordinates and is not bound to the patch's own cells. It also
    // works before any update.
    const ROAMPatch& patch = *made->getPatches().front();
    // The columns whose samples the normal must take left and right.
    struct Case { int x; int left; int right; };
    const Case cases[] = {
        {10, 10, 25},     // left neighbour beyond the map: own height
        {50, 35, 65},
        {240, 225, 255},  // right neighbour is the last sample
        {241, 226, 241},  // right neighbour beyond the map: own height
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        const float slope = made->heightMap->at(c.right, 100) - made->heightMap->at(c.left, 100);
        // This is the cross product of a step along z, (0, 0, 30), and one along x, (30, slope,
        // 0). At column 50 the slope is 65 - 35 = 30, giving (-900, 900, 0) and, at length 4,
        // about (-2.83, 2.83, 0). At the map's edge only one side contributes, so the slope halves
        // to 15 while the width stays 30.
        const Ogre::Vector3 expected = Ogre::Vector3(-30.0f * slope, 900.0f, 0.0f).normalisedCopy() * 4.0f;
        const Ogre::Vector3 normal = patch.normalAt({c.x, 100});
        EXPECT_NEAR(expected.x, normal.x, 1e-4f);
        EXPECT_NEAR(expected.y, normal.y, 1e-4f);
        EXPECT_NEAR(0.0f, normal.z, 1e-4f);
    }
}

TEST_F(ROAMMeshTest, firstTwoUpdatesAttachEveryPatchThenOnlyWhatTheCameraSees)
{
    Ogre::Camera* camera = engine.scene->createCamera("eye");
    camera->setNearClipDistance(1.0f);
    camera->setFarClipDistance(5000.0f);
    Ogre::SceneNode* eye = engine.scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(128, 600, 128));
    eye->attachObject(camera);
    eye->lookAt(Ogre::Vector3(128, 600, -1000), Ogre::Node::TS_WORLD);   // looking away from the map

    // The mesh is set up by hand because built() would already use up the first of the two updates
    // that attach everything.
    mesh = std::make_unique<CountingMesh>(TerrainTestEngine::sample("sample_isle.png"), 5.0f);
    node = engine.scene->getRootSceneNode()->createChildSceneNode();
    node->attachObject(mesh.get());
    // Also checks that the attached flag and both renderables of each patch agree, so a patch is
    // never half on the node.
    const auto attachedCount = [&] {
        int count = 0;
        for (const auto& patch : mesh->getPatches())
        {
            const bool onNode = patch->surfaceRenderable()->getParentSceneNode() == node;
            EXPECT_EQ(patch->attached, onNode);
            EXPECT_EQ(onNode, patch->underwaterRenderable()->getParentSceneNode() == node);
            count += onNode ? 1 : 0;
        }
        return count;
    };

    struct Step { const char* what; Ogre::Vector3 lookAt; int attached; };
    // The order matters: the same view away from the map is used three times, and only the third
    // update takes the patches off. The last step shows that patches taken off come back.
    const Step steps[] = {
        {"first update, looking away", {128, 600, -1000}, 16},
        {"second update, looking away", {128, 600, -1000}, 16},
        {"third update, looking away", {128, 600, -1000}, 0},
        {"looking straight down at the middle", {128, 0, 128.01f}, 16},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        eye->lookAt(step.lookAt, Ogre::Node::TS_WORLD);
        mesh->update(camera, false);
        EXPECT_EQ(step.attached, attachedCount());
    }
    // The geometry was built by the first update only.
    EXPECT_EQ(1, mesh->rebuilds);
    // A camera over one corner, looking down with a narrow view, sees some
    // patches but not all.
    eye->setPosition(32, 300, 32);
    // From 300 up, a 20 degree view reaches about 53 units to each side at height 0 (300 * tan
    // 10), so patches around (32, 32) are seen and those starting at 192 are not.
    eye->lookAt(Ogre::Vector3(32, 0, 32.01f), Ogre::Node::TS_WORLD);
    camera->setFOVy(Ogre::Degree(20));
    mesh->update(camera, false);
    const int some = attachedCount();
    EXPECT_GT(some, 0);
    EXPECT_LT(some, 16);
    // A forced update attaches them all again.
    mesh->update(camera, true);
    EXPECT_EQ(16, attachedCount());
    // Forcing an update overrides the camera's choice of patches but does not write the buffers
    // again.
    EXPECT_EQ(1, mesh->rebuilds);
}

TEST_F(ROAMMeshTest, fullyRefinedCoastPatchIndexesPastSixteenBits)
{
    // A checkerboard of 0 and 200 over the first patch of a 1024 map (cells
    // 0..128, its far edges included): with water at 100 every triangle
    // there straddles it.  Sea floor elsewhere.
    built(TerrainTestEngine::grayImage(1024, 1024,
                                       [](int x, int z) {
                                           return x <= 128 && z <= 128 && (x + z) % 2 == 1 ? 200.0f : 0.0f;
                                       }),
          100.0f);
    const ROAMPatch& patch = *mesh->getPatches().front();
    const std::vector<Vertex> vertices = verticesOf(patch);
    // With 128 by 128 cells of two triangles each, full refinement gives 32768 triangles and 98304
    // vertices, while a 16-bit index ends at 65535.
    ASSERT_GT(vertices.size(), 65535u);
    EXPECT_EQ(Ogre::HardwareIndexBuffer::IT_32BIT, patch.surfaceList().getIndexData()->indexBuffer->getType());
    for (const ROAMIndexList* list : {&patch.surfaceList(), &patch.underwaterList()})
    {
        const std::vector<std::uint32_t> indices = list->read();
        // Any three corners of a checkerboard cell include both a 0 and a 200, so each triangle
        // belongs to both lists. Each list then names all the vertices in order, and index i must
        // be i itself.
        ASSERT_EQ(vertices.size(), indices.size());
        for (std::size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(i, indices[i]);
    }
    // The listed vertices are the leaves' own corners, in drawing order.
    const std::vector<TestLeaf> leaves = leavesOf(patch);
    ASSERT_EQ(leaves.size() * 3, vertices.size());
    // Leaf k fills vertices 3k to 3k + 2 as left, right, apex. Checking the last leaf shows that
    // the order holds past the 16-bit range.
    const std::size_t last = leaves.size() - 1;
    EXPECT_EQ(float(leaves[last].apex.x), vertices[last * 3 + 2].position.x);
    EXPECT_EQ(float(leaves[last].apex.z), vertices[last * 3 + 2].position.z);
}

TEST_F(ROAMMeshTest, renderablesOfAPatchDrawItsTwoListsOverItsVertices)
{
    built(TerrainTestEngine::sample("sample_isle.png"), 5.0f);
    Ogre::Camera* camera = engine.scene->createCamera("eye");
    int visited = 0;
    struct Counter : Ogre::Renderable::Visitor
    {
        int* count;
        void visit(Ogre::Renderable*, Ogre::ushort, bool, Ogre::Any*) override { ++*count; }
    } counter;
    counter.count = &visited;
    mesh->visitRenderables(&counter);
    // Sixteen patches with a surface and an underwater renderable each make 32.
    EXPECT_EQ(32, visited);

    const ROAMPatch& patch = *mesh->getPatches()[5];
    struct Side { TLSimpleRenderable* renderable; const ROAMIndexList* list; Ogre::uint8 queue; };
    // Lower queue groups are drawn first, so the ground under water (10) comes before the ground
    // above it (30).
    const Side sides[] = {{patch.surfaceRenderable(), &patch.surfaceList(), 30},
                          {patch.underwaterRenderable(), &patch.underwaterList(), 10}};
    for (const Side& side : sides)
    {
        SCOPED_TRACE(int(side.queue));
        Ogre::RenderOperation op;
        side.renderable->getRenderOperation(op);
        // The pointers themselves are compared: both renderables draw from the patch's one vertex
        // buffer and differ only in their index lists.
        EXPECT_EQ(patch.store().getVertexData(), op.vertexData);
        EXPECT_EQ(side.list->getIndexData(), op.indexData);
        EXPECT_TRUE(op.useIndexes);
        EXPECT_EQ(Ogre::RenderOperation::OT_TRIANGLE_LIST, op.operationType);
        EXPECT_EQ(side.queue, side.renderable->getRenderQueueGroup());
        EXPECT_EQ("Test/Terrain", side.renderable->getMaterial()->getName());
        EXPECT_FALSE(side.renderable->getOwnMaterial());
    }
    (void)camera;
}
