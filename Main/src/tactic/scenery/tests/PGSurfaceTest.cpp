/*
 * Draws a PGSurface in a real GL window and judges it by the pixels read back. One engine serves
 * the whole suite, while each test has its own log, parameters, camera record and, if it asks for
 * one, scene. A drawing test gets its surface from readySurface, calls makeScene and then
 * drawFrame, which copies the camera, prepares the surface and lets a render queue listener draw
 * it in the middle of Ogre's frame. Other tests leave out one resource, or lose the device, and
 * check what the surface reports. Without a display the tests are skipped.
 */
#include "PGSurface.h"
#include "GlWindowEngine.h"
#include "PGParameters.h"
#include "PGSoftwareNoisemaker.h"
#include "TLSceneChecks.h"
#include "UnitTestScene.h"

#include <OgreCamera.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreRenderQueueListener.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const char* const SURFACE_GROUP = "PGSurfaceTest";
// Kept apart from SURFACE_GROUP so that a test can go without the ramp: this group exists only
// after offerRamp, and TearDown destroys it.
const char* const SURFACE_RAMP_GROUP = "PGSurfaceTestRamp";
const Ogre::uint8 SURFACE_WATER_QUEUE = 20;
// Magenta lies far from the hull's yellow: green and blue both differ by 1.0, so a probe cannot
// take one for the other.
const Ogre::ColourValue SURFACE_BACKGROUND(1.0f, 0.0f, 1.0f);
const Ogre::ColourValue SURFACE_HULL(1.0f, 1.0f, 0.0f);

// Draws the surface where the battle's hook will: when the water's queue
// comes up, skipping what else is queued there (the reflecting disc).
class WaterQueueHook : public Ogre::RenderQueueListener
{
public:
    explicit WaterQueueHook(PGSurface& surface) : mSurface(surface) {}
    void renderQueueStarted(Ogre::uint8 queue, const Ogre::String&, bool& skip) override
    {
        if (queue != SURFACE_WATER_QUEUE)
            return;
        // Counted whatever render returns, so drawFrame's check proves only that the queue came
        // up, not that water was drawn.
        ++draws;
        mSurface.render();
        // Ogre then leaves out the queue's own content, so the disc's triangle never reaches the
        // picture.
        skip = true;
    }
    int draws = 0;

private:
    // Held by reference, so the surface must outlive the hook; drawFrame keeps the hook for a
    // single frame.
    PGSurface& mSurface;
};

