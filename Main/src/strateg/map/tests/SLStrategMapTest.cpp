/*
 * Tests the strategic map as a whole: measures and grids read at construction, conversion between
 * geographic, map and cell coordinates, zone lookup, paths, input states, options and the script
 * functions. Most tests share a fixture that supplies configuration, map files and a script
 * context; a test changes these first and builds the map afterwards, because the constructor reads
 * them. Script functions are checked by running a line of script and reading a global back. The
 * last test uses a zone world of its own, since it needs real zones with bases.
 */
#include "SLStrategMap.h"

#include "MapOption.h"
#include "SLMapStateMachine.h"
#include "SLMapTestSupport.h"
#include "SLPassMapPathCost.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"
#include "SLZoneTestSupport.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"

#include "OgreExt/Exception.h"

#include <OgreStringConverter.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// With the sample grid of 64 by 40 cells these give square cells of 64 map units, the size behind
// the cell numbers in the tests below.
const float MAP_WIDTH = 4096.0f;
const float MAP_HEIGHT = 2560.0f;

// The map over the sample board's configuration, in an installation of its
// own, with the game's states and a script context.
class SLStrategMapTest : public ::testing::Test
{
protected:
    // Not called by the fixture, so that a test can alter the host or write grid files first;
    // changes made after this call come too late for the constructor.
    std::unique_ptr<SLStrategMap> makeMap() { return std::make_unique<SLStrategMap>(nullptr, nullptr); }
    // Scripts have no direct way to hand a value back here, so the expression is stored in the
    // global "result" and read from there. The next call overwrites it.
    double runNumber(const std::string& expression)
    {
        context().doString("result = " + expression);
        return context().getGlobal("result").getNumber();
    }
    std::string runString(const std::string& expression)
    {
        context().doString("result = " + expression);
        return context().getGlobal("result").getString();
    }
    ScriptContext& context() { return *scripts.getCurrentContext(); }

    ScriptTestEnvironment env;
    MapConfigHost host;
    MapFilesFolder files;
    ScriptManager scripts;
    std::unique_ptr<SLMapStateMachine> states = createGameMapStateMachine();
};

// Records what the map switches.
class RecordingOption : public MapOption
{
public:
    // Logs the value at the moment of the call, which lets a test see both how often the option
    // was switched and in which order.
    void apply() override { applied.push_back(getValue()); }
    std::vector<bool> applied;
};

// A state that hands over to another as soon as it is entered.
class HandOverState : public SLMapState
{
public:
    explicit HandOverState(int& entered, bool handsOver = true) : mEntered(entered), mHandsOver(handsOver) {}
    // Hands over a second state that shares the counter. Were the map to enter that one as well,
    // the count would reach 2 and yet another state would be returned.
    SLMapState* onEnter() override
    {
        ++mEntered;
        return new HandOverState(mEntered, false);
    }
    std::string getName() const override { return mHandsOver ? "HandsOver" : "TakesOver"; }

private:
    int& mEntered;
    bool mHandsOver = true;
};

// The outline is taken as given, so the callers repeat the first point at the end to close it.
std::shared_ptr<SLZoneDrawing> drawing(std::int32_t zoneId, const std::vector<Ogre::Vector3>& outline)
{
    auto made = std::make_shared<SLZoneDrawing>(zoneId);
    made->setOutline(outline);
    return made;
}
}

TEST_F(SLStrategMapTest, theMeasuresComeFromTheConfiguration)
{
    const std::unique_ptr<SLStrategMap> map = makeMap();
    EXPECT_EQ(map.get(), theSLStrategMap);
    EXPECT_EQ(4096, map->getWidth());
    EXPECT_EQ(2560, map->getHeight());
    EXPECT_EQ(64, map->getPassMapWidth());
    EXPECT_EQ(40, map->getPassMapHeight());
    // The scale is the mean of the horizontal and vertical ratio; both are 0.512 here, so a mix-up
    // of the two axes would not show.
    EXPECT_FLOAT_EQ((4096.0f / 8000 + 2560.0f / 5000) * 0.5f, map->getScale());
    EXPECT_EQ(64, map->getPassGrid().getWidth());
    EXPECT_EQ(40, map->getZoneGrid().getHeight());
}

