// What the battle's render-queue hook lets the engine draw, group by group,
// in the main view and in the water's reflection, and what it draws itself.

#include "StagedGame.h"
#include "TLEnvironmentTestSupport.h"
#include "TLSceneChecks.h"

#include "TLCockpitRenderPass.h"
#include "TLUIMinimap.h"
#include "TLUnitGunFlash.h"

#include <OgreCamera.h>
#include <OgreRenderQueueListener.h>
#include <OgreRenderTarget.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace
{
constexpr int LAST_GROUP = 105;

class TacticLevelRenderHookTest : public TacticLevelEnvironmentTest
{
protected:
    void SetUp() override
    {
        TacticLevelEnvironmentTest::SetUp();
        if (IsSkipped())
            return;
        if (module().getCamera() == nullptr)
            module().createCameras();
    }
    // Every group id offered once, the engine's skip flag clear; the ids the
    // hook held back.
    std::set<int> skippedGroups()
    {
        std::set<int> skipped;
        for (int id = 0; id <= LAST_GROUP; ++id)
        {
            bool skip = false;
            module().renderQueueStarted(static_cast<Ogre::uint8>(id), "", skip);
            if (skip)
                skipped.insert(id);
        }
        return skipped;
    }
    std::set<int> allGroupsBut(std::set<int> kept)
    {
        std::set<int> all;
        for (int id = 0; id <= LAST_GROUP; ++id)
            if (kept.count(id) == 0)
                all.insert(id);
        return all;
    }
    // The cockpit pass holds something it drops when it runs without a unit.
    void fillCockpitPass()
    {
        TLCockpitRenderPass& pass = *module().getCockpitRenderPass();
        pass.mEntities.assign(1, nullptr);
    }
    bool cockpitPassRan() { return module().getCockpitRenderPass()->mEntities.empty(); }
    Ogre::RenderTargetEvent reflectionEvent() { return Ogre::RenderTargetEvent(); }
};

TEST_F(TacticLevelRenderHookTest, theMainViewLosesOnlyTheGroupsOtherPassesDraw)
{
    const struct
    {
        const char* what;
        const char* sections;
        bool queries;
        std::set<int> skipped;
    } cases[] = {
        {"without flares", "", false, {61, 80, 81, 82, 91, 95, 96, 98, 99}},
        {"flares without queries", ONE_FLARE, false, {61, 80, 81, 82, 91, 95, 96, 98}},
        // Nothing has seen the sun yet: the second probe and the flares wait.
        {"flares with queries", ONE_FLARE, true, {61, 80, 81, 82, 91, 96, 98, 99}},
    };
    for (const auto& c : cases)
    {
        setOption("OcclusionTest", c.queries);
        build(c.sections);
        module().updateOcclusionQueries();
        if (c.queries && !module().hasOcclusionQueries())
            GTEST_SKIP() << "the render system makes no occlusion query";
        EXPECT_EQ(c.queries, module().hasOcclusionQueries()) << c.what;
        fillCockpitPass();
        EXPECT_EQ(c.skipped, skippedGroups()) << c.what;
        EXPECT_TRUE(cockpitPassRan()) << c.what;
        bool repeat = false;
        module().renderQueueEnded(95, "", repeat);
        EXPECT_FALSE(module().isSunVisible()) << c.what;
    }
}

// The depth a point is given must not change between the groups, or what
// lies on what an earlier group drew would sink below it.
TEST_F(TacticLevelRenderHookTest, theFarClipStaysOneForEveryGroup)
{
    Ogre::Camera& camera = *module().getCamera();
    for (int id : {49, 50, 51})
    {
        bool skip = false;
        camera.setFarClipDistance(1.0f);
        module().renderQueueStarted(static_cast<Ogre::uint8>(id), "", skip);
        EXPECT_FLOAT_EQ(15000.0f, camera.getFarClipDistance()) << id;
    }
    bool repeat = false;
    module().renderQueueEnded(50, "", repeat);
    EXPECT_FLOAT_EQ(15000.0f, camera.getFarClipDistance());
}

// The reflecting disc shades its far sea itself: the horizon's band stays
// out of its reflection as everything else does while the landscape is not
// mirrored.
TEST_F(TacticLevelRenderHookTest, theReflectionLetsNothingThroughWithoutTheLandscapeAndKeepsTheCockpitOut)
{
    build("");
    ASSERT_FALSE(module().isLandscapeReflected());
    ASSERT_FALSE(module().isAdvancedWaterActive());
    fillCockpitPass();
    module().preRenderTargetUpdate(reflectionEvent());
    ASSERT_TRUE(module().isInReflectionPass());
    EXPECT_EQ(allGroupsBut({}), skippedGroups());
    EXPECT_FALSE(cockpitPassRan());
    module().postRenderTargetUpdate(reflectionEvent());
    EXPECT_FALSE(module().isInReflectionPass());
    module().getCockpitRenderPass()->mEntities.clear();
}

TEST_F(TacticLevelRenderHookTest, withoutACameraTheHookLeavesEveryGroupAlone)
{
    TacticLevelModule& level = env.make();
    ASSERT_EQ(nullptr, level.getCamera());
    for (int id = 0; id <= LAST_GROUP; ++id)
    {
        bool skip = id % 2 == 0;
        level.renderQueueStarted(static_cast<Ogre::uint8>(id), "", skip);
        EXPECT_EQ(id % 2 == 0, skip) << id;
    }
}

// High over the open sea.
const Ogre::Vector3 PICTURE_EYE(3000.0f, 3000.0f, 5000.0f);

// The staged sample battle, its camera at PICTURE_EYE looking north.
class TacticLevelRenderHookPicture : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        game.activate();
        mActive = true;
        ASSERT_TRUE(game.frame());
        look(camera(), PICTURE_EYE, PICTURE_EYE + Ogre::Vector3(0.0f, 0.0f, 1000.0f));
    }
    void TearDown() override
    {
        if (mActive)
            game.deactivate();
    }
    Ogre::SceneManager& scene() { return *game.level->getSceneManager(); }
    Ogre::Camera& camera() { return *game.level->getCamera(); }

    StagedGame game;

