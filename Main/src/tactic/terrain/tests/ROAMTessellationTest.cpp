/*
 * Builds terrain meshes from generated and sample height images and checks where triangles split,
 * how nodes link across patch edges, and how the node pool grows and is reused. The mesh tests get
 * their mesh from one helper that resets the patches and then tessellates them. They then read the
 * result either as a list of leaves or by following child and neighbour pointers. The split tests
 * start from flat ground, where a patch holds just its two roots, so later changes come from the
 * test's own calls.
 */
#include "TerrainTestEngine.h"

#include <map>
#include <utility>

namespace
{
class ROAMTessellation : public ::testing::Test
{
protected:
    // A mesh whose trees are refined (no buffers written).
    std::unique_ptr<ROAMMesh> tessellated(const Ogre::Image& image, float waterLevel)
    {
        std::unique_ptr<ROAMMesh> mesh(
            ROAMMesh::create(int(image.getWidth()), "ground", image, waterLevel, "Test/Terrain"));
        mesh->resetPatches();
        mesh->tessellatePatches();
        return mesh;
    }

    // A pseudo-random byte per sample in [low, low + span).
    static float noise(int x, int z, int low, int span)
    {
        // The casts come before the multiplications so that overflow wraps as unsigned arithmetic,
        // and the same x and z give the same height in each run. For example, noise(0, 0, 1, 99)
        // has h = 0 and returns 1; the largest remainder, 98, gives 99. The span must be above
        // zero because it is a divisor.
        unsigned h = unsigned(x) * 374761393u + unsigned(z) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float(low + int((h >> 8) % unsigned(span)));
    }

    TerrainTestEngine engine;
};

// A corner exactly at the water level counts as land. With water at 60, corners 0, 0, 60 straddle,
// but 60, 60, 120 do not, because the lowest corner must lie below the level.
bool straddles(const ROAMHeightMap& map, const TestLeaf& leaf, float water)
{
    const float h[3] = {map.at(leaf.left.x, leaf.left.z), map.at(leaf.right.x, leaf.right.z),
                        map.at(leaf.apex.x, leaf.apex.z)};
    const float low = std::min({h[0], h[1], h[2]});
    const float high = std::max({h[0], h[1], h[2]});
    return low < water && water <= high;
}
}

TEST_F(ROAMTessellation, flatGroundStaysAtTheTwoRootsOfEachPatch)
{
    const auto mesh = tessellated(TerrainTestEngine::flatImage(256, 80.0f), 20.0f);
    for (const auto& patch : mesh->getPatches())
    {
        EXPECT_EQ(nullptr, patch->leftRoot().leftChild);
        EXPECT_EQ(nullptr, patch->rightRoot().leftChild);
        EXPECT_EQ(2u, leavesOf(*patch).size());
    }
}

TEST_F(ROAMTessellation, roughSeaFloorSplitsToTrianglesAtMost32CellsWideAndNoFurther)
{
    // Heights 1..99 under a water level of 200: all sea.
    const auto mesh =
        tessellated(TerrainTestEngine::grayImage(256, 256, [](int x, int z) { return noise(x, z, 1, 99); }), 200.0f);
    // Splitting a root once gives a triangle such as (0, 0), (0, 64), (32, 32): its hypotenuse of
    // 64 lies on the patch edge and its apex is 32 cells away. That is the size expected
    // everywhere here.
    const std::vector<TestLeaf> leaves = leavesOf(*mesh);
    ASSERT_FALSE(leaves.empty());
    for (const TestLeaf& leaf : leaves)
    {
        ASSERT_LE(leaf.extent(), 32);
        // A triangle of half the area (hypotenuse 32 along the axes) would
        // mean a split that no rule asked for.
        ASSERT_EQ(64, leaf.hypotenuse());
    }
}

TEST_F(ROAMTessellation, triangleCrossingTheWaterLevelSplitsToTheSmallestSize)
{
    // Sea floor west of column 100, land at 120 east of it; water level 60.
    const Ogre::Image image =
        TerrainTestEngine::grayImage(256, 256, [](int x, int) { return x < 100 ? 0.0f : 120.0f; });
    const auto mesh = tessellated(image, 60.0f);
    int coastal = 0;
    // Heights come from the mesh's own map, not from the image, since the tessellation works on
    // the smoothed values.
    for (const TestLeaf& leaf : leavesOf(*mesh))
        if (straddles(*mesh->heightMap, leaf, 60.0f))
        {
            ++coastal;
            ASSERT_LE(leaf.hypotenuse(), 3);
        }
    // The shore crosses 256 rows, so this asks for more than one crossing leaf per row on average.
    // It also keeps the loop above from passing without having checked a leaf.
    EXPECT_GT(coastal, 256);
}

