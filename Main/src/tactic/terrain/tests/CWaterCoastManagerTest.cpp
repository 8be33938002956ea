#include "CoastTestSupport.h"

#include "CoastWave.h"
#include "OgreExt/Math.h"
#include "TLSimpleRenderable.h"

#include <OgreTechnique.h>

namespace
{
// A 3 x 3 grid scans one cell, with corners (1, 1), (2, 1), (1, 2), (2, 2).
// Samples are 10 (land) or 0 (sea floor); the world height is the sample
// scaled by `yScale` less the water level's height, so sea level is world 0.
struct ScanCase
{
    const char* what;
    std::vector<std::pair<int, int>> below;
    float yScale;
    std::size_t points;
};

Ogre::Image scanGrid(const std::vector<std::pair<int, int>>& below, float landValue)
{
    return TerrainTestEngine::grayImage(3, 3, [&](int x, int z) {
        for (const auto& corner : below)
            if (corner.first == x && corner.second == z)
                return 0.0f;
        return landValue;
    });
}

class CWaterCoastScanTest : public CoastTest
{
protected:
    void useGrid(const Ogre::Image& image, float yScale)
    {
        piece.heightMap = SharedRef<ROAMHeightMap>(new ROAMHeightMap(image));
        piece.waterLevel = 5.0f;
        piece.world.makeTransform(Ogre::Vector3(0.0f, -5.0f * yScale, 0.0f), Ogre::Vector3(10.0f, yScale, 10.0f),
                                  Ogre::Quaternion::IDENTITY);
    }

    float groundAt(const Ogre::Vector3& point) const
    {
        bool found = false;
        return piece.getHeightAt(point, found);
    }
};
}

TEST_F(CWaterCoastScanTest, findsOnePointPerCellThatCrossesTheWaterOnOneSide)
{
    const ScanCase cases[] = {
        {"all above the water", {}, 1.0f, 0},
        {"all below the water", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, 1.0f, 0},
        {"three corners below", {{1, 1}, {2, 1}, {2, 2}}, 1.0f, 0},
        {"diagonal corners below", {{1, 1}, {2, 2}}, 1.0f, 0},
        {"the other diagonal", {{2, 1}, {1, 2}}, 1.0f, 0},
        {"one corner below", {{1, 1}}, 1.0f, 1},
    };
    for (const ScanCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        useGrid(scanGrid(c.below, 10.0f), c.yScale);
        CWaterCoastManager& manager = makeCoast();
        manager.createCoastLineFromHeightMap();
        EXPECT_EQ(c.points, manager.getSeawardPoints().size());
        EXPECT_EQ(c.points, manager.getShorePoints().size());
        EXPECT_EQ(c.points, manager.getDirections().size());
    }
}

TEST_F(CWaterCoastScanTest, oneCornerBelowGivesTheSeawardPointTenFromTheCrossingsMiddleOverWater)
{
    useGrid(scanGrid({{1, 1}}, 10.0f), 1.0f);
    CWaterCoastManager& manager = makeCoast();
    manager.createCoastLineFromHeightMap();
    ASSERT_EQ(1u, manager.getSeawardPoints().size());
    // The edges from (1, 1) cross the water half-way: at (15, 0, 10) and (10, 0, 15).
    const Ogre::Vector3 middle(12.5f, 0.0f, 12.5f);
    const Ogre::Vector3& shore = manager.getShorePoints()[0];
    EXPECT_TRUE(shore.positionEquals(middle, 1e-4f)) << shore;
    const Ogre::Vector3& seaward = manager.getSeawardPoints()[0];
    Ogre::Vector3 out = seaward - middle;
    out.y = 0.0f;
    EXPECT_NEAR(10.0f, out.length(), 1e-4f);
    EXPECT_LT(groundAt(seaward), 0.0f);
    const Ogre::Vector3& direction = manager.getDirections()[0];
    EXPECT_NEAR(1.0f, direction.length(), 1e-5f);
    EXPECT_EQ(0.0f, direction.y);
    EXPECT_NEAR(0.0f, direction.dotProduct(out), 1e-4f);
    EXPECT_NEAR(0.0f, direction.x + direction.z, 1e-5f);
}

TEST_F(CWaterCoastScanTest, aCrossingWhoseEndsDifferByLessThanOneIsTheDryEnd)
{
    struct Case
    {
        const char* what;
        float yScale;
        Ogre::Vector3 middle;
    };
    // Land 10 and sea floor 0 lie 10 × yScale apart.
    const Case cases[] = {
        {"0.9 apart: the dry ends", 0.09f, {15.0f, 0.45f, 15.0f}},
        {"1.2 apart: interpolated", 0.12f, {12.5f, 0.0f, 12.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The sea beyond the cell's corner, so that a seaward point lies over water.
        useGrid(scanGrid({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 10.0f), c.yScale);
        CWaterCoastManager& manager = makeCoast();
        manager.createCoastLineFromHeightMap();
        ASSERT_EQ(1u, manager.getShorePoints().size());
        EXPECT_TRUE(manager.getShorePoints()[0].positionEquals(c.middle, 1e-4f)) << manager.getShorePoints()[0];
    }
}

TEST_F(CWaterCoastScanTest, aDisabledCoastKeepsWhatItHad)
{
    useGrid(scanGrid({{1, 1}}, 10.0f), 1.0f);
    CWaterCoastManager& manager = makeCoast(false);
    manager.createCoastLineFromHeightMap();
    EXPECT_TRUE(manager.getSeawardPoints().empty());
    manager.setEnabled(true);
    manager.createCoastLineFromHeightMap();
    ASSERT_EQ(1u, manager.getSeawardPoints().size());
    manager.setEnabled(false);
    useGrid(scanGrid({}, 10.0f), 1.0f);
    manager.createCoastLineFromHeightMap();
    EXPECT_EQ(1u, manager.getSeawardPoints().size());
}
