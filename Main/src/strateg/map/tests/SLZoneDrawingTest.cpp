/*
 * Exercises a zone's drawing from its bare geometry up to its effect on the map. The first tests
 * need only an outline: bounds, centre, and the point test that narrows down what the bounds let
 * through. The later ones build a headless Ogre scene with a three-part mesh, point the test host
 * at it, and read back the material and visibility of each part. The last one checks a side effect
 * of construction, namely the change made to the map's pass grid at the zone's base.
 */
#include "SLZoneDrawing.h"

#include "HeadlessEngine.h"
#include "SLMapTestSupport.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneTestSupport.h"

#include <OgreEntity.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreStringConverter.h>
#include <OgreSubEntity.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A right triangle with its right angle at (0, 0) and legs of 10, closed.
std::vector<Ogre::Vector3> triangle()
{
    return {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {0, 0, 0}};
}
}

// The centre is the mean of the distinct corners: (0 + 10 + 0) / 3 = 10/3 on both axes. Counting
// the repeated first point as a fourth corner would give 10/4 = 2.5 instead. The mean is not exact
// in floating point, so it is compared with a tolerance, while the bounds are copied coordinates
// and compare exactly.
TEST(SLZoneDrawing, boundsAndCentreLeaveOutTheClosingPoint)
{
    SLZoneDrawing drawing(4);
    drawing.setOutline(triangle());
    EXPECT_EQ(4, drawing.getZoneId());
    EXPECT_EQ(Ogre::Vector3(0, 0, 0), drawing.getMinCorner());
    EXPECT_EQ(Ogre::Vector3(10, 0, 10), drawing.getMaxCorner());
    EXPECT_TRUE(drawing.getCentre().positionEquals(Ogre::Vector3(10.0f / 3, 0, 10.0f / 3), 1e-5f));
}

// Each row gives the expected answer of both tests for one point. The point (8, 0, 8) shows why
// both exist: each coordinate is within 0 to 10, but 8 + 8 = 16 lies beyond the hypotenuse, where
// x + z = 10. The bounds include their own border, as the far corner row shows.
TEST(SLZoneDrawing, theCrossingTestDecidesWhatTheBoundsLetThrough)
{
    SLZoneDrawing drawing(0);
    drawing.setOutline(triangle());
    struct Case
    {
        Ogre::Vector3 point;
        bool inBounds;
        bool inside;
    };
    const Case cases[] = {
        {{2, 0, 2}, true, true},
        {{8, 0, 8}, true, false},      // in the box, beyond the hypotenuse
        {{10, 0, 10}, true, false},    // the box's far corner
        {{0, 0, 5}, true, true},       // on the left edge
        {{11, 0, 1}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Ogre::StringConverter::toString(c.point));
        EXPECT_EQ(c.inBounds, drawing.isInBounds(c.point));
        EXPECT_EQ(c.inside, drawing.contains(c.point));
    }
    // A single point encloses no area, so even that very point is not contained.
    SLZoneDrawing empty(1);
    empty.setOutline({{1, 0, 1}});
    EXPECT_FALSE(empty.contains(Ogre::Vector3(1, 0, 1)));
}

// The square's centre is also a check on the closing point: four corners give 20 / 4 = 5, while
// five entries would give 20 / 5 = 4.
TEST(SLZoneDrawing, aClosedSquareHasItsCentreInsideAndEveryPointBeyondAnEdgeOutside)
{
    SLZoneDrawing drawing(0);
    drawing.setOutline({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 0}});
    EXPECT_EQ(Ogre::Vector3(5, 0, 5), drawing.getCentre());
    struct Case
    {
        Ogre::Vector3 point;
        bool inside;
    };
    // After the centre, one point lies 1 unit beyond each of the four sides, so a crossing test
    // that misses one direction fails on exactly one row.
    const Case cases[] = {
        {{5, 0, 5}, true}, {{-1, 0, 5}, false}, {{11, 0, 5}, false}, {{5, 0, -1}, false}, {{5, 0, 11}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Ogre::StringConverter::toString(c.point));
        EXPECT_EQ(c.inside, drawing.contains(c.point));
    }
}

