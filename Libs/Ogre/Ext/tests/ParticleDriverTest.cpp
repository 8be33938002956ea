/*
 * Runs the particle driver and the global particle settings against a real engine window, because
 * systems have to be stepped by rendered frames to move. The window, scene manager and viewport
 * are shared by the suite, while the driver is new for each test. A test makes systems from one
 * point-emitter template, renders fixed steps of 0.1 s and compares positions, speed factors or
 * random-table positions before and after. Without a display the tests are skipped.
 */
#include "OgreExt/ParticleDriver.h"

#include "GlWindowEngine.h"
#include "ScratchFolder.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSettings.h"

#include <OgreCamera.h>
#include <OgreParticle.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <filesystem>
#include <fstream>

using OgreExt::ParticleDriver;
using OgreExt::ParticleSettings;

namespace
{
// A window, a camera looking at the origin and a point-emitter template of the
// engine's particle plug-in.
class ParticleDriverTest : public ::testing::Test
{
protected:
    // Runs once for the suite. Without a display it returns early and leaves the scene manager and
    // viewport null, so SetUp and TearDown ask the engine first. The template is made after the
    // engine because it needs the engine's particle system manager.
    static void SetUpTestSuite()
    {
        engine = new GlWindowEngine();
        if (!engine->available())
            return;
        sceneManager = engine->root().createSceneManager();
        Ogre::Camera* camera = sceneManager->createCamera("camera");
        Ogre::SceneNode* cameraNode = sceneManager->getRootSceneNode()->createChildSceneNode();
        cameraNode->attachObject(camera);
        cameraNode->setPosition(0, 0, 200);
        camera->setNearClipDistance(1);
        viewport = engine->window->addViewport(camera);
        makePlumeTemplate();
        OgreExt::Math::installEngineRandomProvider();
    }
    // Made in code, not read from a script, so a reparse drops it and the
    // test that reparses makes it again for the tests after it.
    static void makePlumeTemplate()
    {
        Ogre::ParticleSystem* plume =
            Ogre::ParticleSystemManager::getSingleton().createTemplate("Test/Plume", "General");
        plume->setDefaultDimensions(2, 2);
        Ogre::ParticleEmitter* emitter = plume->addEmitter("Point");
        // At 200 particles a second a frame of 0.1 s asks for 20. With a life of 5 s none expires
        // during the tests, which run for less than a second, so a changed position set means
        // movement or emission.
        emitter->setEmissionRate(200);
        emitter->setAngle(Ogre::Degree(30));
        emitter->setParticleVelocity(20);
        emitter->setTimeToLive(5);
    }
    static void TearDownTestSuite()
    {
        // This also runs after a setup that returned early, so uninstalling has to cope with a
        // provider that was not installed. The provider is removed before the engine goes away.
        OgreExt::Math::uninstallEngineRandomProvider();
        delete engine;
        engine = nullptr;
    }
    void SetUp() override
    {
        if (!engine->available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // The settings are static and outlive a test. Without this reset the 0.5 emission and
        // switched-off sorting of one test would reach the systems of the next.
        ParticleSettings::setEmission(1.0f);
        ParticleSettings::setSort(true);
    }
    void TearDown() override
    {
        // TearDown is called even when SetUp skipped the test, and then there is no scene manager
        // to clean. Destroying the systems also frees their names for the next test.
        if (engine->available())
            sceneManager->destroyAllParticleSystems();
    }
    Ogre::ParticleSystem* makeSystem(const std::string& name)
    {
        Ogre::ParticleSystem* system = sceneManager->createParticleSystem(name, "Test/Plume");
        // The system needs a parent node, because Ogre does not update an unattached one. The node
        // sits at the origin, where the camera looks.
        sceneManager->getRootSceneNode()->createChildSceneNode()->attachObject(system);
        return system;
    }
    // The time step is handed to the engine and not measured, so five frames are 0.5 s of particle
    // time however fast the machine is.
    static void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            engine->root().renderOneFrame(0.1f);
    }
    static std::vector<Ogre::Vector3> positions(Ogre::ParticleSystem* system)
    {
        std::vector<Ogre::Vector3> result;
        for (size_t i = 0; i < system->getNumParticles(); ++i)
            result.push_back(system->getParticle(i)->mPosition);
        // Sorted systems reorder their particles while drawing: compare as sets.
        std::sort(result.begin(), result.end(), [](const Ogre::Vector3& a, const Ogre::Vector3& b)
                  { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
        return result;
    }

    static GlWindowEngine* engine;
    static Ogre::SceneManager* sceneManager;
    static Ogre::Viewport* viewport;
    ParticleDriver driver;
};
GlWindowEngine* ParticleDriverTest::engine = nullptr;
Ogre::SceneManager* ParticleDriverTest::sceneManager = nullptr;
Ogre::Viewport* ParticleDriverTest::viewport = nullptr;
}

TEST_F(ParticleDriverTest, engineParticlesNeverDrawFromTheSynchronisedTable)
{
    OgreExt::Math::buildRandTable(1234);
    // One draw moves the table off its starting position, so a rebuild by the engine would show up
    // as well as a draw.
    OgreExt::Math::UnitRandom();
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    const std::uint16_t noNetBefore = OgreExt::Math::getRandPosNoNet();
    Ogre::ParticleSystem* system = makeSystem("plume");
    frames(5);
    EXPECT_GT(system->getNumParticles(), 0u);
    sceneManager->destroyParticleSystem(system);
    frames(1);
    EXPECT_EQ(before, OgreExt::Math::GetRandomPos());
    // The other half of the proof: the position in the non-networked table must have moved,
    // otherwise an unchanged synchronised table could just mean that nothing was drawn.
    EXPECT_NE(noNetBefore, OgreExt::Math::getRandPosNoNet()) << "the emitters drew from the non-networked table";
}

TEST_F(ParticleDriverTest, heldSystemsStandStillAndRunAgainAfterwards)
{
    Ogre::ParticleSystem* system = makeSystem("held");
    // A factor other than the default 1 shows that the driver remembers the system's own speed and
    // does not simply write 1 on release.
    system->setSpeedFactor(1.5f);
    frames(5);
    driver.setRunning(false);
    const std::vector<Ogre::Vector3> before = positions(system);
    // Two empty sets would compare equal and make the checks below pass without proving anything.
    ASSERT_FALSE(before.empty());
    frames(2);
    EXPECT_EQ(before, positions(system));
    // The extra step must respect the hold too, not only the engine's own frames.
    driver.stepFrame(0.1f);
    EXPECT_EQ(before, positions(system));
    Ogre::ParticleSystem* late = makeSystem("late");
    // The late system was made during the hold and still has its speed of 1. Repeating the call
    // must catch it without storing the 0 of the system already held as its speed to restore: that
    // one must come back with 1.5, the late one with 1.
    driver.setRunning(false);
    EXPECT_EQ(0.0f, late->getSpeedFactor());
    driver.setRunning(true);
    EXPECT_EQ(1.5f, system->getSpeedFactor());
    EXPECT_EQ(1.0f, late->getSpeedFactor());
    frames(1);
    EXPECT_NE(before, positions(system));
}

TEST_F(ParticleDriverTest, extraStepAdvancesRunningSystems)
{
    Ogre::ParticleSystem* system = makeSystem("stepped");
    frames(3);
    const std::vector<Ogre::Vector3> before = positions(system);
    // No frame is rendered between the two readings, so the movement can only come from this step.
    driver.stepFrame(0.1f);
    EXPECT_NE(before, positions(system));
}

TEST_F(ParticleDriverTest, newSystemsGetTheGlobalSettingsOnce)
{
    ParticleSettings::setEmission(0.5f);
    ParticleSettings::setSort(false);
    Ogre::ParticleSystem* system = makeSystem("settled");
    driver.setRunning(true);
    // The second call must not apply the factor again: 200 * 0.5 gives the expected 100, and
    // applying it twice would give 50.
    driver.setRunning(true);
    EXPECT_EQ(100.0f, system->getEmitter(0)->getEmissionRate());
    EXPECT_FALSE(system->getSortingEnabled());
    EXPECT_EQ(ParticleSettings::PARTICLE_VISIBILITY_FLAG, system->getVisibilityFlags());
}

TEST_F(ParticleDriverTest, reflectionViewportIncludesOrLeavesOutTheParticleBit)
{
    ParticleSettings::setDrawReflected(viewport, false);
    EXPECT_EQ(0u, viewport->getVisibilityMask() & ParticleSettings::PARTICLE_VISIBILITY_FLAG);
    // Only the particle bit may go. Clearing the whole mask would pass the check above but leave
    // the reflection empty.
    EXPECT_NE(0u, viewport->getVisibilityMask() & ~ParticleSettings::PARTICLE_VISIBILITY_FLAG);
    ParticleSettings::setDrawReflected(viewport, true);
    EXPECT_EQ(0xFFFFFFFFu, viewport->getVisibilityMask());
}

TEST_F(ParticleDriverTest, reparseReadsTheParticleScriptsAgain)
{
    const ScratchFolder scratch("ogreext-reparse-test");
    const std::filesystem::path& folder = scratch.path();
    // The stream is a temporary and closes at the end of the statement, so the script is
    // completely on disk before the resource group is initialised and parses it.
    std::ofstream(folder / "spark.particle") << "particle_system Test/Spark\n{\n    quota 10\n"
                                                "    emitter Point\n    {\n        emission_rate 5\n    }\n}\n";
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    groups.addResourceLocation(folder.string(), "FileSystem", "ReparseTest");
    groups.initialiseResourceGroup("ReparseTest");
    ASSERT_NE(nullptr, Ogre::ParticleSystemManager::getSingleton().getTemplate("Test/Spark"));
    EXPECT_EQ(1, ParticleSettings::reparse());
    EXPECT_NE(nullptr, Ogre::ParticleSystemManager::getSingleton().getTemplate("Test/Spark"));
    EXPECT_EQ(nullptr, Ogre::ParticleSystemManager::getSingleton().getTemplate("Test/Plume"));
    groups.destroyResourceGroup("ReparseTest");
    makePlumeTemplate();
}

TEST_F(ParticleDriverTest, pauseIsASecondHoldThatOnlyItsOwnResumeLifts)
{
    Ogre::ParticleSystem* system = makeSystem("paused");
    system->setSpeedFactor(2.0f);
    struct Step
    {
        const char* what;
        bool running;   // the module manager's decision for the frame
        int pause;      // -1: no pause call; else SetPause with it
        float speed;    // the system's speed afterwards
    };
    // The steps build on each other, as the driver keeps both holds between them. The system runs
    // at 2 only when neither holds: in the seventh step the pause is lifted but the skipped frame
    // still gives 0, and the eighth releases that too. Pausing twice does not count up, so one
    // resume is enough.
    const Step steps[] = {
        {"pause", true, 1, 0.0f},
        {"the frame's release keeps the pause", true, -1, 0.0f},
        {"paused twice", true, 1, 0.0f},
        {"one resume lifts it", true, 0, 2.0f},
        {"skipped frame", false, -1, 0.0f},
        {"pause over the skip", false, 1, 0.0f},
        {"resume while the skip holds", false, 0, 0.0f},
        {"both lifted", true, -1, 2.0f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // The frame's decision comes before the pause call. In the fourth step the release alone
        // leaves the system at 0, and the resume after it brings back 2.
        driver.setRunning(step.running);
        if (step.pause >= 0)
            driver.SetPause(step.pause == 1);
        EXPECT_EQ(step.speed, system->getSpeedFactor());
    }
}