TEST_F(SLStrategMapTest, geographicPositionsRunEastAcrossTheDateLine)
{
    const std::unique_ptr<SLStrategMap> map = makeMap();
    struct Case
    {
        float longitude;
        float latitude;
        bool onMap;
        float x;
        float y;
    };
    // The map runs from longitude 100 eastwards to -120, which is 140 degrees, and from latitude
    // 60 down to -20, which is 80. Longitude -179 counts as 181, hence 81/140 of the width;
    // latitude 20 lies 40 degrees below the top, hence 40/80 of the height. The edges themselves
    // belong to the map, one degree beyond does not.
    const Case cases[] = {
        {180, 60, true, MAP_WIDTH * 80 / 140, 0},
        {-179, 20, true, MAP_WIDTH * 81 / 140, MAP_HEIGHT * 40 / 80},
        {100, -20, true, 0, MAP_HEIGHT},
        {-120, 0, true, MAP_WIDTH, MAP_HEIGHT * 60 / 80},
        {90, 0, false, 0, 0},
        {-119, 0, false, 0, 0},
        {120, -21, false, 0, 0},
        {120, 61, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.longitude) + " " + std::to_string(c.latitude));
        Ogre::Vector2 point(-1, -1);
        ASSERT_EQ(c.onMap, map->geoToMap(c.longitude, c.latitude, point));
        if (!c.onMap)
            continue;
        EXPECT_NEAR(c.x, point.x, 1e-2);
        EXPECT_NEAR(c.y, point.y, 1e-2);
        // Converts the point back, which must give the longitude in its original signed form: -179
        // and not 181.
        float longitude = 0;
        float latitude = 0;
        map->mapToGeo(point, longitude, latitude);
        EXPECT_NEAR(c.longitude, longitude, 1e-3);
        EXPECT_NEAR(c.latitude, latitude, 1e-3);
    }
    float longitude = 0;
    float latitude = 0;
    // 100 degrees east of the left edge is 200, which has to come back as -160.
    map->mapToGeo(Ogre::Vector2(MAP_WIDTH * 100 / 140, 0), longitude, latitude);
    EXPECT_NEAR(-160, longitude, 1e-3);
}

TEST_F(SLStrategMapTest, cellsAndTheirCentresFollowTheGridsSize)
{
    // Makes the cells 4096 / 512 = 8 units wide while they stay 64 high, so code that assumed
    // square or fixed cells would fail. The centre of column 1 is then 8 + 4 = 12.
    host.setNumber("PassMapWidth", 512);
    const std::unique_ptr<SLStrategMap> map = makeMap();
    const std::pair<int, float> centres[] = {{0, 4}, {1, 12}, {511, 4092}};
    for (const auto& [cell, x] : centres)
        EXPECT_EQ(x, map->gridCellToMap({cell, 0}).x) << cell;
    // Cells include their lower bound and exclude the upper: x = 15.9 is still in column 1 and
    // 16.0 in column 2, y = 63.9 in row 0 and 64.0 in row 1.
    EXPECT_EQ(SLGridCell({1, 0}), map->mapToGridCell(Ogre::Vector2(15.9f, 63.9f)));
    EXPECT_EQ(SLGridCell({2, 1}), map->mapToGridCell(Ogre::Vector2(16.0f, 64.0f)));
    EXPECT_EQ(32.0f, map->gridCellToMap({0, 0}).y);
}