private:
    bool mActive = false;
};

// The main group ends nearer than the rest of the world: of two walls in it,
// straight ahead over the open sea, the one short of that distance shows and
// the one beyond it is cut, though both lie well inside the far clip.
TEST_F(TacticLevelRenderHookPicture, theMainGroupIsCutNearerThanTheFarClip)
{
    Ogre::SceneManager& scene = this->scene();
    Ogre::Camera& camera = this->camera();
    const struct
    {
        const char* name;
        float distance;
        bool shown;
    } walls[] = {{"TestNearWall", 7000.0f, true}, {"TestFarWall", 8000.0f, false}};
    for (const auto& wall : walls)
    {
        Ogre::SceneNode* node = raiseWallAhead(scene, camera, wall.name, wall.distance, 400.0f, Ogre::ColourValue::Red);
        ASSERT_TRUE(game.frame());
        // Above the middle, clear of the mouse cursor.
        const Ogre::Vector3 probe = node->getPosition() + camera.getDerivedUp() * 200.0f;
        EXPECT_EQ(wall.shown, bool(shows(Frame(game.window()).at(camera, probe), Ogre::ColourValue::Red)))
            << wall.name;
        scene.destroyManualObject(wall.name);
        scene.destroySceneNode(node);
    }
}

// Which groups reach the engine in each render, heard after every other
// listener has had its say.
class PassedGroups : public Ogre::RenderQueueListener
{
public:
    void renderQueueStarted(Ogre::uint8 group, const Ogre::String&, bool& skip) override
    {
        if (!skip)
            passed[phase].insert(int(group));
    }
    std::string phase;
    std::map<std::string, std::set<int>> passed;
};

