// A river's strip, its widths, its selection of control points and the
// editor's markers, read back from what the engine would draw.

#include "RiverTestFixture.h"

#include "OgreExt/ColourPacking.h"
#include "OgreExt/ScreenProjection.h"

#include <OgreBillboardSet.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
using TLRiverTest = RiverTest;

// The 300 units along +x split into 12 segments at a length of 25, so this river gives the 24
// vertices that several tests expect.
const std::vector<Ogre::Vector3> STRAIGHT = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}};

Ogre::Vector3 position(const CoastVertex& vertex)
{
    return coastVertexPosition(vertex);
}

// The control spline's point at a pair of the strip: the middle of its two
// bank points, since both banks are the control points moved sideways.
Ogre::Vector3 centreOf(const std::vector<CoastVertex>& vertices, std::size_t pair)
{
    // Pair p occupies vertices 2p and 2p + 1, so pair 3 reads 6 and 7. The index is not checked,
    // so the caller must keep to pairs the strip has.
    return (position(vertices[2 * pair]) + position(vertices[2 * pair + 1])) / 2.0f;
}
}

TEST_F(TLRiverTest, oneControlPointDrawsNothingUntilTheSecondBuildsTheStripAtOnce)
{
    TLRiver& water = river("R", {{0, 0, 0}});
    EXPECT_TRUE(water.isDirty());
    EXPECT_TRUE(strip(water).empty());
    // Drawing normally clears the dirty mark. Here it has to stay, because there was nothing to
    // build yet.
    EXPECT_TRUE(water.isDirty()) << "a river of one point must try again when it next draws";

    water.addPoint({300, 0, 0});
    EXPECT_FALSE(water.isDirty()) << "the second point builds the strip without waiting for a frame";
    Ogre::RenderOperation operation;
    water.getRenderOperation(operation);
    EXPECT_EQ(Ogre::RenderOperation::OT_TRIANGLE_STRIP, operation.operationType);
    EXPECT_FALSE(operation.useIndexes);
    EXPECT_EQ(0u, operation.vertexData->vertexStart);
    // At 300 units the strip has 12 segments with two vertices each. The operation is read
    // straight after addPoint, with no call to strip() in between that could have built it.
    EXPECT_EQ(24u, operation.vertexData->vertexCount);

    water.removeLastPoint();
    EXPECT_TRUE(strip(water).empty()) << "back to one point, the strip goes at once";
}

TEST_F(TLRiverTest, theStripHasTwoVerticesPerSegmentAndAtLeastOneSegment)
{
    // The expected count is twice the whole segments that fit, with at least one and at most
    // 65536. So 49.9 / 25 gives one segment and 2 vertices, while 50 / 25 gives two and 4. The
    // bent river is about 300 + 400 long, which makes 7 segments of 100 and 14 vertices; the
    // straight line between its ends, 500, would make only 10. In the last case 1e5 / 1e-3 would
    // ask for a hundred million segments.
    struct Case { const char* what; std::vector<Ogre::Vector3> points; float segmentLength; std::size_t vertices; };
    const Case cases[] = {
        {"shorter than two segments", {{0, 0, 0}, {40, 0, 0}}, 25.0f, 2},
        {"shorter than one segment", {{0, 0, 0}, {10, 0, 0}}, 25.0f, 2},
        {"just short of two segments", {{0, 0, 0}, {49.9f, 0, 0}}, 25.0f, 2},
        {"two segments", {{0, 0, 0}, {50, 0, 0}}, 25.0f, 4},
        {"four points 100 apart", STRAIGHT, 25.0f, 24},
        {"the length follows the bends", {{0, 0, 0}, {0, 0, 300}, {400, 0, 300}}, 100.0f, 14},
        {"points on one spot", {{5, 0, 5}, {5, 0, 5}}, 25.0f, 2},
        // A script's tiny length must not ask for millions of vertices.
        {"a length far below the river's", {{0, 0, 0}, {1e5f, 0, 0}}, 1e-3f, 2 * 65536},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The river starts without points so that its segment length is set before the second
        // point builds the strip.
        TLRiver& water = river("R" + std::to_string(n++), {});
        water.setSegmentLength(c.segmentLength);
        for (const Ogre::Vector3& point : c.points)
            water.addPoint(point);
        EXPECT_EQ(c.vertices, strip(water).size());
    }
}

