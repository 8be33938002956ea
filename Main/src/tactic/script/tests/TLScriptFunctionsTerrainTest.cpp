// The terrain functions and the terrain object, driven from Lua as map and
// mission scripts drive them, over the generated sample island.

#include "TLScriptFunctions.h"

#include "TLScriptTestSupport.h"
#include "TLTerrainManager.h"
#include "TLUnitHost.h"
#include "TerrainTestEngine.h"

#include "OgreExt/CursorOverlay.h"

#include <OgreCamera.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlaySystem.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <memory>

namespace
{
// The sample island as the sample map lays it out: 8000 units square, 400
// units for sample value 255, the sea 20 units above the lowest sample.
const Ogre::Vector3 ISLE_POSITION(-4000.0f, -20.0f, -4000.0f);
const float ISLE_SIZE = 8000.0f;
const float ISLE_HEIGHT = 400.0f;
// The flag is_size = true makes the second table the size of the whole island: 8000 units over 256
// samples come to 31.25 units a sample. Without the flag the same numbers would be taken as the
// scale of one sample.
const char* const CREATE_ISLE =
    "tl_create_terrain_from_heightmap ('isle', 'sample_isle.png', 'Test/Terrain', 64,"
    " {x = -4000, y = -20, z = -4000}, {x = 8000, y = 400, z = 8000, is_size = true})";

// The battle as the cursor's point sees it: only its camera.
class CursorCameraHost : public TLUnitHost
{
public:
    AttributeRef getConfigValue(const std::string&) const override { return AttributeRef(); }
    ObjectAttributeRef getGameParams() const override { return ObjectAttributeRef(); }
    bool isMainMenuActive() const override { return false; }
    bool isEditorMode() const override { return false; }
    double getDistanceScale() const override { return 1.0; }
    // The one answer that differs from a neutral value. The ray under the cursor starts from this
    // camera, so the test decides through it where the player looks from.
    Ogre::Camera* getMainCamera() const override { return camera; }
    // Null until the test sets it. The host does not own the camera; the scene that created it
    // does.
    Ogre::Camera* camera = nullptr;
};

// The host installed for one test, the one before back afterwards.
class InstalledCursorHost
{
public:
    // The earlier host is read in the initialiser list, before install() replaces it. In the other
    // order the destructor would put this same host back. The host is passed by address and must
    // outlive this guard.
    explicit InstalledCursorHost(TLUnitHost& host) : mPrevious(TLUnitHost::get()) { TLUnitHost::install(&host); }
    ~InstalledCursorHost() { TLUnitHost::install(mPrevious); }
    // A copy would put the earlier host back when it goes, while the original still expects its
    // own host to be installed.
    InstalledCursorHost(const InstalledCursorHost&) = delete;
    InstalledCursorHost& operator=(const InstalledCursorHost&) = delete;

private:
    TLUnitHost* mPrevious;
};

// Each test gets its own engine, Lua level, terrain manager and facade. Script code goes in
// through run(), and number(), text() and isTrue() store an expression in the Lua global `result`
// and read it back, so the checks see the value a script would get. The made pieces are looked at
// from the C++ side with terrain->findPiece().
class TLScriptFunctionsTerrainTest : public testing::Test
{
protected:
    TLScriptFunctionsTerrainTest()
    {
        // The manager has to exist before a script makes terrain: with none, creation makes
        // nothing and heights read -1000. The facade gets no host here, which these terrain
        // functions do without.
        terrain = std::make_unique<TLTerrainManager>(engine.scene->getRootSceneNode()->createChildSceneNode(), nullptr);
        facade = std::make_unique<TLScriptFunctions>(nullptr);
    }

    // Returns the Lua status: 0 when the code ran to its end, LUA_ERRRUN when a call raised an
    // error. level.alerts() then has the text of the error.
    int run(const std::string& code) { return level.context->doString(code); }
    // If the expression raises, its assignment does not happen and an older `result` is read back,
    // so look at the first failure and not at the number. ASSERT cannot stand here, since it
    // returns without a value.
    double number(const std::string& expression)
    {
        EXPECT_EQ(0, run("result = " + expression)) << level.alerts();
        return level.number("result");
    }
    std::string text(const std::string& expression)
    {
        EXPECT_EQ(0, run("result = " + expression)) << level.alerts();
        return globalText(*level.context, "result");
    }
    bool isTrue(const std::string& expression)
    {
        EXPECT_EQ(0, run("result = " + expression)) << level.alerts();
        return level.context->getGlobal("result").getBoolean();
    }
    // World x or z of the middle of sample column or row i.
    static float world(float origin, int i) { return origin + (float(i) + 0.5f) * ISLE_SIZE / 256.0f; }