// The surface on the GL render system with the sea's effects and the Fresnel
// ramp as the game ships them, over a scene of its own: a camera above the
// sea, a stand-in for the water disc (which makes queue 20 come up) and, for
// the depth seal, a box standing half under the water.
class PGSurfaceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        engine = new GlWindowEngine();
        if (!engine->available())
            return;
        // The ramp is a BMP, which the game reads through this codec.
        engine->root().loadPlugin(QM_OGRE_PLUGIN_FOLDER "/Codec_STBI");
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        // Added once for the suite. TearDown clears the group's resources after each test, but
        // clearing keeps its locations, so the next test can open the files again.
        groups.addResourceLocation(QM_DATA_DIR "/arch0000/tactic", "FileSystem", SURFACE_GROUP);
    }
    static void TearDownTestSuite()
    {
        delete engine;
        engine = nullptr;
    }
    void SetUp() override
    {
        // A skip here leaves out the test body, but gtest still calls TearDown, which therefore
        // has to ask for the engine again.
        if (!engine->available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // This state is static and outlives a test's surface; without the reset the waves would
        // depend on which tests ran before.
        PGSoftwareNoisemaker::resetSmoothedTimeStep();
        parameters.setFloat(PGParameters::P_WATER_ALPHA, 1.0f);
        // The sea of a fair day.
        parameters.setFloat(PGParameters::P_STRENGTH, 1.0f);
    }
    void TearDown() override
    {
        if (!engine->available())
            return;
        // Tests that never call makeScene have nothing to take down here.
        if (scene != nullptr)
        {
            // The viewport points to a camera of this scene, so it has to go before the scene
            // does.
            engine->window->removeAllViewports();
            engine->root().destroySceneManager(scene);
        }
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        // Removes the materials a test made. The next test can then create the same names again,
        // and the test without effects really finds none, in whatever order they run.
        groups.clearResourceGroup(SURFACE_GROUP);
        if (groups.resourceGroupExists(SURFACE_RAMP_GROUP))
            groups.destroyResourceGroup(SURFACE_RAMP_GROUP);
    }

    static void loadWaterEffects()
    {
        // Opened and parsed by hand, because nothing here initialises SURFACE_GROUP, the step in
        // which Ogre would parse its scripts.
        Ogre::DataStreamPtr script = Ogre::ResourceGroupManager::getSingleton().openResource("water.material", SURFACE_GROUP);
        Ogre::MaterialManager::getSingleton().parseScript(script, SURFACE_GROUP);
    }
    static void offerRamp()
    {
        // The last argument makes the search recursive, so files in subfolders are found too.
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_TERRAIN_SAMPLES, "FileSystem", SURFACE_RAMP_GROUP, true);
        Ogre::ResourceGroupManager::getSingleton().initialiseResourceGroup(SURFACE_RAMP_GROUP);
    }

    // A surface with its ramp and effects, ready to draw (null, and the
    // test failed, when it is not).
    std::unique_ptr<PGSurface> readySurface()
    {
        // Ramp and effects have to be there before the surface is made: the first two tests find
        // its complaint in the log straight after construction.
        offerRamp();
        loadWaterEffects();
        std::unique_ptr<PGSurface> surface = makeSurface();
        if (surface->isReady())
            return surface;
        // The log lines go into the failure text, since they name what the surface missed. Callers
        // stop on the null with ASSERT_TRUE.
        ADD_FAILURE() << "the surface is not ready: " << testing::PrintToString(log.lines);
        return nullptr;
    }

    std::unique_ptr<PGSurface> makeSurface()
    {
        // The sea is the plane through the origin with its normal up, so heights in the tests
        // count from 0. The grid has 64 by 32 cells, which makes 65 by 33 vertices. Camera record
        // and parameters are fixture members and so outlive a surface held by the test body.
        return std::make_unique<PGSurface>(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, 64, 32, &engine->root(),
                                           &pgCamera, &parameters);
    }

    // A camera `height` above the sea looking at `target`; the surface's
    // camera record follows it as the battle's does each frame.
    void makeScene(float height, const Ogre::Vector3& target)
    {
        // To be called once in a test: TearDown destroys only the scene stored here last.
        scene = engine->root().createSceneManager();
        camera = scene->createCamera("PGSurfaceTestCamera");
        Ogre::SceneNode* eye = scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0.0f, height, 0.0f));
        eye->attachObject(camera);
        eye->lookAt(target, Ogre::Node::TS_WORLD);
        camera->setNearClipDistance(1.0f);
        camera->setFarClipDistance(3000.0f);
        Ogre::Viewport* view = engine->window->addViewport(camera);
        view->setBackgroundColour(SURFACE_BACKGROUND);
        // The size comes from the viewport, so this has to follow addViewport; otherwise the
        // picture would be stretched.
        camera->setAspectRatio(float(view->getActualWidth()) / float(view->getActualHeight()));
        Ogre::ManualObject* disc = scene->createManualObject("PGSurfaceTestDisc");
        disc->begin("BaseWhiteNoLighting", Ogre::RenderOperation::OT_TRIANGLE_LIST);
        // A triangle one unit wide with a corner at the target, in the middle of the view, so that
        // Ogre queues it rather than culling it.
        for (const Ogre::Vector3& corner : {target, target + Ogre::Vector3::UNIT_X, target + Ogre::Vector3::UNIT_Z})
            disc->position(corner);
        disc->end();
        disc->setRenderQueueGroup(SURFACE_WATER_QUEUE);
        scene->getRootSceneNode()->attachObject(disc);
        followCamera();
    }

    void followCamera()
    {
        // No frame has been rendered since the node was placed, so its world transform is brought
        // up to date by hand before the camera's derived position is read.
        camera->getParentSceneNode()->_update(true, false);
        pgCamera.setTransforms(camera->getDerivedPosition(), camera->getViewMatrix(), camera->getProjectionMatrix(),
                               camera->getFOVy().valueDegrees(), camera->getNearClipDistance(),
                               camera->getFarClipDistance());
    }

    // A yellow box from `bottom` to `top` (heights) around `centre` on the sea.
    void addHull(const Ogre::Vector3& centre, float bottom, float top)
    {
        // The material and object names are fixed, and Ogre refuses a second one of the same name,
        // so a test can add one hull at most.
        Ogre::MaterialPtr paint = Ogre::MaterialManager::getSingleton().create("PGSurfaceTestHull", SURFACE_GROUP);
        Ogre::Pass* pass = paint->getTechnique(0)->getPass(0);
        pass->setLightingEnabled(false);
        pass->setCullingMode(Ogre::CULL_NONE);
        // The manual source replaces texture and lighting, so the face comes out in exactly
        // SURFACE_HULL and a probe can compare with it.
        pass->createTextureUnitState()->setColourOperationEx(Ogre::LBX_SOURCE1, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT,
                                                              SURFACE_HULL);
        Ogre::ManualObject* hull = scene->createManualObject("PGSurfaceTestHull");
        hull->begin("PGSurfaceTestHull", Ogre::RenderOperation::OT_TRIANGLE_LIST, SURFACE_GROUP);
        // With the centre at z = -100 the face stands at z = -100 + 15 = -85, which is where the
        // depth test probes.
        const float half = 15.0f;
        // The face toward the camera is all that shows.
        hull->position(centre + Ogre::Vector3(-half, bottom, half));
        hull->position(centre + Ogre::Vector3(half, bottom, half));
        hull->position(centre + Ogre::Vector3(half, top, half));
        hull->position(centre + Ogre::Vector3(-half, top, half));
        hull->quad(0, 1, 2, 3);
        hull->end();
        scene->getRootSceneNode()->attachObject(hull);
    }

    Frame drawFrame(PGSurface& surface, float timeStep)
    {
        // The order matters: prepare takes the camera record, so that has to be current, and the
        // hook calls render inside renderOneFrame, so prepare has to be done by then.
        followCamera();
        surface.setScene(scene);
        surface.prepare(pgCamera, timeStep);
        WaterQueueHook hook(surface);
        scene->addRenderQueueListener(&hook);
        engine->root().renderOneFrame();
        // The hook is a local; left in the list, the scene would call a dead object in the next
        // frame.
        scene->removeRenderQueueListener(&hook);
        EXPECT_EQ(1, hook.draws) << "the water's queue came up once";
        // With the variable set, each frame is also written as a picture named after the test. A
        // test that draws several frames overwrites it, so the last one stays.
        if (const char* folder = std::getenv("QM_PG_SURFACE_PICTURES"))
            engine->window->writeContentsToFile(std::string(folder) + "/" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
        return Frame(*engine->window);
    }

    static float difference(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
    {
        // The largest gap of the three colour channels; alpha does not count. Between (1, 1, 0)
        // and (1, 0, 1) it is 1.
        return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
    }

    static GlWindowEngine* engine;
    RecordingLogSink log;
    PGParameters parameters;
    PGCamera pgCamera;
    Ogre::SceneManager* scene = nullptr;
    Ogre::Camera* camera = nullptr;
};

GlWindowEngine* PGSurfaceTest::engine = nullptr;

}

