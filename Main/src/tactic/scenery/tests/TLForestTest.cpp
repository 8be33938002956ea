/*
 * Plants trees in forests and follows them through the grid, the camera checks and the rebuild
 * into the vertex buffer. Planting and removing change the grid and mark the forest as dirty;
 * `getRenderOperation` then rebuilds if the trees or the camera have changed enough, while
 * `rebuildGeometry` does so at once. `look` has to come before either, because without a camera
 * nothing is written. The tests compare the written vertices with templates moved by hand, and the
 * island tests add terrain for the editor and the brush.
 */
#include "ForestTestSupport.h"

#include "OgreExt/Math.h"

#include <OgreMatrix3.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace
{
class TLForestTest : public ForestFixture
{
};

class TLForestIslandTest : public IslandForestFixture
{
};

// Compares bytes, so there is no tolerance: the expected floats must come from the same arithmetic
// as the forest's. The size test goes first because the byte count is taken from `a` alone.
bool sameVertices(const std::vector<TLForestVertex>& a, const std::vector<TLForestVertex>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(TLForestVertex)) == 0;
}

// In x, then y, then z order: positions compared as sets.
std::vector<Ogre::Vector3> sorted(std::vector<Ogre::Vector3> positions)
{
    std::sort(positions.begin(), positions.end(), [](const Ogre::Vector3& a, const Ogre::Vector3& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    return positions;
}

// Joins the mesh parts in the order given. The order matters, since the templates are compared
// vertex by vertex.
std::vector<TLForestVertex> parts(std::initializer_list<int> order)
{
    std::vector<TLForestVertex> all;
    for (int part : order)
    {
        const std::vector<TLForestVertex> own = TreeMeshes::part(part);
        all.insert(all.end(), own.begin(), own.end());
    }
    return all;
}
}

TEST_F(TLForestTest, plantingKeepsTreesAboveTheSeaInsideTheGridAndApart)
{
    struct Case
    {
        const char* label;
        std::vector<Ogre::Vector3> planted;
        std::vector<Ogre::Vector3> standing;
        std::int32_t counter;
    };
    // A height must be above 0, and the outer lines at 64000 and -64000 still belong to the grid.
    // Of two trees closer than the minimum distance the later one stays: the tree at x = 3
    // displaces the one at 0. A coordinate that is not a number is refused.
    const Case cases[] = {
        {"at sea level", {{100, 0, 100}}, {}, 0},
        {"below it", {{100, -3, 100}}, {}, 0},
        {"just above it", {{100, 5, 100}}, {{100, 5, 100}}, 1},
        {"beyond the grid's edge", {{64001, 5, 100}}, {}, 0},
        {"on the grid's last line", {{64000, 5, -64000}}, {{64000, 5, -64000}}, 1},
        {"3 from another, minimum distance 5", {{0, 10, 0}, {3, 10, 0}}, {{3, 10, 0}}, 2},
        {"6 from another", {{0, 10, 0}, {6, 10, 0}}, {{6, 10, 0}, {0, 10, 0}}, 2},
        {"not a number", {{std::nanf(""), 10, 0}, {0, std::nanf(""), 0}}, {}, 0},
    };
    for (const Case& c : cases)
    {
        TLForest& forest = pineForest(5.0f);
        for (const Ogre::Vector3& p : c.planted)
            forest.addTree(p);
        // Sorted on both sides, because the order of the positions follows the cells' slots, which
        // searches rearrange.
        EXPECT_EQ(sorted(forest.getTreePositions()), sorted(c.standing)) << c.label;
        // The counter tells how many trees were accepted, not how many stand: it is 2 after one of
        // two was displaced.
        EXPECT_EQ(forest.getTreeCounter(), c.counter) << c.label;
    }
}

TEST_F(TLForestTest, treesTakeOneOfTheSharedTransformsAndDrawFromTheSceneryStreamOnly)
{
    TLForest& forest = pineForest();
    const std::uint16_t synchronised = OgreExt::Math::GetRandomPos();
    const std::uint16_t scenery = OgreExt::Math::getRandPosNoNet();
    for (int i = 0; i < 50; ++i)
        forest.addTree(Ogre::Vector3(i * 20.0f, 5.0f, 0.0f));
    // The synchronised stream must not move, or planting scenery would change the numbers that its
    // other users draw.
    EXPECT_EQ(OgreExt::Math::GetRandomPos(), synchronised);
    // One draw for each of the 50 trees. The cast keeps the difference right when the 16-bit
    // position wraps around.
    EXPECT_EQ(static_cast<std::uint16_t>(OgreExt::Math::getRandPosNoNet() - scenery), 50);
    const std::vector<Ogre::Matrix4>& table = trees->getTransforms();
    std::set<const Ogre::Matrix4*> used;
    forest.getGrid().walk([](const Ogre::AxisAlignedBox&) { return true; },
                          [&](const TLForestCell::Trees& list) {
                              for (const TLTreeInstance& tree : list)
                              {
                                  // Each tree must point into the shared table and not at a matrix
                                  // of its own, so the table has to outlive the trees.
                                  EXPECT_TRUE(tree.transform >= table.data() &&
                                              tree.transform < table.data() + table.size());
                                  used.insert(tree.transform);
                              }
                          });
    EXPECT_GT(used.size(), 10u) << "trees should not all look alike";
}

TEST_F(TLForestTest, aBlastWithoutFireRemovesTheTreesNearTheGroundPointBelowIt)
{
    TLForest& forest = pineForest(1.0f);
    trees->fireableTrees = false;
    forest.addTree(Ogre::Vector3(0, 20, 0));
    forest.addTree(Ogre::Vector3(0, 45, 0));
    forest.addTree(Ogre::Vector3(39, 5, 0));
    forest.addTree(Ogre::Vector3(0, 5, -41));
    // Distances are measured from (0, 0, 0), the point below the blast, and not from its centre at
    // height 50. The tree at height 45 is only 5 from the centre but 45 from that point, so it
    // stays. The one at x = 39 is about 39.3 away and goes; the one at z = -41 is about 41.3 away
    // and stays.
    forest.applyBlast(Ogre::Sphere(Ogre::Vector3(0, 50, 0), 40.0f));
    EXPECT_EQ(sorted(forest.getTreePositions()), sorted({{0, 5, -41}, {0, 45, 0}}));
    EXPECT_EQ(forest.getTreeCounter(), 4);
    // The removal has to mark the forest, or the removed trees would stay in the buffer until
    // something else caused a rebuild.
    EXPECT_TRUE(forest.isDirty());
}

TEST_F(TLForestTest, theCameraCausesARebuildOnlyWhenItMovedOrTurnedEnough)
{
    // With a range of 100 the camera may move 25 before a rebuild is due, so one frame's 24 is
    // just too little.
    TLForest& forest = pineForest(5.0f, 100.0f);
    forest.addTree(Ogre::Vector3(0, 5, -50));
    Ogre::RenderOperation op;
    // Moving 24 a frame along x, looking along -z: every second frame has
    // gone 48 (more than a quarter of the range) since the last rebuild.
    std::vector<bool> rebuilt;
    for (int frame = 0; frame < 10; ++frame)
    {
        look(Ogre::Vector3(24.0f * frame, 10, 0), Ogre::Vector3(24.0f * frame, 10, -100), forest);
        const std::size_t before = forest.getRebuildCount();
        forest.getRenderOperation(op);
        rebuilt.push_back(forest.getRebuildCount() > before);
    }
    // Frame 0 rebuilds for the new tree, frame 1 for the first camera.
    EXPECT_EQ(rebuilt, (std::vector<bool>{true, true, false, true, false, true, false, true, false, true}));

    struct Turn
    {
        float degrees;
        bool rebuilds;
    };
    for (const Turn& turn : {Turn{20.0f, false}, Turn{30.0f, true}})
    {
        // Renders once with the camera facing -z to set the direction that the turn is measured
        // from. The turned camera is only asked about and never rendered, so the second case
        // starts from the same direction.
        look(Ogre::Vector3(500, 10, 0), Ogre::Vector3(500, 10, -100), forest);
        forest.getRenderOperation(op);
        const Ogre::Radian angle{Ogre::Degree(turn.degrees)};
        look(Ogre::Vector3(500, 10, 0),
             Ogre::Vector3(500 - 100 * Ogre::Math::Sin(angle), 10, -100 * Ogre::Math::Cos(angle)), forest);
        EXPECT_EQ(forest.needsRebuild(*camera), turn.rebuilds) << turn.degrees;
    }
}

TEST_F(TLForestTest, theBufferGrowsAtLeastByDoublingAndOnlyWhenTheTreesOutgrowIt)
{
    struct Case
    {
        int first;
        std::uint32_t firstCapacity;
        int total;
        std::uint32_t capacity;
    };
    // Capacity is counted in trees. The figures fit the larger of the number needed and twice the
    // old capacity plus 2: from 4, seven trees give 10, but from 2 the doubling gives only 6, so
    // it becomes 7. Four trees in a buffer for four leave it alone.
    for (const Case& c : {Case{2, 2, 7, 7}, Case{4, 4, 7, 10}, Case{4, 4, 4, 4}})
    {
        TLForest& forest = pineForest(1.0f);
        look(Ogre::Vector3(0, 50, 200), Ogre::Vector3(0, 0, 0), forest);
        for (int i = 0; i < c.first; ++i)
            forest.addTree(Ogre::Vector3(i * 10.0f, 5, 0));
        forest.rebuildGeometry();
        EXPECT_EQ(forest.getCapacity(), c.firstCapacity);
        for (int i = c.first; i < c.total; ++i)
            forest.addTree(Ogre::Vector3(i * 10.0f, 5, 0));
        forest.rebuildGeometry();
        EXPECT_EQ(forest.getCapacity(), c.capacity) << c.first << " then " << c.total;
        // The buffer holds room for whole trees, so its length is the capacity times the vertices
        // of one template.
        EXPECT_EQ(forest.getVertexBuffer()->getNumVertices(), c.capacity * forest.getTemplateVertices().size());
    }
}

TEST_F(TLForestTest, onlyTreesInViewAndRangeWriteTheirMovedTemplates)
{
    TLForest& forest = pineForest(1.0f, 3000.0f);
    // Looking along -z from (0, 50, 0); cells are 1000 wide.
    forest.addTree(Ogre::Vector3(0, 5, -200));      // in view
    forest.addTree(Ogre::Vector3(100, 5, -2500));   // in view, in range
    forest.addTree(Ogre::Vector3(0, 5, 2500));      // behind
    forest.addTree(Ogre::Vector3(0, 5, -9000));     // beyond the range
    forest.addTree(Ogre::Vector3(9000, 5, -2500));  // far out to the side
    look(Ogre::Vector3(0, 50, 0), Ogre::Vector3(0, 50, -100), forest);
    forest.rebuildGeometry();
    // Just the first two trees qualify; the others fail on direction or range.
    EXPECT_EQ(forest.getTreesWritten(), 2u);
    Ogre::RenderOperation op;
    forest.getRenderOperation(op);
    const std::size_t perTree = forest.getTemplateVertices().size();
    EXPECT_EQ(op.vertexData->vertexCount, 2 * perTree);
    EXPECT_EQ(op.operationType, Ogre::RenderOperation::OT_TRIANGLE_LIST);
    EXPECT_FALSE(op.useIndexes);

    // Each written vertex is the template vertex turned, tilted and scaled
    // by the tree's transform, then moved to the tree.
    std::vector<const TLTreeInstance*> written;
    // Repeats the walk of the rebuild with the same camera, so that `written[t]` belongs to block
    // `t` of the buffer. A lookup in the grid between the two could reorder the cells and break
    // this match.
    forest.getGrid().walk([&](const Ogre::AxisAlignedBox& box) { return camera->isVisible(box); },
                          [&](const TLForestCell::Trees& list) {
                              for (const TLTreeInstance& tree : list)
                                  if (tree.position.z < 0 && tree.position.z > -3000 && tree.position.x < 1000)
                                      written.push_back(&tree);
                          });
    ASSERT_EQ(written.size(), 2u);
    const std::vector<TLForestVertex> vertices = TreeMeshes::written(forest, 2 * perTree);
    for (std::size_t t = 0; t < 2; ++t)
        for (std::size_t i = 0; i < perTree; ++i)
        {
            const TLForestVertex& source = forest.getTemplateVertices()[i];
            // The transform is applied to the template around its own origin and the position is
            // added last. The other order would turn and scale the tree's place in the world as
            // well.
            const Ogre::Vector3 expected =
                *written[t]->transform * Ogre::Vector3(source.x, source.y, source.z) + written[t]->position;
            const TLForestVertex& got = vertices[t * perTree + i];
            EXPECT_TRUE(Ogre::Vector3(got.x, got.y, got.z).positionEquals(expected, 1e-3f)) << t << " " << i;
            EXPECT_EQ(got.u, source.u);
            EXPECT_EQ(got.v, source.v);
        }
}

TEST_F(TLForestTest, withoutACameraOrTreesTheForestDrawsNothing)
{
    TLForest& forest = pineForest();
    Ogre::RenderOperation op;
    // The tree is planted first, so the empty result below comes from the missing camera and not
    // from an empty forest.
    forest.addTree(Ogre::Vector3(0, 5, -20));
    forest.getRenderOperation(op);
    EXPECT_EQ(op.vertexData->vertexCount, 0u) << "no camera yet";
    EXPECT_EQ(forest.getTreesWritten(), 0u);
    forest.removeTreesInSphere(Ogre::Sphere(Ogre::Vector3(0, 5, -20), 1.0f));
    look(Ogre::Vector3(0, 50, 0), Ogre::Vector3(0, 0, -100), forest);
    forest.getRenderOperation(op);
    EXPECT_EQ(op.vertexData->vertexCount, 0u) << "the tree was removed";
}

TEST_F(TLForestTest, theShadowPartIsDrawnOnlyAsShadowsOfTreesWithinHalfTheRange)
{
    TreeMeshes::make("shadowed", TreeLayout::SEPARATE, true);
    writeKinds(kind("Palm", "shadowed", "palm_unit", 1.0f, 1000.0f));
    TLForest& forest = *makeTrees().getForest("Palm");
    // Parts are read from the last to the first.
    EXPECT_TRUE(sameVertices(forest.getTemplateVertices(), parts({1, 0})));
    EXPECT_TRUE(sameVertices(forest.getShadowTemplateVertices(), parts({2})));
    // Null until the first rebuild. After that there is a list, which may be empty, as the last
    // check shows.
    EXPECT_EQ(trees->getShadowVertices(&forest), nullptr);

    const Ogre::Vector3 nearTree(0, 5, -300);
    forest.addTree(nearTree);
    forest.addTree(Ogre::Vector3(0, 5, -700));
    // The range is 1000, so shadows reach 500: the tree 300 ahead casts one, the tree 700 ahead is
    // drawn without.
    look(Ogre::Vector3(0, 50, 0), Ogre::Vector3(0, 50, -100), forest);
    forest.rebuildGeometry();
    EXPECT_EQ(forest.getTreesWritten(), 2u);
    const std::vector<TLForestVertex>* shadows = trees->getShadowVertices(&forest);
    ASSERT_NE(shadows, nullptr);
    // The near tree's shadow only, moved but neither turned nor scaled.
    std::vector<TLForestVertex> expected = parts({2});
    for (TLForestVertex& vertex : expected)
    {
        vertex.x += nearTree.x;
        vertex.y += nearTree.y;
        vertex.z += nearTree.z;
    }
    EXPECT_TRUE(sameVertices(*shadows, expected));

    // Now even the nearer tree is 2300 away. The rebuild has to empty the old list, or the shadow
    // would linger.
    look(Ogre::Vector3(0, 50, 2000), Ogre::Vector3(0, 50, -100), forest);
    forest.rebuildGeometry();
    EXPECT_TRUE(trees->getShadowVertices(&forest)->empty());
}

TEST_F(TLForestTest, everyLayoutOfTheMeshGivesTheSameTemplates)
{
    struct Case
    {
        const char* mesh;
        TreeLayout layout;
    };
    std::string kinds;
    const Case cases[] = {{"separate", TreeLayout::SEPARATE}, {"padded", TreeLayout::PADDED}, {"shared", TreeLayout::SHARED}};
    for (const Case& c : cases)
    {
        TreeMeshes::make(c.mesh, c.layout, true);
        kinds += kind(std::string("Kind_") + c.mesh, c.mesh, c.mesh);
    }
    // Written once with all three kinds, so that a single manager builds the forests from all the
    // layouts.
    writeKinds(kinds);
    makeTrees();
    for (const Case& c : cases)
    {
        const TLTreeManager::ForestRef forest = trees->getForest(std::string("Kind_") + c.mesh);
        ASSERT_TRUE(forest) << c.mesh;
        // The expected parts are the same for each layout, so padding or shared vertices in the
        // mesh must leave no trace in the template.
        EXPECT_TRUE(sameVertices(forest->getTemplateVertices(), parts({1, 0}))) << c.mesh;
        EXPECT_TRUE(sameVertices(forest->getShadowTemplateVertices(), parts({2}))) << c.mesh;
    }
}

TEST_F(TLForestIslandTest, theEditorDropsTreesOntoTheTerrainBelow)
{
    const float ground = terrain->getHeight(100, 100);
    // The row that plants at 0.001 counts on this: the ground has to lie above that point, and
    // above the sea.
    ASSERT_GT(ground, 1.0f);
    struct Case
    {
        const char* label;
        bool editor;
        Ogre::Vector3 planted;
        bool stands;
        float height;
    };
    // In the editor the given height is replaced by the terrain's, whether the point lies above or
    // below it. Where there is no terrain the tree is dropped. Outside the editor the height of 7
    // is kept.
    const Case cases[] = {
        {"outside the editor, as given", false, {100, 7, 100}, true, 7.0f},
        {"in the editor, from above", true, {100, 1000, 100}, true, ground},
        {"in the editor, from below the ground", true, {100, 0.001f, 100}, true, ground},
        {"in the editor, off the map", true, {5000, 50, 5000}, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        host.editor = c.editor;
        TLForest& forest = pineForest();
        forest.addTree(c.planted);
        const std::vector<Ogre::Vector3> standing = forest.getTreePositions();
        ASSERT_EQ(standing.size(), c.stands ? 1u : 0u) << c.label;
        if (c.stands)
        {
            EXPECT_NEAR(standing[0].y, c.height, 1.0f) << c.label;
            // The drop is straight down, so x must come through exactly; only the height has a
            // tolerance.
            EXPECT_EQ(standing[0].x, 100.0f) << c.label;
        }
    }
    host.editor = false;
}

TEST_F(TLForestIslandTest, theBrushPlantsAroundItsCentreAndGivesUpOverTheSea)
{
    TLForest& forest = pineForest(1.0f);
    const Ogre::Vector3 centre(100, terrain->getHeight(100, 100), 100);
    forest.createTrees(centre);
    EXPECT_EQ(forest.getTreeCounter(), 4);
    EXPECT_EQ(forest.getRebuildCount(), 1u) << "the brush rebuilds at once";
    // The distance includes height, so the slope of the terrain counts towards the 50 as well.
    for (const Ogre::Vector3& p : forest.getTreePositions())
        EXPECT_LT(p.distance(centre), 50.0f);

    // No ground within reach: the brush stops after 100 draws (of two
    // numbers) per tree and says so.
    const std::uint16_t before = OgreExt::Math::getRandPosNoNet();
    forest.createTrees(Ogre::Vector3(20000, 0, 20000));
    EXPECT_EQ(static_cast<std::uint16_t>(OgreExt::Math::getRandPosNoNet() - before), 2 * 100 * 4);
    // The failed attempt leaves the counter at the 4 trees of the first call. The 800 draws also
    // show that no transform was drawn for a tree that found no ground.
    EXPECT_EQ(forest.getTreeCounter(), 4);
    EXPECT_EQ(world.log.countContaining("found ground for 0 of 4 trees"), 1);
}