TEST_F(TLRiverTest, aStraightRiverRunsUFromLeftToRightAndVDownByTheBankLength)
{
    TLRiver& water = river("R", STRAIGHT);
    const std::vector<CoastVertex> vertices = strip(water);
    ASSERT_EQ(24u, vertices.size());
    // The texture's v is measured from the first pair, so the expected values are taken relative
    // to that pair's x and not to the world's origin.
    const float x0 = vertices[0].x;
    for (std::size_t i = 0; i < vertices.size(); ++i)
    {
        SCOPED_TRACE(i);
        const bool left = i % 2 == 0;
        // Looking downstream (+x) with y up, the left bank lies towards -z.
        EXPECT_FLOAT_EQ(left ? -125.0f : 125.0f, vertices[i].z);
        EXPECT_EQ(left ? 0.0f : 1.0f, vertices[i].u);
        // One repeat of the texture covers 256 units of bank, and v falls downstream: 300 units
        // from the source it is about -1.17.
        EXPECT_NEAR(-(vertices[i].x - x0) / 256.0f, vertices[i].v, 1e-5f);
        // Two places back is the same bank in the previous pair; one place back would be the
        // opposite bank at the same v.
        if (i >= 2)
        {
            EXPECT_LT(vertices[i].v, vertices[i - 2].v) << "each pair lies further downstream";
        }
    }
    EXPECT_NEAR(300.0f, vertices[22].x, 0.01f) << "the last pair ends at the mouth";
}

TEST_F(TLRiverTest, theLast500UnitsFadeAndAStretchOutOfReachKeepsTheLastFade)
{
    // Alpha is the squared distance to the mouth over 500 squared, so it is 0.25 at 250 units and
    // not 0.5. The first river lies wholly within reach. The second passes 200 units from the
    // mouth, where alpha is about 0.16, then goes some 1500 away before it returns. The third
    // comes into reach only near its end.
    const std::vector<std::vector<Ogre::Vector3>> rivers = {
        STRAIGHT,
        // Comes close to the mouth, turns away beyond 500 units and comes back.
        {{2000, 0, 0}, {200, 0, 0}, {200, 0, 1500}, {0, 0, 0}},
        {{0, 0, 0}, {2000, 0, 0}},
    };
    // Set once a pair beyond 500 units follows one that had already faded below 0.9. Without it
    // the test could pass though no river ever needed a fade carried on.
    bool held = false;
    int n = 0;
    for (const auto& points : rivers)
    {
        SCOPED_TRACE(n);
        TLRiver& water = river("R" + std::to_string(n++), points);
        water.setSegmentLength(100.0f);
        const std::vector<CoastVertex> vertices = strip(water);
        ASSERT_FALSE(vertices.empty());
        // The source is opaque at any distance, which is why the loop below starts at pair 1. By
        // the formula the straight river's source, 300 units from its mouth, would have an alpha
        // of 0.36.
        EXPECT_EQ(OgreExt::ColourPacking::pack(Ogre::ColourValue::White), vertices[0].colour) << "the source";
        // This value lives across the loop on purpose: a pair out of reach leaves it alone and so
        // expects the alpha of the last pair within reach.
        float expected = 1.0f;
        for (std::size_t pair = 1; 2 * pair < vertices.size(); ++pair)
        {
            SCOPED_TRACE(pair);
            // The distance is taken from the middle of the river, so both banks of a pair share
            // one alpha even where one bank lies nearer to the mouth.
            const float e = centreOf(vertices, pair).squaredDistance(points.back());
            if (e < 250000.0f)
                expected = e / 250000.0f;
            else
                held = held || expected < 0.9f;
            // Packing keeps eight bits of alpha.
            EXPECT_NEAR(expected, alphaOf(vertices[2 * pair]), 0.005f);
            EXPECT_EQ(vertices[2 * pair].colour, vertices[2 * pair + 1].colour);
        }
        EXPECT_LT(alphaOf(vertices.back()), 0.01f) << "the mouth itself is clear";
    }
    EXPECT_TRUE(held) << "no fixture left the mouth's reach after fading";
}

TEST_F(TLRiverTest, theBoundsHoldEveryBankPoint)
{
    TLRiver& water = river("R", {{-900, 40, 300}, {-200, 10, 900}, {600, 0, 800}, {1200, -5, 1500}});
    // A width of 400 pushes the banks 200 units to each side at this point instead of the
    // default's 125, so bounds made from the default width would be too small here.
    water.setWidth(1, 400.0f);
    const std::vector<CoastVertex> vertices = strip(water);
    // The radius is measured from the origin of the vertices' own space, not from the middle of
    // the box, so it is the length of the longest vertex position.
    float farthest = 0.0f;
    for (const CoastVertex& vertex : vertices)
    {
        farthest = std::max(farthest, position(vertex).length());
        EXPECT_TRUE(water.getBoundingBox().contains(position(vertex)));
    }
    EXPECT_NEAR(farthest, water.getBoundingRadius(), 1e-3f);
}