TEST_F(PGSurfaceTest, withoutTheFresnelRampTheSurfaceSaysSoAndStaysDisabled)
{
    // Only the ramp is left out, so the one complaint must be about it. A disabled surface still
    // has to bear the calls of a frame: prepare and render return false, and there is no noise
    // maker.
    loadWaterEffects();
    std::unique_ptr<PGSurface> surface = makeSurface();
    EXPECT_EQ(1, log.countContaining("textures/fresnel_water_linear.bmp is not found."));
    EXPECT_FALSE(surface->isEnabled());
    EXPECT_FALSE(surface->isReady());
    EXPECT_EQ(nullptr, surface->getNoiseMaker());
    EXPECT_FALSE(surface->prepare(pgCamera, 25.0f));
    EXPECT_FALSE(surface->render());
}

TEST_F(PGSurfaceTest, withoutItsEffectTheSurfaceKeepsNoBuffersAndStaysDisabled)
{
    offerRamp();
    std::unique_ptr<PGSurface> surface = makeSurface();
    EXPECT_EQ(1, log.countContaining("no material 'PG/Water'"));
    EXPECT_FALSE(surface->isEnabled());
    EXPECT_FALSE(surface->getVertexBuffer());
    EXPECT_FALSE(surface->getIndexBuffer());
}