// The minimap draws the battle's scene into its own two targets; the battle's
// hook keeps out of those renders entirely, the far clip of the battle's
// camera included, so the map gets its ground and outlines and the frustum
// picture its markers and footprint.
TEST_F(TacticLevelRenderHookPicture, theMinimapsOwnRendersPassTheHookUntouched)
{
    TLUIMinimap* minimap = game.level->getMinimap();
    ASSERT_NE(nullptr, minimap);
    ASSERT_NE(nullptr, minimap->getFrustumTarget());
    Ogre::SceneManager& scene = this->scene();
    Ogre::Camera& camera = this->camera();
    // Something in each group the minimap's renders draw, on the sea below
    // its camera.
    const Ogre::Vector3 centre = minimap->getCentre();
    Ogre::SceneNode* node = scene.getRootSceneNode()->createChildSceneNode(Ogre::Vector3(centre.x, 0.0f, centre.z));
    for (const int group : {80, 81, 82})
        node->attachObject(makeFlatWall(scene, "TestMinimapGroup" + std::to_string(group), Ogre::uint8(group),
                                        Ogre::Vector2(-200.0f, -200.0f), Ogre::Vector2(200.0f, 200.0f),
                                        Ogre::ColourValue::Red));
    node->pitch(Ogre::Degree(-90.0f));
    PassedGroups recorder;
    scene.addRenderQueueListener(&recorder);
    camera.setFarClipDistance(1234.0f);
    recorder.phase = "map";
    minimap->renderMap();
    recorder.phase = "frustum";
    minimap->getFrustumTarget()->update();
    scene.removeRenderQueueListener(&recorder);
    EXPECT_FLOAT_EQ(1234.0f, camera.getFarClipDistance());
    EXPECT_EQ(1u, recorder.passed["map"].count(80)) << testing::PrintToString(recorder.passed["map"]);
    EXPECT_EQ((std::set<int>{81, 82}), recorder.passed["frustum"]);
    for (const int group : {80, 81, 82})
        scene.destroyManualObject("TestMinimapGroup" + std::to_string(group));
    scene.destroySceneNode(node);
}

bool isTracer(const Ogre::ColourValue& colour) { return colour.r > 0.7f && colour.g > 0.5f; }

// How many points along the tracer's line, on the camera's right of the
// muzzle, show the tracer.
int tracerPoints(const Frame& frame, const Ogre::Camera& camera, const Ogre::Vector3& muzzle)
{
    int seen = 0;
    for (float along = -12.0f; along <= 32.0f; along += 1.0f)
        seen += isTracer(frame.at(camera, muzzle + camera.getDerivedRight() * along)) ? 1 : 0;
    return seen;
}

// A cockpit gun's tracer flying behind a wall of the world is drawn over the
// wall: the tracers' group is drawn without depth test.  The engine drawing
// the group itself would leave it hidden.
TEST_F(TacticLevelRenderHookPicture, aCockpitGunsTracerShowsOverTheWallInFrontOfIt)
{
    Ogre::SceneManager& scene = this->scene();
    Ogre::Camera& camera = this->camera();
    Ogre::SceneNode* wall = raiseWallAhead(scene, camera, "TestTracerWall", 30.0f, 40.0f, Ogre::ColourValue::Blue);
    // The gun fires to the camera's right, across the view, 60 ahead.
    const Ogre::Vector3 muzzle = PICTURE_EYE + camera.getDerivedDirection() * 60.0f;
    {
        TLUnitGunFlash gun(scene.getRootSceneNode(), muzzle, camera.getDerivedOrientation(), 1.0f, true);
        gun.flash(true);
        ASSERT_EQ(1u, gun.getTracerCount());
        ASSERT_TRUE(game.frame());
        const Frame over(game.window());
        const char* folder = std::getenv("QM_PICTURE_DIR");
        game.window().writeContentsToFile(folder != nullptr ? std::string(folder) + "/tracer_over_wall.png"
                                                            : game.installation.path("tracer_over_wall.png").string());
        EXPECT_GE(tracerPoints(over, camera, muzzle), 3);
        EXPECT_TRUE(shows(over.at(camera, muzzle - camera.getDerivedRight() * 25.0f), Ogre::ColourValue::Blue));

        scene.removeRenderQueueListener(game.level);
        ASSERT_TRUE(game.frame());
        EXPECT_EQ(0, tracerPoints(Frame(game.window()), camera, muzzle)) << "the engine alone hides it";
        scene.addRenderQueueListener(game.level);
    }
    scene.destroyManualObject("TestTracerWall");
    scene.destroySceneNode(wall);
}
}