TEST_F(SLStrategMapTest, theZoneGridNamesZonesAndTheOutlinesDecideItsBorderCells)
{
    // A cell of 255 names no zone but marks a border cell, for which the drawings' outlines are
    // asked. All cells but two are of that kind, so most points below test the outlines.
    std::vector<std::uint8_t> zones(64 * 40, 255);
    zones[0] = 7;              // the cell (0, 0)
    zones[39 * 64 + 63] = 7;   // the last cell
    files.writeMap("ZonesMap.map", mapGridFile(64, 40, zones));
    const std::unique_ptr<SLStrategMap> map = makeMap();
    // The position in this list is the zone id, so zone 0 needs its empty entry; without it the
    // other drawings would move down by one.
    map->setZoneDrawings({
        nullptr,
        drawing(1, {{640, 0, 640}, {1280, 0, 640}, {1280, 0, 1280}, {640, 0, 1280}, {640, 0, 640}}),
        drawing(2, {{1000, 0, 1500}, {2000, 0, 1500}, {1000, 0, 2500}, {1000, 0, 1500}}),
    });
    struct Case
    {
        const char* what;
        // x and z are the map coordinates; y is height and plays no part, as the first case with y
        // = 99 shows.
        Ogre::Vector3 point;
        std::int32_t zone;
    };
    // The map excludes its right and bottom edge. For zone 2 the bounding box is not enough: at z
    // = 2000 the triangle reaches from x = 1000 to 1500, so (2000, 2000) touches the box but is
    // outside, while (1000, 2000) belongs to the zone.
    const Case cases[] = {
        {"a cell of zone 7", {10, 99, 10}, 7},
        {"x = 0 is on the map", {0, 0, 0}, 7},
        {"the last cell", {4095.9f, 0, 2559.9f}, 7},
        {"x = Width is off the map", {MAP_WIDTH, 0, 2559.9f}, -1},
        {"y = Height is off the map", {4095.9f, 0, MAP_HEIGHT}, -1},
        {"left of the map", {-0.1f, 0, 10}, -1},
        {"inside the square", {900, 0, 900}, 1},
        {"a border cell in no outline", {3000, 0, 300}, -1},
        {"on the box's edge beyond the triangle", {2000, 0, 2000}, -1},
        {"on the box's edge inside the triangle", {1000, 0, 2000}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.zone, map->getZoneIdAt(c.point));
    }
    EXPECT_EQ(2, map->getZoneDrawing(2)->getZoneId());
    // An empty entry and an id past the end of the list both give null, so callers have to check
    // the result.
    EXPECT_EQ(nullptr, map->getZoneDrawing(0));
    EXPECT_EQ(nullptr, map->getZoneDrawing(3));
    // Validity agrees with the zone lookup at these points: on the map but in no zone is as
    // invalid as off the map.
    EXPECT_TRUE(map->isValidPosition(Ogre::Vector2(900, 900)));
    EXPECT_FALSE(map->isValidPosition(Ogre::Vector2(3000, 300)));
    EXPECT_FALSE(map->isValidPosition(Ogre::Vector2(MAP_WIDTH, 10)));
}

TEST_F(SLStrategMapTest, withoutDrawingsABorderCellIsInNoZone)
{
    files.writeMap("ZonesMap.map", mapGridFile(64, 40, std::vector<std::uint8_t>(64 * 40, 255)));
    const std::unique_ptr<SLStrategMap> map = makeMap();
    EXPECT_EQ(-1, map->getZoneIdAt(Ogre::Vector3(100, 0, 100)));
    EXPECT_EQ(nullptr, map->getZoneDrawingAt(Ogre::Vector3(100, 0, 100)));
}

TEST_F(SLStrategMapTest, gridFilesOfAnotherSizeAreRefusedSoBothGridsKeepTheConfiguredCells)
{
    // 32 by 20 gives 640 cells, a well-formed file whose size differs from the configured 64 by
    // 40.
    files.writeMap("StrategPassMap.map", mapGridFile(32, 20, std::vector<std::uint8_t>(640, 255)));
    files.writeMap("ZonesMap.map", mapGridFile(32, 20, std::vector<std::uint8_t>(640, 3)));
    const std::unique_ptr<SLStrategMap> map = makeMap();
    for (const ByteGrid* grid : {&map->getPassGrid(), &map->getZoneGrid()})
    {
        EXPECT_EQ(64, grid->getWidth());
        EXPECT_EQ(40, grid->getHeight());
        // Starts at a value that is not expected, so a getCell that reported success without
        // writing would be noticed. The refused grid keeps its cells at 0, not at the file's 255
        // or 3.
        std::uint8_t value = 9;
        ASSERT_TRUE(grid->getCell(0, 0, value));
        EXPECT_EQ(0, value);
    }
    EXPECT_TRUE(env.log.contains("StrategPassMap.map is refused"));
    EXPECT_TRUE(env.log.contains("ZonesMap.map is refused"));
}