TEST_F(PGSurfaceTest, buffersFitTheGridAndComeBackAfterTheDeviceIsLost)
{
    std::unique_ptr<PGSurface> surface = readySurface();
    ASSERT_TRUE(surface);
    // One vertex more than cells each way: 65 * 33 = 2145 vertices, while the 64 * 32 cells take
    // two triangles, or six indices, each: 12288.
    EXPECT_EQ(65, surface->getSizeX());
    EXPECT_EQ(33, surface->getSizeY());
    EXPECT_EQ(65u * 33u, surface->getVertexBuffer()->getNumVertices());
    EXPECT_EQ(32u, surface->getVertexBuffer()->getVertexSize());
    EXPECT_EQ(64u * 32u * 6u, surface->getIndexBuffer()->getNumIndexes());
    EXPECT_EQ(Ogre::HardwareIndexBuffer::IT_32BIT, surface->getIndexBuffer()->getType());
    // Losing the device frees buffers, effect and normal map, but the noise maker itself stays and
    // is asked again below.
    EXPECT_TRUE(surface->_onDeviceLost());
    EXPECT_FALSE(surface->isReady());
    EXPECT_FALSE(surface->getVertexBuffer());
    EXPECT_FALSE(surface->getEffect());
    EXPECT_FALSE(surface->getNoiseMaker()->getNormalMap());
    EXPECT_TRUE(surface->_onDeviceRestored());
    EXPECT_TRUE(surface->isReady());
    EXPECT_TRUE(surface->getNoiseMaker()->getNormalMap());
    EXPECT_TRUE(log.lines.empty()) << testing::PrintToString(log.lines);
}

TEST_F(PGSurfaceTest, aCameraLookingStraightUpSeesNoWaterAndNothingIsDrawn)
{
    std::unique_ptr<PGSurface> surface = readySurface();
    ASSERT_TRUE(surface);
    // The target is 970 above the eye and 0.01 to the side, so the view is all but vertical
    // without being exactly so.
    makeScene(30.0f, Ogre::Vector3(0.0f, 1000.0f, -0.01f));
    const Frame frame = drawFrame(*surface, 25.0f);
    EXPECT_FALSE(surface->isVisible());
    // Having nothing to show counts as success, unlike the false of a disabled surface.
    EXPECT_TRUE(surface->render());
    for (float x : {0.1f, 0.5f, 0.9f})
        for (float y : {0.1f, 0.5f, 0.9f})
            EXPECT_LT(difference(SURFACE_BACKGROUND, frame.atScreen(x, y)), 0.02f) << x << ", " << y;
}

TEST_F(PGSurfaceTest, theSeaShowsTheWaterColourWhereTheCameraLooksDown)
{
    std::unique_ptr<PGSurface> surface = readySurface();
    ASSERT_TRUE(surface);
    makeScene(40.0f, Ogre::Vector3(0.0f, 0.0f, -60.0f));
    const Frame frame = drawFrame(*surface, 25.0f);
    ASSERT_TRUE(surface->isVisible());
    const Ogre::ColourValue water(parameters.getFloat(PGParameters::P_WATER_RED),
                                  parameters.getFloat(PGParameters::P_WATER_GREEN),
                                  parameters.getFloat(PGParameters::P_WATER_BLUE));
    // Looking steeply down, the Fresnel ramp mirrors little: the water's own
    // colour, a little darker where the (empty) reflection shows.
    for (float x : {0.2f, 0.5f, 0.8f})
    {
        // The view axis drops 40 in 60, about 34 degrees. At Ogre's default 45 degree field of
        // view the row at 0.9 lies another 18 degrees lower, so the middle probe looks down at
        // about 52 degrees.
        const Ogre::ColourValue seen = frame.atScreen(x, 0.9f);
        EXPECT_LT(difference(water, seen), 0.1f) << x << ": " << seen;
    }
    EXPECT_TRUE(log.lines.empty()) << testing::PrintToString(log.lines);
}

