/*
 * Checks the coast scanned from a height map and what CWaterCoastManager does with a coast from
 * frame to frame. The scan tests put a 3 x 3 grid on the piece and compare the points found in its
 * one cell with hand-computed ones. The update tests load a small made-up coast, place the camera
 * and call update, then look at the visible strip, the waves and their materials. The camera has
 * to be placed before update, because both the rebuilding of the line and the start of waves
 * depend on it.
 */
#include "CoastTestSupport.h"

#include "CoastWave.h"
#include "OgreExt/ColourPacking.h"
#include "OgreExt/Math.h"
#include "TLSimpleRenderable.h"

#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

namespace
{
// A 3 x 3 grid scans one cell, with corners (1, 1), (2, 1), (1, 2), (2, 2).
// Samples are 10 (land) or 0 (sea floor); the world height is the sample
// scaled by `yScale` less the water level's height, so sea level is world 0.
struct ScanCase
{
    const char* what;
    // Grid positions (x, z) whose sample is 0; the others get the land value.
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
        // Shifting down by 5 * yScale puts the water level at world height 0. With yScale 1 land
        // is at 10 - 5 = 5 and sea floor at -5; with 0.09 they are at 0.45 and -0.45. A sample is
        // 10 units wide.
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

// Of these grids only the one with a single low corner gives a point; opposite corners and three
// low corners give none. The three lists are read by the same index, so they have to grow
// together.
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
    // Corner (1, 1) is at world (10, 10) with height -5, its neighbours are at height 5.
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
    // The distance is meant on the map, so a difference in height between the two points must not
    // count.
    out.y = 0.0f;
    EXPECT_NEAR(10.0f, out.length(), 1e-4f);
    EXPECT_LT(groundAt(seaward), 0.0f);
    const Ogre::Vector3& direction = manager.getDirections()[0];
    EXPECT_NEAR(1.0f, direction.length(), 1e-5f);
    EXPECT_EQ(0.0f, direction.y);
    // The direction follows the shore, from (15, 10) to (10, 15) or back, hence x + z = 0. The
    // seaward point is at a right angle to it: about (5.4, 5.4), since the same distance the other
    // way ends over land.
    EXPECT_NEAR(0.0f, direction.dotProduct(out), 1e-4f);
    EXPECT_NEAR(0.0f, direction.x + direction.z, 1e-5f);
}

// At yScale 0.09 the ends differ by 0.9, so each crossing is its dry end: (20, 10) and (10, 20) at
// height 0.45, with the middle at (15, 15). At 0.12 they differ by 1.2 and the crossings are
// half-way, which puts the middle at (12.5, 12.5) and height 0.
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
    // A grid without water: had the disabled manager scanned it, the point found before would be
    // gone.
    useGrid(scanGrid({}, 10.0f), 1.0f);
    manager.createCoastLineFromHeightMap();
    EXPECT_EQ(1u, manager.getSeawardPoints().size());
}

namespace
{
CoastVertex vertexAt(float x, float z)
{
    CoastVertex vertex;
    vertex.x = x;
    vertex.y = 0.2f;
    vertex.z = z;
    return vertex;
}

// One strip group whose first vertex lies at (x, z), and its coast point.
void addGroup(CoastCacheContent& content, float x, float z)
{
    // k % 2 moves every other vertex 10 along x and k / 3, an integer division, moves the last
    // three 5 along z. Vertex 3, for example, is at (x + 10, z + 5). Six vertices go with one
    // coast point, as in a generated coast.
    for (int k = 0; k < 6; ++k)
        content.strip.push_back(vertexAt(x + float(k % 2) * 10.0f, z + float(k / 3) * 5.0f));
    content.seaward.emplace_back(x, 0.2f, z - 10.0f);
    content.shore.emplace_back(x, 0.2f, z + 10.0f);
    content.directions.push_back(Ogre::Vector3::UNIT_X);
}

class CWaterCoastUpdateTest : public CoastTest
{
protected:
    // Puts one strip group 50 units in front of the camera, with its seaward point at z = -60 and
    // its shore point at z = -40. No update has run yet, so a test can still turn the camera
    // before the first one.
    CWaterCoastManager& coastAhead(float probability)
    {
        CWaterCoastManager::reloadTuning();
        host.setFloat("TLevel.CoastProbability", probability);
        placeCamera({0, 50, 0}, {0, 0, -100});
        CoastCacheContent content;
        addGroup(content, 0.0f, -50.0f);
        CWaterCoastManager& manager = makeCoast();
        loadCoast(manager, content);
        return manager;
    }