TEST_F(TLRiverTest, theBufferIsReplacedOnlyWhenTheStripOutgrowsIt)
{
    TLRiver& water = river("R", STRAIGHT);
    strip(water);
    const Ogre::HardwareVertexBufferSharedPtr first = water.getVertexBuffer();
    // Capacity counts segments, and the buffer has room for one pair more than that: 2 * (12 + 1)
    // = 26 vertices, of which this strip uses 24.
    EXPECT_EQ(12, water.getBufferCapacity());
    EXPECT_EQ(26u, first->getNumVertices());

    struct Step { const char* what; float segmentLength; bool replaced; int capacity; };
    // The 300 units make 6, 12, 30 and 3 segments in turn. Only 30 exceeds the capacity of 12, and
    // the last step shows that a larger buffer is kept when the strip shrinks again.
    const Step steps[] = {
        {"fewer segments", 50.0f, false, 12},
        {"as many as it holds", 25.0f, false, 12},
        {"more", 10.0f, true, 30},
        {"fewer again", 100.0f, false, 30},
    };
    // Holding the shared pointer keeps the old buffer alive, so a new one cannot get the same
    // address and pass for it in the comparison.
    Ogre::HardwareVertexBufferSharedPtr current = first;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        water.setSegmentLength(step.segmentLength);
        const std::size_t vertices = strip(water).size();
        EXPECT_EQ(step.replaced, water.getVertexBuffer() != current);
        EXPECT_EQ(step.capacity, water.getBufferCapacity());
        EXPECT_GE(water.getVertexBuffer()->getNumVertices(), vertices);
        current = water.getVertexBuffer();
    }
}

TEST_F(TLRiverTest, widthsComeFromTheirPointOrTheDefault)
{
    TLRiver& water = river("R", {{0, 0, 0}, {400, 0, 0}, {800, 0, 0}});
    // A segment longer than the whole river leaves a single pair of vertices, the source's, so the
    // distance between the two is the width at point 0.
    water.setSegmentLength(1000.0f);
    EXPECT_EQ(250.0f, water.getWidth(1));
    EXPECT_EQ(250.0f, water.getWidth(7)) << "beyond the last point";
    EXPECT_EQ(250.0f, water.getWidth(-3));
    water.setWidth(0, 40.0f);
    water.changeWidth(1, 10.0f);
    // Changes add up, and the first one starts from the default: 250 + 10 + 5 = 265.
    water.changeWidth(1, 5.0f);
    EXPECT_EQ(40.0f, water.getWidth(0));
    EXPECT_EQ(265.0f, water.getWidth(1));
    // A new default reaches only points without a width of their own: point 2 follows it to 100
    // while point 0 keeps its 40.
    water.setDefaultWidth(100.0f);
    EXPECT_EQ(100.0f, water.getWidth(2));
    EXPECT_EQ(40.0f, water.getWidth(0));
    const std::vector<CoastVertex> vertices = strip(water);
    ASSERT_EQ(2u, vertices.size());
    EXPECT_NEAR(40.0f, position(vertices[0]).distance(position(vertices[1])), 1e-4f)
        << "the source is as wide as its point";
}

TEST_F(TLRiverTest, aNegativeIndexChangesTheSelectedPointsAndOnlyThem)
{
    TLRiver& water = river("R", {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}});
    // Building the strip clears the dirty mark, so that the mark seen below can only come from
    // setWidth.
    strip(water);
    water.setWidth(-1, 40.0f);
    EXPECT_TRUE(water.isDirty()) << "no selected point: nothing changes, but the river is built again";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(250.0f, water.getWidth(i));

    cameraAbove(150, 0, 1000);
    water.selectByRect(OgreExt::ScreenRect::fromCorners(-1, -1, 1, 1), false);
    ASSERT_EQ(4u, water.getSelectedPoints().size());
    // Point 3 gets another width first, to show that -1 overwrites the selected points' own widths
    // too. The change then adds 2.5 to the 40 of each.
    water.setWidth(3, 90.0f);
    water.setWidth(-1, 40.0f);
    water.changeWidth(-1, 2.5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(42.5f, water.getWidth(i)) << i;
}