TEST_F(PGSurfaceTest, theDepthSealHidesWhatLiesBelowTheWaterline)
{
    std::unique_ptr<PGSurface> surface = readySurface();
    ASSERT_TRUE(surface);
    makeScene(25.0f, Ogre::Vector3(0.0f, 0.0f, -100.0f));
    // The hull stays in Ogre's default queue 50, drawn after queue 20. Only depth left behind by
    // the water can therefore hide its lower half.
    addHull(Ogre::Vector3(0.0f, 0.0f, -100.0f), -8.0f, 8.0f);
    const Frame frame = drawFrame(*surface, 25.0f);
    const Ogre::ColourValue above = frame.at(*camera, Ogre::Vector3(0.0f, 5.0f, -85.0f));
    // The line from the eye at height 25 to this point at -5 meets the sea after 25/30 of its way,
    // at z of about -71, in front of the hull. The line to the upper point stays above the water.
    const Ogre::ColourValue below = frame.at(*camera, Ogre::Vector3(0.0f, -5.0f, -85.0f));
    EXPECT_LT(difference(SURFACE_HULL, above), 0.05f) << above;
    EXPECT_GT(difference(SURFACE_HULL, below), 0.5f) << below;
}

TEST_F(PGSurfaceTest, theSunsHighlightOutshinesTheSeaAroundIt)
{
    std::unique_ptr<PGSurface> surface = readySurface();
    ASSERT_TRUE(surface);
    // Mirrored in a calm sea, the sun ahead shines back from where the
    // camera looks: 30 high, looking 0.3 down, the water 100 ahead.
    surface->setSun(Ogre::Vector3(0.0f, -0.3f, 1.0f).normalisedCopy(), Ogre::ColourValue::White);
    makeScene(30.0f, Ogre::Vector3(0.0f, 0.0f, -100.0f));
    const Frame frame = drawFrame(*surface, 25.0f);
    const Ogre::ColourValue glint = frame.atScreen(0.5f, 0.5f);
    for (float x : {0.1f, 0.9f})
    {
        // Probed at the glint's own height on the screen, so only the distance to the side from
        // the sun's mirror line differs.
        const Ogre::ColourValue around = frame.atScreen(x, 0.5f);
        EXPECT_GT(glint.r + glint.g + glint.b, around.r + around.g + around.b + 0.5f) << glint << " / " << around;
    }
}

TEST_F(PGSurfaceTest, theSeaMovesFromFrameToFrame)
{
    std::unique_ptr<PGSurface> surface = readySurface();
    ASSERT_TRUE(surface);
    makeScene(20.0f, Ogre::Vector3(0.0f, 0.0f, -80.0f));
    // The same arrangement as for the highlight: 20 high and 80 ahead gives a slope of 0.25.
    surface->setSun(Ogre::Vector3(0.0f, -0.25f, 1.0f).normalisedCopy(), Ogre::ColourValue::White);
    const Frame first = drawFrame(*surface, 25.0f);
    Frame later = first;
    // Only the last of these 50 frames is kept, a time of 50 * 25 = 1250 after the first.
    for (int step = 0; step < 50; ++step)
        later = drawFrame(*surface, 25.0f);
    int changed = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 5; ++j)
        {
            const float x = 0.05f + 0.1f * float(i);
            // The view drops 20 in 80, so at the default 45 degree field of view the horizon lies
            // at 0.5 - 0.25 / 0.83, about 0.20 of the height. The rows from 0.22 to 0.38 are all
            // below it.
            const float y = 0.22f + 0.04f * float(j);
            changed += difference(first.atScreen(x, y), later.atScreen(x, y)) > 0.01f ? 1 : 0;
        }
    // A sea standing still draws the same pixels frame after frame: none
    // would change.  The waves show in the far band, near the horizon.
    EXPECT_GE(changed, 5) << "of 50 probes of the sea";
}