    // Compared before and after a step, the count shows whether a wave's material clone was made
    // or released.
    std::size_t materialCount() const
    {
        std::size_t count = 0;
        for (const auto& entry : Ogre::MaterialManager::getSingleton().getResourceIterator())
            count += entry.second ? 1 : 0;
        return count;
    }
};

// Drops the top byte, the alpha, because it carries the fade by distance and would disturb a
// comparison of colours.
std::uint32_t rgbOf(const Ogre::ColourValue& colour)
{
    return OgreExt::ColourPacking::pack(colour) & 0x00FFFFFFu;
}
}

TEST_F(CWaterCoastUpdateTest, theLineIsRebuiltOnlyAfterTheCameraMovedMoreThan100)
{
    CWaterCoastManager& manager = coastAhead(0.005f);
    manager.update(nullptr);
    ASSERT_EQ(6u, manager.getVisibleStripVertices().size());
    EXPECT_EQ(rgbOf(Ogre::ColourValue::White), manager.getVisibleStripVertices()[0].colour & 0x00FFFFFFu);
    // The new ambient colour serves as a marker: it reaches the vertices only when the line is
    // rebuilt. At 99 units from the place of the last build they are still white, at 101 they are
    // red.
    host.ambient = Ogre::ColourValue::Red;
    placeCamera({99, 50, 0}, {0, 0, -100});
    manager.update(nullptr);
    EXPECT_EQ(rgbOf(Ogre::ColourValue::White), manager.getVisibleStripVertices()[0].colour & 0x00FFFFFFu);
    placeCamera({101, 50, 0}, {0, 0, -100});
    manager.update(nullptr);
    EXPECT_EQ(rgbOf(Ogre::ColourValue::Red), manager.getVisibleStripVertices()[0].colour & 0x00FFFFFFu);
    ASSERT_NE(nullptr, manager.getCoastLineRenderable());
    EXPECT_EQ(44, manager.getCoastLineRenderable()->getRenderQueueGroup());
    EXPECT_EQ("CoastLineMaterial", manager.getCoastLineRenderable()->getMaterial()->getName());
    EXPECT_EQ(engine.scene->getRootSceneNode(), manager.getCoastLineRenderable()->getParentSceneNode());
}

// Alpha falls evenly from 255 at 600 to 0 at 2000: at 1300 it is 255 * 700 / 1400 = 127.5, cut to
// 127. At 1999 it is already 0, yet the group is still in the line; at 2001 it is left out.
TEST_F(CWaterCoastUpdateTest, theLineHoldsTheStripsWithin2000FadingBeyond600)
{
    struct Case
    {
        float distance;
        int alpha;   // -1: not drawn
    };
    const Case cases[] = {{300.0f, 255}, {600.0f, 255}, {1300.0f, 127}, {1999.0f, 0}, {2001.0f, -1}};
    placeCamera({0, 0, 0}, {0, 0, -100});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        CoastCacheContent content;
        addGroup(content, c.distance, 0.0f);
        CWaterCoastManager& manager = makeCoast();
        loadCoast(manager, content);
        // Called directly, so the line is built without regard to how far the camera has moved
        // since the last case.
        manager.buildCoastLine(nullptr);
        if (c.alpha < 0)
        {
            EXPECT_TRUE(manager.getVisibleStripVertices().empty());
            EXPECT_EQ(nullptr, manager.getCoastLineRenderable());
            continue;
        }
        // All six vertices share one alpha although some are 10 units further away, so the fade is
        // worked out per group.
        ASSERT_EQ(6u, manager.getVisibleStripVertices().size());
        for (const CoastVertex& vertex : manager.getVisibleStripVertices())
            EXPECT_EQ(std::uint32_t(c.alpha), vertex.colour >> 24);
        ASSERT_NE(nullptr, manager.getCoastLineRenderable());
        // Drawn a little over the strip it was given.
        EXPECT_FLOAT_EQ(0.2f, manager.getCoastLineRenderable()->getBoundingBox().getMinimum().y);
    }
}