    // Built in this order and destroyed in reverse: the facade and the manager go first, while the
    // Lua context and the scene they were made with still exist. Keep the two pointers last when
    // adding members.
    EveryRepeatWritten repeats;
    TerrainTestEngine engine;
    ScriptLevelEnvironment level;
    // Held by pointer so that a test can reset it and go on without a battle.
    std::unique_ptr<TLTerrainManager> terrain;
    std::unique_ptr<TLScriptFunctions> facade;
};
}

TEST_F(TLScriptFunctionsTerrainTest, sizeFlagBuildsTheSampleIslandAtItsSize)
{
    ASSERT_EQ(0, run(CREATE_ISLE)) << level.alerts();
    TLTerrainPiece* isle = terrain->findPiece("isle");
    ASSERT_NE(nullptr, isle);
    EXPECT_EQ(ISLE_POSITION, isle->getSceneNode()->getPosition());
    const Ogre::Vector3 scale = isle->getSceneNode()->getScale();
    // 8000 / 256 = 31.25 units a sample across, and 400 / 255, about 1.569 units, for one step of
    // sample value. The width divides by the count of samples, the height by the largest value.
    EXPECT_FLOAT_EQ(ISLE_SIZE / 256.0f, scale.x);
    EXPECT_FLOAT_EQ(ISLE_HEIGHT / 255.0f, scale.y);
    EXPECT_FLOAT_EQ(ISLE_SIZE / 256.0f, scale.z);
    // Sample value 100 is the plateau west of the ridge (column 102, row 128).
    const float plateau = ISLE_POSITION.y + 100.0f * ISLE_HEIGHT / 255.0f;
    // Column 102 lies at -4000 + 102.5 * 31.25 = -796.875 and row 128 at 15.625. The half sample
    // puts the point in the middle of its sample, where the height is -20 + 100 * 400 / 255, about
    // 136.86.
    const float x = world(ISLE_POSITION.x, 102);
    const float z = world(ISLE_POSITION.z, 128);
    EXPECT_NEAR(plateau, number("tl_get_height_at (" + std::to_string(x) + ", " + std::to_string(z) + ")"), 1e-3);
    // The sea floor lies 20 units under the sea.
    const float corner = world(ISLE_POSITION.x, 3);
    // Column and row 3 give -4000 + 3.5 * 31.25 = -3890.625 on both axes. A height of exactly the
    // piece's own y means that the sample there is 0.
    EXPECT_NEAR(-20.0, number("tl_get_height_at (" + std::to_string(corner) + ", " + std::to_string(corner) + ")"),
                1e-3);
    // The island reaches from -4000 to 4000, so both points lie 100 units outside it, one past
    // each axis. -1000 is the answer for no ground and is well below the island's lowest height of
    // -20.
    EXPECT_EQ(-1000.0, number("tl_get_height_at (4100, 0)"));
    EXPECT_EQ(-1000.0, number("tl_get_height_at (0, -4100)"));
}

TEST_F(TLScriptFunctionsTerrainTest, withoutTheSizeFlagTheScaleIsPerSampleAndMissingFieldsAreDefaults)
{
    // Fields left out of the position become 0 and those left out of the scale become 1; a scale
    // of 0 would flatten the piece. Here x = 2 means two units a sample and not a terrain two
    // units wide.
    ASSERT_EQ(0, run("tl_create_terrain_from_heightmap ('isle', 'sample_isle.png', 'Test/Terrain', 64, {y = -5},"
                     " {x = 2, z = 3})"))
        << level.alerts();
    TLTerrainPiece* isle = terrain->findPiece("isle");
    ASSERT_NE(nullptr, isle);
    EXPECT_EQ(Ogre::Vector3(0.0f, -5.0f, 0.0f), isle->getSceneNode()->getPosition());
    EXPECT_EQ(Ogre::Vector3(2.0f, 1.0f, 3.0f), isle->getSceneNode()->getScale());
}