// The x values 0 to 299 sum to 44850, and 44850 / 300 = 149.5; with the closing point counted it
// would be 149. The largest x belongs to the last point before the closing one, so dropping one
// point too many would show in the maximum corner.
TEST(SLZoneDrawing, boundsAndCentreCountEveryPointOfALongOutline)
{
    std::vector<Ogre::Vector3> points;
    // The z value alternates between 0 and 1, which fixes the expected z bounds.
    for (int k = 0; k < 300; ++k)
        points.emplace_back(float(k), 0.0f, float(k % 2));
    points.push_back(points.front());
    SLZoneDrawing drawing(0);
    drawing.setOutline(points);
    EXPECT_EQ(Ogre::Vector3(299, 0, 1), drawing.getMaxCorner());
    EXPECT_EQ(Ogre::Vector3(0, 0, 0), drawing.getMinCorner());
    EXPECT_FLOAT_EQ(149.5f, drawing.getCentre().x);
}

// Zone ids count from 0 and configuration names from 1, so id 11 becomes "Zone12".
TEST(SLZoneDrawing, itsNameIsTheZonesConfigurationName)
{
    EXPECT_EQ("Zone1", SLZoneDrawing(0).getConfigName());
    EXPECT_EQ("Zone12", SLZoneDrawing(11).getConfigName());
}