// 0.00001 is itself too small: no points are gathered and no wave is tried. Facing away, the
// points are still gathered, because that goes by distance, and each of the 20 updates makes its
// try, but no wave starts out of view.
TEST_F(CWaterCoastUpdateTest, wavesStartOnlyAboveTheSmallestProbabilityAndInView)
{
    struct Case
    {
        const char* what;
        float probability;
        Ogre::Vector3 lookAt;
        bool visiblePoints;
        bool waves;
    };
    const Case cases[] = {
        {"0.00001", 0.00001f, {0, 0, -100}, false, false},
        {"0", 0.0f, {0, 0, -100}, false, false},
        {"1, in view", 1.0f, {0, 0, -100}, true, true},
        {"1, looking away", 1.0f, {0, 0, 100}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CWaterCoastManager& manager = coastAhead(c.probability);
        placeCamera({0, 50, 0}, c.lookAt);
        for (int frame = 0; frame < 20; ++frame)
            manager.update(nullptr);
        EXPECT_EQ(c.visiblePoints, !manager.getVisibleSeawardPoints().empty());
        EXPECT_EQ(c.waves, !manager.getWaves().empty());
        EXPECT_EQ(c.visiblePoints ? 20u : 0u, manager.getWaveTries());
    }
}

TEST_F(CWaterCoastUpdateTest, aWaveWithoutFramesEndsInItsFirstShownUpdate)
{
    // A material with no frames leaves nothing to play, so the wave must end instead of waiting
    // for a last frame that does not come.
    waveMaterial(0);
    const std::size_t materials = materialCount();
    CoastWave wave(engine.scene->getRootSceneNode());
    wave.init("WaterWaveMaterial", {0, 0.2f, 0}, {0, 0.2f, 20}, {1, 0, 0}, 30.0f, 0.3f);
    wave.setTimer(-0.5f);
    EXPECT_FALSE(wave.isFinished());
    wave.update();
    EXPECT_TRUE(wave.isFinished());
    ASSERT_NE(nullptr, wave.getRenderable());
    // A shown wave has its own clone of the material, so that its frame can change without
    // affecting other waves.
    EXPECT_EQ(materials + 1, materialCount());
    EXPECT_EQ(30, wave.getRenderable()->getRenderQueueGroup());
    // The quad runs from the sea to the shore, as wide as asked.
    EXPECT_FLOAT_EQ(15.0f, wave.getVertex(0).x);
    EXPECT_FLOAT_EQ(20.0f, wave.getVertex(0).z);
    EXPECT_FLOAT_EQ(-15.0f, wave.getVertex(5).x);
    EXPECT_FLOAT_EQ(0.0f, wave.getVertex(5).z);
}

TEST_F(CWaterCoastUpdateTest, aWaveWaitsThenPlaysItsFramesAndGoesWithItsMaterialClone)
{
    // With this probability update starts no waves of its own, so the one spawned below is the
    // only one.
    CWaterCoastManager& manager = coastAhead(0.00001f);
    const std::size_t materials = materialCount();
    // A fixed table makes the wave's random waiting time the same in every run.
    OgreExt::Math::buildRandTableNoNet(11);
    manager.spawnWave({0, 0.2f, -40}, {0, 0.2f, -60}, {1, 0, 0});
    ASSERT_EQ(1u, manager.getWaves().size());
    const CoastWave& wave = *manager.getWaves().front();
    EXPECT_LE(-10.0f, wave.getTimer());
    int waited = 0;
    // The timer starts at -10 or later and gains 1 per waiting update, so ten updates are enough.
    // The bound of 11 keeps a wave that never shows from hanging the test.
    while (wave.getRenderable() == nullptr && waited < 11)
    {
        manager.update(nullptr);
        ++waited;
    }
    ASSERT_LE(waited, 10);
    ASSERT_NE(nullptr, wave.getRenderable());
    // The name is copied because it is needed after the wave and its material are gone.
    const std::string clone = wave.getRenderable()->getMaterial()->getName();
    EXPECT_NE("WaterWaveMaterial", clone);
    EXPECT_EQ(materials + 1, materialCount());
    EXPECT_EQ(manager.getWaveNode(), wave.getRenderable()->getParentSceneNode());
    float timer = wave.getTimer();
    EXPECT_FLOAT_EQ(1.3f, timer);
    int shown = 1;
    while (!manager.getWaves().empty() && shown < 40)
    {
        const Ogre::TextureUnitState* unit =
            wave.getRenderable()->getMaterial()->getTechnique(0)->getPass(0)->getTextureUnitState(0);
        // The frame shown is the timer without its fraction: 1.3 shows frame 1.
        EXPECT_EQ(unsigned(timer), unit->getCurrentFrame());
        manager.update(nullptr);
        ++shown;
        // wave refers to an element of the manager's list, so it may be read only while the list
        // still holds it.
        if (!manager.getWaves().empty())
        {
            EXPECT_NEAR(timer + 0.3f, wave.getTimer(), 1e-4f);
            EXPECT_LT(wave.getTimer(), 7.0f);
            timer = wave.getTimer();
        }
    }
    // From frame 1.3 on by 0.3 until the last of eight frames: 20 updates shown.
    EXPECT_NEAR(20, shown, 1);
    EXPECT_TRUE(manager.getWaves().empty());
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists(clone, "General"));
    EXPECT_EQ(materials, materialCount());
}