TEST_F(TLScriptFunctionsTerrainTest, engineFailuresAreLoggedAndTheScriptGoesOnWithoutATerrain)
{
    struct Case { const char* what; const char* image; const char* material; };
    const Case cases[] = {
        {"missing image", "no_such_map.png", "Test/Terrain"},
        {"missing material", "sample_isle.png", "No/Such/Material"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The log and `after` are cleared for each case. Otherwise the error line and the
        // 'reached' of the first case would satisfy the checks of the second.
        level.env.log.lines.clear();
        // Creation and the assignment to `after` are one piece of code, so `after` is set only if
        // the failed creation returned to the script without raising an error.
        const std::string code = std::string("tl_create_terrain_from_heightmap ('broken', '") + c.image + "', '" +
                                 c.material + "', 64, {}, {x = 8000, y = 400, z = 8000, is_size = true})"
                                              " after = 'reached'";
        run("after = nil");
        EXPECT_EQ(0, run(code)) << level.alerts();
        EXPECT_EQ("reached", globalText(*level.context, "after"));
        EXPECT_EQ(nullptr, terrain->findPiece("broken"));
        EXPECT_TRUE(level.env.log.contains("ERROR: In function TLScriptFunctions::createTerrainFromHeightmap: "));
        EXPECT_TRUE(isTrue("tl_get_terrain ('broken') == nil"));
    }
}

TEST_F(TLScriptFunctionsTerrainTest, terrainListIsInNameOrderAndByKey)
{
    // Made in the order b, a, so finding a at list[1] shows that the list is sorted by name and
    // does not follow the order of creation.
    ASSERT_EQ(0, run("tl_create_terrain_from_heightmap ('b', 'sample_isle.png', 'Test/Terrain', 64, {}, {})"
                     "tl_create_terrain_from_heightmap ('a', 'sample_isle512.png', 'Test/Terrain', 64, {x = 300}, {})"
                     "list = tl_get_terrains ()"))
        << level.alerts();
    struct Case { const char* expression; const char* name; };
    const Case cases[] = {
        {"list[1]:get_name ()", "a"},
        {"list[2]:get_name ()", "b"},
        {"list.by_key.a:get_name ()", "a"},
        {"list.by_key.b:get_name ()", "b"},
        {"tl_get_terrain ('b'):get_name ()", "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, text(c.expression)) << c.expression;
    EXPECT_TRUE(isTrue("list[3] == nil and tl_get_terrain ('c') == nil"));
}

TEST_F(TLScriptFunctionsTerrainTest, terrainListOfAnEmptyBattleIsEmpty)
{
    // next() raises an error on nil, so this also requires by_key to be there as a table when the
    // battle has no terrain.
    EXPECT_TRUE(isTrue("next (tl_get_terrains ().by_key) == nil and tl_get_terrains ()[1] == nil"));
}

TEST_F(TLScriptFunctionsTerrainTest, rayQueryGivesThePointOnlyOnAHit)
{
    ASSERT_EQ(0, run(CREATE_ISLE)) << level.alerts();
    const float x = world(ISLE_POSITION.x, 102);
    const float z = world(ISLE_POSITION.z, 128);
    // Direction fields left out count as 0, so {y = -1} points straight down and the hit has to
    // keep the x and z of the start.
    const std::string down = "{x = " + std::to_string(x) + ", y = 5000, z = " + std::to_string(z) + "}, {y = -1}";
    ASSERT_EQ(0, run("hit = tl_terrain_ray_query (" + down + ")")) << level.alerts();
    EXPECT_TRUE(isTrue("hit.intersects"));
    // On the ray, on the drawn surface: its triangles only approach the samples.
    EXPECT_NEAR(x, number("hit.point.x"), 1e-2);
    EXPECT_NEAR(ISLE_POSITION.y + 100.0f * ISLE_HEIGHT / 255.0f, number("hit.point.y"), 3.0);
    EXPECT_NEAR(z, number("hit.point.z"), 1e-2);

    struct Case { const char* what; const char* arguments; };
    // The first ray starts above the map and leads away from it. The second leads down, but at x =
    // 9000, which is 5000 units past the island's edge.
    const Case misses[] = {
        {"upwards", "{x = 0, y = 5000, z = 0}, {y = 1}"},
        {"beside the map", "{x = 9000, y = 5000, z = 0}, {y = -1}, true"},
    };
    for (const Case& c : misses)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, run(std::string("miss = tl_terrain_ray_query (") + c.arguments + ")")) << level.alerts();
        // Comparing with false rules out a missing field. The point has to be absent, because a
        // point of zeros would look like a real place to a script.
        EXPECT_TRUE(isTrue("miss.intersects == false and miss.point == nil"));
    }
}

TEST_F(TLScriptFunctionsTerrainTest, terrainObjectReadsAndMovesItsPiece)
{
    ASSERT_EQ(0, run(CREATE_ISLE)) << level.alerts();
    ASSERT_EQ(0, run("isle = tl_get_terrain ('isle')")) << level.alerts();
    EXPECT_EQ("isle", text("isle:get_name ()"));
    EXPECT_TRUE(isTrue("isle:get_position ().x == -4000 and isle:get_position ().y == -20"
                       " and isle:get_position ().z == -4000"));
    TLTerrainPiece* piece = terrain->findPiece("isle");
    // The table replaces the whole position: y is left out and becomes 0, the old -20 is not kept.
    ASSERT_EQ(0, run("isle:set_position ({x = 10, z = 30})")) << level.alerts();
    EXPECT_EQ(Ogre::Vector3(10.0f, 0.0f, 30.0f), piece->getSceneNode()->getPosition());
    ASSERT_EQ(0, run("isle:set_position ({x = 10, y = 20, z = 30})")) << level.alerts();
    // Without its table the call is refused: the piece stays, not at the origin.
    EXPECT_EQ(LUA_ERRRUN, run("isle:set_position ()"));
    EXPECT_NE(std::string::npos, level.alerts().find("set_position: argument 1 missing (table expected)"))
        << level.alerts();
    EXPECT_EQ(Ogre::Vector3(10.0f, 20.0f, 30.0f), piece->getSceneNode()->getPosition());
}

TEST_F(TLScriptFunctionsTerrainTest, tablesWithoutALivePieceGiveAScriptErrorFromTheReaders)
{
    ASSERT_EQ(0, run(CREATE_ISLE)) << level.alerts();
    // A plain table that borrows the three methods. Called with a colon it passes itself as the
    // object, and no piece stands behind it.
    ASSERT_EQ(0, run("isle = tl_get_terrain ('isle')"
                     "fake = {get_name = isle.get_name, get_position = isle.get_position,"
                     " set_position = isle.set_position}"))
        << level.alerts();
    struct Case { const char* call; };
    const Case readers[] = {{"fake:get_name ()"}, {"fake:get_position ()"}};
    for (const Case& c : readers)
    {
        SCOPED_TRACE(c.call);
        EXPECT_NE(0, run(std::string("result = ") + c.call));
        EXPECT_NE(std::string::npos, level.alerts().find("no terrain piece")) << level.alerts();
    }
    // The setter differs from the readers: with no piece to move it does nothing and raises no
    // error, while a reader would have no value to return.
    EXPECT_EQ(0, run("fake:set_position ({x = 1})")) << level.alerts();

    // A piece that went with its battle: the object stays, its reads fail.
    terrain.reset();
    // `isle` was made while its piece was alive, so its methods have to notice that the piece is
    // gone.
    EXPECT_NE(0, run("result = isle:get_name ()"));
    EXPECT_EQ(0, run("isle:set_position ({x = 1})")) << level.alerts();
}

TEST_F(TLScriptFunctionsTerrainTest, withoutABattleNothingIsMadeAndQueriesFindNoGround)
{
    // Without a manager the creation still returns normally to the script and leaves a line in the
    // log. The queries answer as they do where there is no ground.
    terrain.reset();
    EXPECT_EQ(0, run(CREATE_ISLE)) << level.alerts();
    EXPECT_TRUE(level.env.log.contains("TLScriptFunctions::createTerrainFromHeightmap"));
    EXPECT_EQ(-1000.0, number("tl_get_height_at (0, 0)"));
    EXPECT_TRUE(isTrue("tl_get_terrain ('isle') == nil and tl_get_terrains ()[1] == nil"));
    EXPECT_TRUE(isTrue("tl_terrain_ray_query ({y = 100}, {y = -1}).intersects == false"));
}

TEST_F(TLScriptFunctionsTerrainTest, scalesAndPlacesOfNoFiniteNumberBuildNoTerrainAndAreLogged)
{
    struct Case
    {
        const char* position;
        const char* scale;
    };
    // In Lua 0/0 is not a number and 1/0 is infinite. -1e39 is finite as a Lua number but beyond
    // the float range of about 3.4e38, so it counts as not finite as well. One bad component in
    // either table is enough, with or without is_size.
    const Case cases[] = {
        {"{}", "{x = 0/0, y = 400, z = 8000, is_size = true}"},
        {"{}", "{x = 8000, y = 0/0, z = 8000, is_size = true}"},
        {"{}", "{x = 2, y = 1/0, z = 3}"},
        {"{}", "{z = -1e39}"},
        {"{x = 0/0}", "{}"},
        {"{y = 1/0}", "{}"},
        {"{z = -1/0}", "{x = 2}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.position) + " " + c.scale);
        level.env.log.lines.clear();
        ASSERT_EQ(0, run(std::string("tl_create_terrain_from_heightmap ('odd', 'sample_isle.png', 'Test/Terrain', 64, ") +
                         c.position + ", " + c.scale + ")"))
            << level.alerts();
        EXPECT_EQ(nullptr, terrain->findPiece("odd"));
        // These numbers are refused in the manager, whose name is in the message, while a missing
        // image or material is logged under the facade's name. The script runs on in both cases.
        EXPECT_TRUE(level.env.log.contains("ERROR: In function TLTerrainManager::createTerrainFromHeightMap: "));
        EXPECT_EQ(-1000.0, number("tl_get_height_at (0, 0)"));
    }
}

TEST_F(TLScriptFunctionsTerrainTest, oddNamesAndSizesNeitherEscapeTheResourcesNorBreakTheMap)
{
    struct Case
    {
        const char* name;
        std::string image;
        const char* pathMapSize;
        bool made;
    };
    // The sample island reached from the resource folder's parent.
    const std::string outside = "../" + std::filesystem::path(QM_TERRAIN_SAMPLES).filename().string() +
                                "/sample_isle.png";
    // `made` tells whether a piece of that name must exist afterwards. A name may look like a path
    // or contain quotes, but an image path that leads out of the resource folder makes no piece.
    // The odd sizes -1 and 1e300 do not prevent one.
    const Case cases[] = {
        {"outside", outside, "64", false},
        {"../../etc/passwd", "sample_isle.png", "-1", true},
        {"it's \"quoted\"", "sample_isle.png", "1e300", true},
        // A piece without a name could never be found again.
        {"", "sample_isle.png", "0/0", false},
        {"up", "../../../../../../../../etc/passwd", "64", false},
        {"abs", "/etc/passwd", "64", false},
        {"flat", engine.writeScratch("flat100.pgm", TerrainTestEngine::flatImage(100, 7)), "64", false},
    };
    for (const Case& c : cases)
    {
        // The parentheses are needed: " " + c.image is a std::string to which c.name can be
        // joined, while two C strings cannot be added.
        SCOPED_TRACE(c.name + (" " + c.image));
        // Name and image go in as globals, so the quotes in them cannot end a string in the Lua
        // code. The size is pasted in as code instead, so that Lua works out 0/0 itself.
        level.context->setGlobal("name", level.context->makeString(c.name));
        level.context->setGlobal("image", level.context->makeString(c.image));
        ASSERT_EQ(0, run(std::string("tl_create_terrain_from_heightmap (name, image, 'Test/Terrain', ") +
                         c.pathMapSize + ", {}, {})"))
            << level.alerts();
        EXPECT_EQ(c.made, terrain->findPiece(c.name) != nullptr);
        EXPECT_EQ(c.made, isTrue("tl_get_terrain (name) ~= nil"));
    }
    // An unknown name gives nil, but an argument that is no name at all raises an error.
    for (const char* call : {"tl_get_terrain (nil)", "tl_get_terrain ({})"})
        EXPECT_EQ(LUA_ERRRUN, run(call)) << call;
}

TEST_F(TLScriptFunctionsTerrainTest, heightsAndRaysOfNoFiniteNumberFindNoGroundAndPlacesOfItMoveNothing)
{
    ASSERT_EQ(0, run(CREATE_ISLE)) << level.alerts();
    // 1e39 does not fit a float, while 3e38 does and is merely far off the map. Both have to end
    // in the -1000 for no ground.
    const char* const heights[] = {"0/0, 0", "0, 0/0", "1/0, 0", "0, -1/0", "1e39, 1e39", "3e38, -3e38"};
    for (const char* at : heights)
        EXPECT_EQ(-1000.0, number(std::string("tl_get_height_at (") + at + ")")) << at;
    // Each ray has one component that is not finite, apart from the last, whose empty direction
    // has length 0 and leads nowhere. They count as misses and raise no error.
    const char* const rays[] = {
        "{x = 0/0, y = 1000}, {y = -1}",
        "{y = 1000}, {y = 0/0}",
        "{y = 1000}, {x = 1/0, y = -1}",
        "{y = 1/0}, {y = -1}",
        "{y = 1000}, {}",
    };
    for (const char* ray : rays)
    {
        SCOPED_TRACE(ray);
        ASSERT_EQ(0, run(std::string("hit = tl_terrain_ray_query (") + ray + ", true)")) << level.alerts();
        EXPECT_TRUE(isTrue("hit.intersects == false and hit.point == nil"));
    }
    // A ray of no tables is refused by name.
    for (const char* ray : {"{y = 1000}, nil", "nil, nil", "'up', 'down'"})
        EXPECT_EQ(LUA_ERRRUN, run(std::string("hit = tl_terrain_ray_query (") + ray + ", true)")) << ray;
    // The island stays where it is for a place of no finite number or beyond the battle.
    for (const char* place : {"{x = 0/0}", "{y = 1/0}", "{z = -1e39}", "{x = 3e38}", "{y = -2e6}"})
    {
        SCOPED_TRACE(place);
        level.env.log.lines.clear();
        ASSERT_EQ(0, run(std::string("tl_get_terrain ('isle'):set_position (") + place + ")")) << level.alerts();
        EXPECT_EQ(ISLE_POSITION, terrain->findPiece("isle")->getSceneNode()->getPosition());
        EXPECT_TRUE(level.env.log.contains("ERROR: In function TLTerrainScriptClass::set_position: "));
    }
    // A ray straight down still finds the island.
    EXPECT_TRUE(isTrue("tl_terrain_ray_query ({y = 1000}, {y = -1}, true).intersects"));
}

// The cursor's corner is the mouse; the ray from the camera through it meets
// the terrain (the sea floor too), else the sea, else nothing.
TEST_F(TLScriptFunctionsTerrainTest, pointUnderTheCursorIsOnTheTerrainElseOnTheSeaElseNil)
{
    ASSERT_EQ(0, run(CREATE_ISLE)) << level.alerts();
    // The overlay system is declared before the cursor, so it is there when the cursor is built
    // and still there when the cursor is destroyed.
    Ogre::OverlaySystem overlays;
    OgreExt::CursorOverlay cursor;
    CursorCameraHost host;
    host.camera = engine.scene->createCamera("CursorEye");
    host.camera->setAspectRatio(1.0f);
    host.camera->setFOVy(Ogre::Degree(90));
    host.camera->setNearClipDistance(1.0f);
    // The camera hangs on a node, and each case moves and turns the node and not the camera
    // itself.
    Ogre::SceneNode* eye = engine.scene->getRootSceneNode()->createChildSceneNode();
    eye->attachObject(host.camera);
    // Declared after the host, so the earlier host is back before this one is destroyed.
    const InstalledCursorHost installed(host);
    const float plateauX = world(ISLE_POSITION.x, 102);
    const float plateauZ = world(ISLE_POSITION.z, 128);
    const float plateau = static_cast<float>(number("tl_get_height_at (" + std::to_string(plateauX) + ", "
                                                    + std::to_string(plateauZ) + ")"));
    const float corner = world(ISLE_POSITION.x, 3);
    // An Ogre camera looks along -Z. Turned by -90 degrees about X it looks along -Y, straight
    // down, with +X still to its right; turned by +60 degrees it looks above the horizon.
    const Ogre::Quaternion down(Ogre::Degree(-90), Ogre::Vector3::UNIT_X);
    const Ogre::Quaternion up(Ogre::Degree(60), Ogre::Vector3::UNIT_X);
    // The cursor is given in fractions of the screen, 0.5 being the middle and 1.0 the right edge.
    // x = 6000 is past the island's edge at 4000, so a ray down from there meets the sea at y = 0.
    // At the right edge the ray leans 45 degrees and drifts 1000 units on its way down from 1000,
    // which gives x = 7000.
    const struct
    {
        const char* what;
        Ogre::Vector3 eyeAt;
        Ogre::Quaternion looking;
        float cursorX, cursorY;
        bool found;
        Ogre::Vector3 point;
    } cases[] = {
        {"down on the plateau", {plateauX, 1000, plateauZ}, down, 0.5f, 0.5f, true, {plateauX, plateau, plateauZ}},
        // The island's sea floor lies under the sea: the terrain comes first.
        {"down on the sea floor", {corner, 1000, corner}, down, 0.5f, 0.5f, true, {corner, -20, corner}},
        {"down on the open sea", {6000, 1000, 0}, down, 0.5f, 0.5f, true, {6000, 0, 0}},
        // The right edge of a square 90-degree view: 45 degrees off.
        {"the cursor at the right edge", {6000, 1000, 0}, down, 1.0f, 0.5f, true, {7000, 0, 0}},
        {"up into the sky", {6000, 1000, 0}, up, 0.5f, 0.5f, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        eye->setPosition(c.eyeAt);
        eye->setOrientation(c.looking);
        cursor.getCursorGui()->setPosition(c.cursorX, c.cursorY);
        ASSERT_EQ(0, run("point = tl_get_point_under_cursor ()")) << level.alerts();
        if (!c.found)
        {
            // The loop goes on after this, since reading point.x from nil would raise an error.
            EXPECT_TRUE(isTrue("point == nil"));
            continue;
        }
        // The drawn mesh may stand a little off the sampled height.
        EXPECT_NEAR(c.point.x, number("point.x"), 2.0);
        EXPECT_NEAR(c.point.y, number("point.y"), 2.0);
        EXPECT_NEAR(c.point.z, number("point.z"), 2.0);
    }
}

TEST_F(TLScriptFunctionsTerrainTest, meshTerrainIsBuiltScaledAndABrokenMeshOnlyLosesItsPiece)
{
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_DATA_DIR "/arch0000/terrain", "FileSystem",
                                                                   "General");
    // The last table is the scale: y = 2 doubles the heights, and x and z are left out and stay 1.
    ASSERT_EQ(0, run("tl_create_terrain_from_mesh ('islet', 'sample_islet_surface.mesh.xml',"
                     " 'sample_islet_underwater.mesh.xml', 32, 64, {y = 2})"))
        << level.alerts();
    TLTerrainPiece* islet = terrain->findPiece("islet");
    ASSERT_NE(nullptr, islet);
    // Twice the islet's own height (its top 30 over the sea, its foot 54.853
    // under it); the width of 1200 as the file has it.
    EXPECT_FLOAT_EQ(60.0f, islet->getBoundingBox().getMaximum().y);
    EXPECT_FLOAT_EQ(-109.706f, islet->getBoundingBox().getMinimum().y);
    EXPECT_FLOAT_EQ(1200.0f, islet->getBoundingBox().getSize().x);
    // The heightmap's cell beside the top, smoothed with its neighbours.
    const double top = number("tl_get_height_at (3600, 0)");
    EXPECT_GT(top, 50.0);
    EXPECT_LT(top, 60.0);
    EXPECT_TRUE(isTrue("tl_get_terrain ('islet') ~= nil"));

    struct Case { const char* what; const char* call; };
    // This call leaves out the scale table as well, so the failure has to come back cleanly with
    // and without it.
    const Case cases[] = {
        {"missing mesh", "tl_create_terrain_from_mesh ('broken', 'no_such.mesh.xml', 'no_such.mesh.xml', 32, 64)"},
        {"heightmap too large", "tl_create_terrain_from_mesh ('broken', 'sample_islet_surface.mesh.xml',"
                                " 'sample_islet_underwater.mesh.xml', 32, 1000000, {})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        level.env.log.lines.clear();
        // Reset for each case, so that 'reached' can only come from the call that follows.
        run("after = nil");
        EXPECT_EQ(0, run(std::string(c.call) + " after = 'reached'")) << level.alerts();
        EXPECT_EQ("reached", globalText(*level.context, "after"));
        EXPECT_EQ(nullptr, terrain->findPiece("broken"));
        EXPECT_TRUE(level.env.log.contains("ERROR: In function TLScriptFunctions::createTerrainFromMesh: "));
    }
}