TEST_F(TLRiverTest, selectingOneRiverUnselectsTheOthers)
{
    TLRiver& first = river("A", STRAIGHT);
    TLRiver& second = river("B", STRAIGHT);
    first.select();
    // Both strips are built here to clear their dirty marks. Otherwise the first river would still
    // be dirty from its creation and the check below would prove nothing.
    strip(first);
    strip(second);
    second.select();
    EXPECT_FALSE(first.isSelected());
    EXPECT_TRUE(first.isDirty()) << "its markers must go";
    EXPECT_TRUE(second.isSelected());
    strip(first);
    second.select();
    EXPECT_FALSE(first.isDirty()) << "a river that was not selected is left alone";
    second.unselect();
    EXPECT_FALSE(second.isSelected());
}

TEST_F(TLRiverTest, aRectangleSelectsThePointsProjectedInsideItAndNeverOnesBehindTheCamera)
{
    TLRiver& water = river("R", {{-300, 0, 0}, {-100, 0, 0}, {100, 0, 0}, {300, 0, 0}});
    Ogre::Camera* camera = cameraAbove(0, 0, 1000);
    const OgreExt::ScreenProjection projection(*camera);
    Ogre::Vector2 second, third;
    ASSERT_TRUE(projection.project(water.getPoint(1), second));
    ASSERT_TRUE(projection.project(water.getPoint(2), third));
    // The frame is built from where points 1 and 2 really appear, widened by 0.01, so the test
    // does not depend on the camera's field of view. Points 0 and 3 fall outside it.
    const auto aroundMiddle =
        OgreExt::ScreenRect::fromCorners(second.x - 0.01f, -0.05f, third.x + 0.01f, 0.05f);

    water.selectByRect(OgreExt::ScreenRect::fromCorners(-1, -1, 1, 1), false);
    EXPECT_EQ(4u, water.getSelectedPoints().size());
    water.selectByRect(aroundMiddle, false);
    EXPECT_EQ((std::set<std::uint16_t>{1, 2}), water.getSelectedPoints()) << "the frame replaces the selection";
    // With true the frame adds to the selection instead of replacing it, so a frame holding no
    // point leaves points 1 and 2 selected.
    water.selectByRect(OgreExt::ScreenRect::fromCorners(0.9f, 0.9f, 1, 1), true);
    EXPECT_EQ((std::set<std::uint16_t>{1, 2}), water.getSelectedPoints()) << "an empty frame adds nothing";

    // Straight above the camera, and mirrored below it by the perspective
    // division: the projection must not see it in the middle of the screen.
    TLRiver& above = river("Above", {{10, 3000, 10}, {-10, 3000, -10}});
    above.selectByRect(OgreExt::ScreenRect::fromCorners(-1, -1, 1, 1), false);
    EXPECT_TRUE(above.getSelectedPoints().empty());
}

TEST_F(TLRiverTest, movingTheSelectionMovesOnlyTheSelectedPoints)
{
    TLRiver& water = river("R", {{-300, 0, 0}, {-100, 0, 0}, {100, 0, 0}, {300, 0, 0}});
    cameraAbove(0, 0, 1000);
    water.selectByRect(OgreExt::ScreenRect::fromCorners(-0.5f, -0.5f, 1, 0.5f), false);
    const std::set<std::uint16_t> chosen = water.getSelectedPoints();
    // The frame must catch some of the points but not all, or one of the two outcomes below would
    // go untested.
    ASSERT_FALSE(chosen.empty());
    ASSERT_LT(chosen.size(), 4u);
    std::vector<Ogre::Vector3> before;
    for (std::size_t i = 0; i < water.getNumPoints(); ++i)
        before.push_back(water.getPoint(i));
    water.moveSelectionBy({5, 6, -7});
    for (std::size_t i = 0; i < water.getNumPoints(); ++i)
        EXPECT_EQ(before[i] + (chosen.count(std::uint16_t(i)) ? Ogre::Vector3(5, 6, -7) : Ogre::Vector3::ZERO),
                  water.getPoint(i))
            << i;
}