TEST_F(CWaterCoastUpdateTest, disablingRemovesTheLineAndEveryWaveUntilTheCameraMovesAgain)
{
    CWaterCoastManager& manager = coastAhead(1.0f);
    for (int frame = 0; frame < 5; ++frame)
        manager.update(nullptr);
    ASSERT_NE(nullptr, manager.getCoastLineRenderable());
    ASSERT_FALSE(manager.getWaves().empty());
    const std::size_t materials = materialCount();
    manager.setEnabled(false);
    EXPECT_EQ(nullptr, manager.getCoastLineRenderable());
    EXPECT_TRUE(manager.getWaves().empty());
    // Emptying the list is not enough: the renderables must also leave the scene node and the
    // clones the material manager.
    EXPECT_EQ(0u, manager.getWaveNode()->numAttachedObjects());
    EXPECT_LT(materialCount(), materials);
    manager.update(nullptr);
    EXPECT_TRUE(manager.getWaves().empty());

    manager.setEnabled(true);
    // The camera is still where the line was last built, so enabling alone brings nothing back.
    // Moving it 101 units passes the limit of 100.
    manager.update(nullptr);
    EXPECT_EQ(nullptr, manager.getCoastLineRenderable());
    placeCamera({0, 50, 101}, {0, 0, -100});
    manager.update(nullptr);
    EXPECT_NE(nullptr, manager.getCoastLineRenderable());
}

TEST_F(CWaterCoastUpdateTest, distanceToTheCoastReadsTheVisiblePointsOrEveryThirdPoint)
{
    CoastCacheContent content;
    // Seaward points at z - 10: 100, 10, 200, 300, 5, 400 from the origin.
    for (const float z : {110.0f, 20.0f, 210.0f, 310.0f, 15.0f, 410.0f})
        addGroup(content, 0.0f, z);
    placeCamera({0, 50, 0}, {0, 0, -100});
    CWaterCoastManager& manager = makeCoast();
    // Without any coast point the answer is this large distance, not an error.
    EXPECT_FLOAT_EQ(1000000.0f, manager.getDistanceToCoast({0, 0, 0}));
    loadCoast(manager, content);
    // Not updated yet: no visible points.
    EXPECT_FLOAT_EQ(100.0f, manager.getDistanceToCoast({0, 500, 0}));
    // All six points become visible although they are behind the camera, since only distance
    // counts here. The nearest, at z = 5, is the fifth and was skipped before, when only the first
    // and fourth were read.
    manager.update(nullptr);
    ASSERT_EQ(6u, manager.getVisibleSeawardPoints().size());
    EXPECT_FLOAT_EQ(5.0f, manager.getDistanceToCoast({0, 500, 0}));
    // The offset to (0, 5) is 3 along x and 4 along z, so 5 again; the height of 500 used before
    // does not count either.
    EXPECT_FLOAT_EQ(5.0f, manager.getDistanceToCoast({3, 0, 1}));
    manager.setEnabled(false);
    EXPECT_FLOAT_EQ(100.0f, manager.getDistanceToCoast({0, 500, 0}));
    // 5 from the third point, which is skipped; 95 from the fourth.
    EXPECT_FLOAT_EQ(95.0f, manager.getDistanceToCoast({0, 0, 205}));
}

TEST_F(CWaterCoastUpdateTest, wavesWithoutTheirMaterialEndUndrawnAndSayItOnce)
{
    // Removed before the manager is made, so that no wave can get a clone.
    Ogre::MaterialManager::getSingleton().remove("WaterWaveMaterial", "General");
    CWaterCoastManager& manager = coastAhead(0.00001f);
    for (int k = 0; k < 3; ++k)
        manager.spawnWave({0, 0.2f, -40}, {0, 0.2f, -60}, {1, 0, 0});
    // One update more than the longest wait of ten, so all three waves have come to the point of
    // being shown and have ended there. Together they may log the missing material once at most.
    for (int frame = 0; frame < 11; ++frame)
        manager.update(nullptr);
    EXPECT_TRUE(manager.getWaves().empty());
    EXPECT_EQ(0u, manager.getWaveNode()->numAttachedObjects());
    EXPECT_LE(log.count("Material 'WaterWaveMaterial' does not exist"), 1);
}