namespace
{
// The map's zone mesh: an entity "Zones" of three parts, and the materials
// that colour them.
struct ZoneMeshScene
{
    // `engine` is declared before `scene`, so it is already constructed when the scene manager is
    // requested from its root. Reordering the members would break this initializer.
    ZoneMeshScene() : scene(engine.root()->createSceneManager())
    {
        // A material must be known to the manager before a part can take it by name. Empty
        // materials are enough, because the tests compare names only.
        for (const char* name : {"SL/SelectedZone", "SL/USAZone", "SL/JapanZone"})
            Ogre::MaterialManager::getSingleton().create(name,
                                                         Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        // Each begin/end pair becomes one submesh of the converted mesh, and so one sub-entity, in
        // the order k = 0, 1, 2. All parts start as "BaseWhite", which differs from the three zone
        // materials, so a part that was never touched can be recognised.
        Ogre::ManualObject* outlines = scene->createManualObject("ZoneOutlines");
        for (int k = 0; k < 3; ++k)
        {
            outlines->begin("BaseWhite", Ogre::RenderOperation::OT_TRIANGLE_LIST);
            outlines->position(float(k), 0, 0);
            outlines->position(float(k + 1), 0, 0);
            outlines->position(float(k), 0, 1);
            outlines->end();
        }
        entity = scene->createEntity(SLZoneDrawing::ZONES_ENTITY, outlines->convertToMesh("ZonesMesh"));
    }
    Ogre::SubEntity& part(int index) const { return *entity->getSubEntity(std::size_t(index)); }

    HeadlessEngine engine;
    Ogre::SceneManager* scene;
    Ogre::Entity* entity = nullptr;
};
}

// Runs the same select and unselect twice, first on a zone without an owner and then on one owned
// by player 1. Unselecting has to work out the look from the current owner rather than restore
// what was there before.
TEST(SLZoneDrawing, selectingHighlightsItsPartAndUnselectingShowsTheOwnerAgain)
{
    ZoneTestWorld world;
    ZoneMeshScene mesh;
    world.host.scene = mesh.scene;
    world.makeAll();
    SLZoneDrawing drawing(2);
    drawing.setSubEntityIndex(2);
    // Hidden on purpose, so that the visibility checked after select() can only come from the
    // selection.
    mesh.part(2).setVisible(false);
    drawing.select();
    EXPECT_TRUE(drawing.isSelected());
    EXPECT_EQ("SL/SelectedZone", mesh.part(2).getMaterialName());
    EXPECT_TRUE(mesh.part(2).isVisible());
    drawing.unselect();
    EXPECT_FALSE(drawing.isSelected());
    EXPECT_FALSE(mesh.part(2).isVisible());   // no owner

    world.zones->getZone(2)->setPlayer(1);
    drawing.select();
    EXPECT_EQ("SL/SelectedZone", mesh.part(2).getMaterialName());
    drawing.unselect();
    EXPECT_EQ("SL/JapanZone", mesh.part(2).getMaterialName());
    EXPECT_TRUE(mesh.part(2).isVisible());
    // showOwner() is given player 0 while the zone itself still belongs to player 1, so the colour
    // follows the argument.
    drawing.showOwner(0);
    EXPECT_EQ("SL/USAZone", mesh.part(2).getMaterialName());
    // The neighbouring part keeps its starting material: a drawing changes only the sub-entity
    // whose index it was given.
    EXPECT_EQ("BaseWhite", mesh.part(1).getMaterialName());
}

// No drawing is selected here; the colours have to appear through the map and the game setup
// alone. Zones 0 and 1 end up with the colour of the USA, and zone 2, which has no owner, ends up
// hidden.
TEST(SLZoneDrawing, theMapsDrawingsOfOwnedZonesShowTheirOwnersColour)
{
    ZoneTestWorld world;
    ZoneMeshScene mesh;
    world.host.scene = mesh.scene;
    world.host.setMapMeasures();
    SLStrategMap map(nullptr, nullptr);
    world.makeAll();
    std::vector<std::shared_ptr<SLZoneDrawing>> drawings;
    for (int id = 0; id < 3; ++id)
    {
        drawings.push_back(std::make_shared<SLZoneDrawing>(id));
        drawings.back()->setSubEntityIndex(id);
    }
    // The drawings are handed to the map before `ai->init()`, so they are in place when the owners
    // are set up.
    map.setZoneDrawings(drawings);
    world.ai->init();
    EXPECT_EQ("SL/USAZone", mesh.part(0).getMaterialName());
    EXPECT_EQ("SL/USAZone", mesh.part(1).getMaterialName());
    EXPECT_TRUE(mesh.part(0).isVisible());
    EXPECT_FALSE(mesh.part(2).isVisible());
}

// Merely constructing a drawing is enough to change the grid, so both drawings are built for their
// side effect. The grid file is filled with 1, which makes every 0 found afterwards a changed
// cell.
TEST(SLZoneDrawing, constructionOpensThePassGridCellUnderTheZonesBase)
{
    ZoneTestWorld world;
    world.host.setMapMeasures();
    MapFilesFolder folder;
    folder.writeMap("StrategPassMap.map", mapGridFile(64, 40, std::vector<std::uint8_t>(64 * 40, 1)));
    SLStrategMap map(nullptr, nullptr);
    world.makeZones();
    // Collects the cells that hold 0, row by row, as (x, y) pairs.
    const auto closedCells = [&map] {
        std::vector<std::pair<int, int>> cells;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // Preset to 1, so a cell that getCell() leaves unfilled is not counted.
                std::uint8_t value = 1;
                map.getPassGrid().getCell(x, y, value);
                if (value == 0)
                    cells.emplace_back(x, y);
            }
        return cells;
    };
    // Zone 2 has no base, so the grid must stay as it was.
    SLZoneDrawing noBase(2);
    EXPECT_TRUE(closedCells().empty());
    SLZoneDrawing withBase(0);
    Ogre::Vector2 base;
    ASSERT_TRUE(map.geoToMap(160.0f, 20.0f, base));
    // The expected cell is derived by the map's own conversions, from geographic to map to grid
    // coordinates. Comparing whole lists also proves that no neighbouring cell changed.
    const SLGridCell cell = map.mapToGridCell(base);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{cell.x, cell.y}}), closedCells());
}