TEST_F(SLStrategMapTest, aMissingOrZeroMeasureStopsTheMapWithTheKeyNamed)
{
    struct Case
    {
        const char* key;
        bool remove;
    };
    const Case cases[] = {
        {"Width", true},         {"Height", false},      {"GeoWidth", true},     {"GeoWidth", false},
        {"GeoHeight", false},    {"PassMapWidth", false}, {"PassMapHeight", true}, {"GeographicBounds", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + (c.remove ? " missing" : " 0"));
        // A configuration per case, so that the broken key of one does not carry over into the
        // next.
        MapConfigHost broken;
        if (c.remove)
            broken.remove(c.key);
        else
            broken.setNumber(c.key, 0);
        OgreExt::ScopedSilentMode silent;
        try
        {
            SLStrategMap map(nullptr, nullptr);
            ADD_FAILURE() << "the map was built";
        }
        catch (const OgreExt::Exception& error)
        {
            EXPECT_EQ(8, error.getNumber());
            EXPECT_EQ("SLStrategMap::SLStrategMap", error.getSource());
            // The message must carry the full key, such as StrategMap.Width, so that the faulty
            // entry can be found.
            EXPECT_NE(std::string::npos, error.getDescription().find(std::string("StrategMap.") + c.key));
        }
        // C++ runs no destructor for an object whose constructor throws, so a failed construction
        // must itself leave neither the global pointer nor the script functions behind.
        EXPECT_EQ(nullptr, theSLStrategMap);
        EXPECT_TRUE(context().getGlobal("sl_get_zone_id").isNil());
    }
}

TEST_F(SLStrategMapTest, aStateIsInstalledAndEnteredAndOneItsEntryReturnsTakesItsPlace)
{
    const std::unique_ptr<SLStrategMap> map = makeMap();
    ASSERT_NE(nullptr, map->getState());
    EXPECT_EQ("Starting", map->getState()->getName());
    // Null is refused and the current state stays, so the map is never left without one.
    EXPECT_FALSE(map->setState(nullptr));
    EXPECT_EQ("Starting", map->getState()->getName());
    int entered = 0;
    EXPECT_TRUE(map->setState(new HandOverState(entered)));
    // The replacement returned on entry is installed without being entered itself: the count stays
    // at 1.
    EXPECT_EQ(1, entered);
    EXPECT_EQ("TakesOver", map->getState()->getName());
}

TEST_F(SLStrategMapTest, scriptsSetAndReadTheMapsStateByName)
{
    const std::unique_ptr<SLStrategMap> map = makeMap();
    EXPECT_EQ("Starting", runString("sl_get_map_mode ()"));
    // An unknown name is reported as false and leaves the state alone; the extra argument does no
    // harm.
    context().doString("result = set_map_state (\"NoSuchState\", 3)");
    EXPECT_FALSE(context().getGlobal("result").getBoolean());
    EXPECT_EQ("Starting", runString("sl_get_map_mode ()"));
    struct WaitingState : SLMapState
    {
        std::string getName() const override { return "Waiting"; }
    };
    // Names are looked up when the script runs, so a state registered after the map was built can
    // still be reached.
    states->registerState("Waiting", [](const LuaObject&) { return std::make_unique<WaitingState>(); });
    context().doString("result = set_map_state (\"Waiting\")");
    EXPECT_TRUE(context().getGlobal("result").getBoolean());
    EXPECT_EQ("Waiting", runString("sl_get_map_mode ()"));
    // Made and entered, the capture finds no formation to capture with.
    context().doString("result = set_map_state (\"ZoneCapture\")");
    // True means that the state was found and set, not that it is still current: this one has
    // already given way to Starting.
    EXPECT_TRUE(context().getGlobal("result").getBoolean());
    EXPECT_EQ("Starting", runString("sl_get_map_mode ()"));
}