TEST_F(ROAMTessellation, wideGentleRangeStopsEarlyOnlyOn2048Maps)
{
    // Bands of three rows at 100 and 115 in the first 32 x 32 cells (smoothed
    // into ramps of 5): a range of 15 and a roughness of 5; flat 100 elsewhere.
    const auto value = [](int x, int z) { return x < 32 && z < 32 && z % 6 >= 3 ? 115.0f : 100.0f; };
    // On a 2048 map the range of 15 stops triangles 32 cells wide (hypotenuse
    // 64); elsewhere they must split on until smaller rules hold.
    struct Case { int size; bool stopsAtWidth32; };
    const Case cases[] = {{1024, false}, {2048, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        const auto mesh = tessellated(TerrainTestEngine::grayImage(c.size, c.size, value), 10.0f);
        // Starts above any hypotenuse on these maps, so finding no leaf in the banded corner fails
        // both expectations below.
        int smallest = 1 << 20;
        for (const TestLeaf& leaf : leavesOf(*mesh->getPatches().front()))
            if (leaf.left.x < 32 && leaf.left.z < 32)
                smallest = std::min(smallest, leaf.hypotenuse());
        if (c.stopsAtWidth32)
            EXPECT_EQ(64, smallest);
        else
            EXPECT_LE(smallest, 16);
    }
}

TEST_F(ROAMTessellation, splitAtTheBorderForcesNothing)
{
    // Flat ground leaves the roots unsplit, so the node counts below change through the explicit
    // splits alone.
    auto mesh = tessellated(TerrainTestEngine::flatImage(256, 80.0f), 20.0f);
    ROAMPatch& corner = *mesh->getPatches().front();
    ROAMPatch::split(&corner.leftRoot());   // the diamond with its own right root
    ROAMTriNode* westChild = corner.leftRoot().leftChild;
    ASSERT_EQ(nullptr, westChild->baseNeighbour);   // its hypotenuse is the map's west edge
    const std::size_t before = corner.store().nodesInUse();
    std::vector<std::size_t> othersBefore;
    for (const auto& patch : mesh->getPatches())
        othersBefore.push_back(patch->store().nodesInUse());

    ROAMPatch::split(westChild);
    // Two nodes are the triangle's own children. A neighbour across the hypotenuse would have had
    // to split as well and take two more.
    EXPECT_EQ(before + 2, corner.store().nodesInUse());
    // Starts at 1 because patch 0 is the corner patch, which did grow.
    for (std::size_t i = 1; i < mesh->getPatches().size(); ++i)
        EXPECT_EQ(othersBefore[i], mesh->getPatches()[i]->store().nodesInUse());
    // The halves of the old hypotenuse are now legs of the two children and still lie on the map's
    // border, so there is nothing to link to.
    EXPECT_EQ(nullptr, westChild->leftChild->rightNeighbour);
    EXPECT_EQ(nullptr, westChild->rightChild->leftNeighbour);
}

TEST_F(ROAMTessellation, splitInTheMiddleOfAPatchEdgeForcesTheMatchingSplitAcross)
{
    auto mesh = tessellated(TerrainTestEngine::flatImage(256, 80.0f), 20.0f);
    ROAMPatch& west = *mesh->getPatches()[0];
    ROAMPatch& east = *mesh->getPatches()[1];
    ROAMPatch::split(&east.leftRoot());
    ROAMTriNode* edgeChild = east.leftRoot().leftChild;   // hypotenuse on column 64
    // The west root's own hypotenuse is its patch's diagonal, so the two triangles do not yet
    // share a full hypotenuse. The root must split first; one of its children then matches
    // edgeChild and can split together with it.
    ASSERT_EQ(&west.rightRoot(), edgeChild->baseNeighbour);
    ASSERT_EQ(nullptr, west.rightRoot().leftChild);

    ROAMPatch::split(edgeChild);
    ASSERT_NE(nullptr, west.rightRoot().leftChild);
    // Read again after the split, because the link has moved from the west root to the root's
    // child on the edge.
    ROAMTriNode* across = edgeChild->baseNeighbour;
    ASSERT_NE(nullptr, across);
    EXPECT_EQ(edgeChild, across->baseNeighbour);
    // The children across the edge know each other.
    EXPECT_EQ(across->rightChild, edgeChild->leftChild->rightNeighbour);
    // The two triangles face each other, so left and right swap across the edge.
    EXPECT_EQ(edgeChild->leftChild, across->rightChild->leftNeighbour);
    EXPECT_EQ(across->leftChild, edgeChild->rightChild->leftNeighbour);
}

TEST_F(ROAMTessellation, sampleMapsHaveNoCracks)
{
    for (const char* name : {"sample_isle.png", "sample_isle512.png"})
    {
        SCOPED_TRACE(name);
        const Ogre::Image image = TerrainTestEngine::sample(name);
        const int n = int(image.getWidth());
        const auto mesh = tessellated(image, 5.0f);
        // Every leaf edge must be shared by exactly one other leaf with the
        // very same ends, or lie on the map's border.
        std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, int> edges;
        // The ends are sorted because two leaves may name their common edge in opposite
        // directions: (0, 0) to (0, 64) and (0, 64) to (0, 0) must count under one key. A crack
        // shows up as a long edge counted once on one side and two half edges counted once on the
        // other.
        const auto add = [&](const ROAMPoint& a, const ROAMPoint& b) {
            const std::pair<int, int> p(a.x, a.z);
            const std::pair<int, int> q(b.x, b.z);
            ++edges[p < q ? std::make_pair(p, q) : std::make_pair(q, p)];
        };
        const std::vector<TestLeaf> leaves = leavesOf(*mesh);
        ASSERT_GT(leaves.size(), 1000u);
        for (const TestLeaf& leaf : leaves)
        {
            add(leaf.left, leaf.right);
            add(leaf.right, leaf.apex);
            add(leaf.apex, leaf.left);
        }
        for (const auto& [edge, count] : edges)
        {
            const auto [a, b] = edge;
            // Both ends must lie on the same border line. An edge from (0, 5) to (5, 0) touches
            // two borders but runs inside the map, so it needs two leaves.
            const bool border = (a.first == b.first && (a.first == 0 || a.first == n)) ||
                                (a.second == b.second && (a.second == 0 || a.second == n));
            ASSERT_EQ(border ? 1 : 2, count) << a.first << "," << a.second << " - " << b.first << "," << b.second;
        }
    }
}

TEST(ROAMPatchStore, poolGrowsByDoublingAndIsReusedFromTheStart)
{
    TerrainTestEngine engine;
    ROAMPatchStore store;
    EXPECT_EQ(100u, store.poolSize());
    ROAMTriNode* first = store.allocateNode();
    EXPECT_EQ(&store, first->store);
    // Together with the first node this makes 100, which just fills the pool. The 101st node
    // doubles it to 200, and the 201st to 400.
    for (int i = 1; i < 100; ++i)
        store.allocateNode();
    EXPECT_EQ(100u, store.poolSize());
    store.allocateNode();
    EXPECT_EQ(200u, store.poolSize());
    for (int i = 101; i < 200; ++i)
        store.allocateNode();
    store.allocateNode();
    EXPECT_EQ(400u, store.poolSize());

    // Leaves a stale link in the node, so the check after the reset shows that allocation clears
    // it.
    first->leftChild = first;
    store.resetPool();
    EXPECT_EQ(0u, store.nodesInUse());
    ROAMTriNode* again = store.allocateNode();
    // The same address after two enlargements shows that growing does not move existing nodes,
    // which the pointers within a tree depend on.
    EXPECT_EQ(first, again);
    EXPECT_EQ(nullptr, again->leftChild);
    EXPECT_EQ(400u, store.poolSize());
}

TEST_F(ROAMTessellation, rebuildHandsTheNodePoolBackForTheNextTessellation)
{
    auto mesh = tessellated(TerrainTestEngine::sample("sample_isle.png"), 5.0f);
    std::size_t used = 0;
    for (const auto& patch : mesh->getPatches())
        used += patch->store().nodesInUse();
    ASSERT_GT(used, 0u);
    // Node pointers taken before this call must not be used afterwards, since the pool hands the
    // same nodes out again.
    mesh->rebuildBuffers();
    for (const auto& patch : mesh->getPatches())
        EXPECT_EQ(0u, patch->store().nodesInUse());
}