TEST_F(TLRiverTest, aligningPutsPointsAboveTheGroundOrAtTheHeightOffIt)
{
    TLTerrainManager terrain(engine.scene->getRootSceneNode()->createChildSceneNode("TerrainRoot"), &host);
    // Every sample is 100 and the terrain is neither moved nor scaled, so the ground is at y = 100
    // wherever the map lies.
    engine.writeScratchBytes("flat.png", TerrainTestEngine::greyPng(256, 256, 8, 256, 100));
    terrain.createTerrainFromHeightMap("flat", "flat.png", "Test/Terrain", 64, Ogre::Vector3::ZERO,
                                       Ogre::Vector3::UNIT_SCALE, false);
    ASSERT_EQ(1u, terrain.getEntries().size());
    // Points start below, above and near the ground. The one at 2000, 2000 lies off the 256-unit
    // map.
    TLRiver& water = river("R", {{50, -40, 50}, {100, 300, 120}, {2000, 70, 2000}, {150, 9, 150}});
    cameraAbove(100, 100, 10000);
    water.selectByRect(OgreExt::ScreenRect::fromCorners(-1, -1, 1, 1), false);
    water.alignToTerrain(3, 1.0f);
    EXPECT_NEAR(101.0f, water.getPoint(3).y, 1e-3f);
    // Aligning sets the height anew and adds nothing to the old one: point 3 goes from 101 to 105,
    // not to 106. Off the map the offset alone counts, so point 2 ends at 5.
    water.alignToTerrain(-1, 5.0f);
    struct Case { std::size_t point; Ogre::Vector3 expected; };
    const Case cases[] = {
        {0, {50, 105, 50}}, {1, {100, 105, 120}}, {2, {2000, 5, 2000}}, {3, {150, 105, 150}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.point);
        EXPECT_NEAR(0.0f, water.getPoint(c.point).distance(c.expected), 1e-3f);
    }
}

TEST_F(TLRiverTest, theEditorsMarkersShowTheSelectedRiversPointsAndSelection)
{
    // The mode must be set before the rivers are made, as their marker sets are expected right
    // after creation.
    host.editorMode = true;
    TLRiver& water = river("R", {{-300, 0, 0}, {-100, 0, 0}, {100, 0, 0}, {300, 0, 0}});
    TLRiver& other = river("S", STRAIGHT);
    ASSERT_TRUE(engine.scene->hasBillboardSet("R_cpts"));
    ASSERT_TRUE(engine.scene->hasBillboardSet("R_spts"));
    Ogre::BillboardSet* points = water.getPointMarkers();
    Ogre::BillboardSet* selected = water.getSelectedMarkers();
    EXPECT_EQ(100, points->getRenderQueueGroup());
    cameraAbove(0, 0, 1000);
    water.select();
    water.selectByRect(OgreExt::ScreenRect::fromCorners(-0.5f, -0.5f, 0.5f, 0.5f), false);
    // The markers are filled when the river is next built, so the strip is drawn after each change
    // of selection and before they are counted.
    strip(water);
    EXPECT_EQ(4, points->getNumBillboards());
    EXPECT_EQ(int(water.getSelectedPoints().size()), selected->getNumBillboards());
    EXPECT_GT(selected->getNumBillboards(), 0);

    other.select();
    strip(water);
    EXPECT_EQ(0, points->getNumBillboards()) << "an unselected river shows no markers";
    EXPECT_EQ(0, selected->getNumBillboards());

    // The marker sets go with their river, so the points and selected pointers must not be used
    // from here on.
    rivers->removeRiver("R");
    EXPECT_FALSE(engine.scene->hasBillboardSet("R_cpts"));
    EXPECT_FALSE(engine.scene->hasBillboardSet("R_spts"));
}

TEST_F(TLRiverTest, outsideTheEditorNoMarkersExist)
{
    TLRiver& water = river("R", STRAIGHT);
    water.select();
    strip(water);
    EXPECT_EQ(nullptr, water.getPointMarkers());
    EXPECT_TRUE(engine.scene->getMovableObjects("BillboardSet").empty());
}

TEST_F(TLRiverTest, pointsOutsideTheWorldOrBeyondTheIndexRangeAreRefused)
{
    TLRiver& water = river("R", {});
    EXPECT_FALSE(water.addPoint({NAN, 0, 0}));
    EXPECT_FALSE(water.addPoint({0, INFINITY, 0}));
    EXPECT_FALSE(water.addPoint({2e6f, 0, 0}));
    EXPECT_EQ(0u, water.getNumPoints());
    // The points fill rows of 1000, so that all stay well inside the world and no two coincide:
    // number 999 is at x 999, z 0 and number 1000 at x 0, z 1.
    for (std::size_t i = 0; i < TLRiver::MAX_POINTS; ++i)
        ASSERT_TRUE(water.addPoint({float(i % 1000), 0, float(i / 1000)}));
    EXPECT_FALSE(water.addPoint({0, 0, 0}));
    EXPECT_EQ(TLRiver::MAX_POINTS, water.getNumPoints());
}
