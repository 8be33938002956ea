// What the battle's render-queue hook lets the engine draw, group by group,
// in the main view and in the water's reflection, and what it draws itself.

#include "StagedGame.h"
#include "TLEnvironmentTestSupport.h"
#include "TLSceneChecks.h"

#include "TLCockpitRenderPass.h"

#include <OgreCamera.h>
#include <OgreRenderTarget.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
const char* const FLARES = "<object name=\"LensFlares\"><string name=\"Sun\" value=\"Test/Sun\" />"
                           "<float name=\"k1\" value=\"100\" /><float name=\"k2\" value=\"0.5\" />"
                           "<object name=\"Flares\"><object name=\"F1\"><float name=\"Size\" value=\"1\" />"
                           "<string name=\"Material\" value=\"Test/FlareA\" /></object></object></object>";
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
        {"flares without queries", FLARES, false, {61, 80, 81, 82, 91, 95, 96, 98}},
        // Nothing has seen the sun yet: the second probe and the flares wait.
        {"flares with queries", FLARES, true, {61, 80, 81, 82, 91, 96, 98, 99}},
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

TEST_F(TacticLevelRenderHookTest, theReflectionLetsNothingThroughWithoutTheLandscapeAndKeepsTheCockpitOut)
{
    build("");
    ASSERT_FALSE(module().isLandscapeReflected());
    fillCockpitPass();
    module().preRenderTargetUpdate(reflectionEvent());
    ASSERT_TRUE(module().isInReflectionPass());
    EXPECT_EQ(allGroupsBut({25}), skippedGroups());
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

// The main group ends nearer than the rest of the world: of two walls in it,
// straight ahead over the open sea, the one short of that distance shows and
// the one beyond it is cut, though both lie well inside the far clip.
TEST(TacticLevelRenderHookPicture, theMainGroupIsCutNearerThanTheFarClip)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.activate();
    ASSERT_TRUE(game.frame());
    Ogre::SceneManager& scene = *game.level->getSceneManager();
    Ogre::Camera& camera = *game.level->getCamera();
    const Ogre::Vector3 eye(3000.0f, 3000.0f, 5000.0f);
    look(camera, eye, eye + Ogre::Vector3(0.0f, 0.0f, 1000.0f));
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
    game.deactivate();
}
}