TEST_F(SLStrategMapTest, optionsAreSwitchedByNameWithTheValuesLowByte)
{
    const std::unique_ptr<SLStrategMap> map = makeMap();
    RecordingOption grid;
    map->addOption("GridOpt", &grid);
    context().doString("sl_map_option (\"GridOpt\", 1)");
    EXPECT_TRUE(map->getOption("GridOpt"));
    EXPECT_EQ(1, runNumber("sl_get_map_option (\"GridOpt\")"));
    EXPECT_TRUE(SLOptionSource::isOptionOn("GridOpt"));
    // 256 is 0x100, whose low byte is 0, so the option goes off although the number is not zero.
    context().doString("sl_map_option (\"GridOpt\", 256)");
    EXPECT_FALSE(map->getOption("GridOpt"));
    EXPECT_EQ((std::vector<bool>{true, false}), grid.applied);
    // Switching an unknown option is ignored, and reading one gives 0 instead of an error.
    context().doString("sl_map_option (\"NoSuchOpt\", 1)");
    EXPECT_EQ(0, runNumber("sl_get_map_option (\"NoSuchOpt\")"));
    EXPECT_FALSE(map->getOption("NoSuchOpt"));
}

TEST_F(SLStrategMapTest, theSampleGridsNameZonesForScriptsAndTheCaptureZone)
{
    files.copySampleMaps();
    const std::unique_ptr<SLStrategMap> map = makeMap();
    // Zone 0 in the east, 1 in the west, 2 between them; off the board none.
    EXPECT_EQ(1, runNumber("sl_get_zone_id ({x = 600, y = 0, z = 1200})"));
    // The height may be left out of a script position.
    EXPECT_EQ(2, runNumber("sl_get_zone_id ({x = 1800, z = 500})"));
    EXPECT_EQ(0, runNumber("sl_get_zone_id ({x = 3000, z = 1800})"));
    EXPECT_EQ(-1, runNumber("sl_get_zone_id ({x = 5000, z = 1800})"));
    EXPECT_EQ(-1, map->getCaptureZoneId());
    context().doString("sl_set_capture_zone_id ({x = 1800, y = 0, z = 500})");
    EXPECT_EQ(2, map->getCaptureZoneId());
    // A negative height serves as the sign for no zone: the same x and z chose zone 2 just before,
    // and now the capture zone is cleared to -1.
    context().doString("sl_set_capture_zone_id ({x = 1800, y = -1, z = 500})");
    EXPECT_EQ(-1, map->getCaptureZoneId());
    EXPECT_EQ(-1, runNumber("sl_get_selected_base_id ()"));
    map->setSelectedBaseId(4);
    EXPECT_EQ(4, runNumber("sl_get_selected_base_id ()"));
}

TEST_F(SLStrategMapTest, routesOverTheSampleSeaGoAroundTheIslandOverWaterGoalFirst)
{
    files.copySampleMaps();
    const std::unique_ptr<SLStrategMap> map = makeMap();
    SLPassMapPathCost ships(&map->getPassGrid());
    const std::pair<Ogre::Vector2, Ogre::Vector2> routes[] = {
        {{1700, 850}, {2700, 850}},   // across the island
        {{300, 300}, {3800, 2000}},
    };
    for (const auto& [from, to] : routes)
    {
        SCOPED_TRACE(Ogre::StringConverter::toString(from) + " to " + Ogre::StringConverter::toString(to));
        std::vector<SLGridCell> cells;
        ASSERT_TRUE(map->findPath(from, to, cells, ships));
        // Paths run backwards, with the goal's cell in front and the start's at the back, so
        // whoever follows one has to take it from the end.
        ASSERT_GE(cells.size(), 2u);
        EXPECT_EQ(map->mapToGridCell(to), cells.front());
        EXPECT_EQ(map->mapToGridCell(from), cells.back());
        for (const SLGridCell& cell : cells)
        {
            // Begins above the limit of 30 checked below, so a value that was never written cannot
            // pass for water.
            std::uint8_t passClass = 255;
            ASSERT_TRUE(map->getPassGrid().getCell(cell.x, cell.y, passClass));
            EXPECT_LE(passClass, 30);
        }
    }
    std::vector<SLGridCell> cells;
    ASSERT_TRUE(map->findPath({1700, 850}, {2700, 850}, cells, ships));
    EXPECT_GE(cells.size(), 3u);   // the island stands in the straight line
    // A goal on land has no route at all; the search does not settle for the nearest water.
    EXPECT_FALSE(map->findPath({1700, 850}, {2100, 850}, cells, ships));   // onto the island
}

TEST_F(SLStrategMapTest, centringOnAMapPointAsksTheModuleForTheGroundPoint)
{
    const std::unique_ptr<SLStrategMap> map = makeMap();
    map->centerCameraOnMapPoint(Ogre::Vector2(300, 700));
    // The map's y becomes the ground's z; the height axis is not involved.
    EXPECT_EQ(300, host.centredX);
    EXPECT_EQ(700, host.centredZ);
    // A map point gets the fixed height 5, and the way back drops the height, so a position that
    // goes through both loses its own.
    EXPECT_EQ(Ogre::Vector3(1, 5, 2), SLStrategMap::mapPointToVector3(Ogre::Vector2(1, 2)));
    EXPECT_EQ(Ogre::Vector2(1, 3), SLStrategMap::vector3ToMapPoint(Ogre::Vector3(1, 2, 3)));
    EXPECT_FLOAT_EQ(5, SLStrategMap::distance2D(Ogre::Vector2(0, 0), Ogre::Vector2(3, 4)));
}

TEST_F(SLStrategMapTest, theMapsEndTakesItsFunctionsAndPointersAway)
{
    // Destroys the map at once; the fixture's script context outlives it, which is what allows the
    // check that the functions are gone.
    makeMap().reset();
    EXPECT_EQ(nullptr, theSLStrategMap);
    EXPECT_EQ(nullptr, SLOptionSource::get());
    EXPECT_TRUE(context().getGlobal("sl_get_map_mode").isNil());
}

TEST(SLStrategMap, scriptsReadTheBaseOfTheZoneAtAPosition)
{
    ZoneTestWorld world;
    // The order matters: measures and grid files must be in place before the map is built, and the
    // zones are made and the AI initialised after it.
    world.host.setMapMeasures();
    MapFilesFolder folder;
    folder.copySampleMaps();
    SLStrategMap map(nullptr, nullptr);
    world.makeAll();
    world.ai->init();
    struct Case
    {
        const char* position;
        std::int32_t base;
    };
    // Expected bases are read from the zones, as their ids are given out at run time. A zone
    // without a base and a point off the board both give -1.
    const Case cases[] = {{"{x = 3000, z = 1800}", world.zones->getZone(0)->getBaseId()},
                          {"{x = 600, z = 1200}", world.zones->getZone(1)->getBaseId()},
                          {"{x = 1800, z = 500}", -1},
                          {"{x = 5000, z = 1800}", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        // doString returns 0 on success; a script error would otherwise leave the base of the
        // previous case in the global.
        ASSERT_EQ(0, world.context().doString(std::string("base = sl_get_base_id (") + c.position + ")"));
        EXPECT_EQ(double(c.base), world.context().getGlobal("base").getNumber());
    }
    // Keeps the first case meaningful: were zone 0 without a base, it would merely compare -1 with
    // -1.
    EXPECT_NE(-1, world.zones->getZone(0)->getBaseId());
}
