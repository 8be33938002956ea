/*
 * Runs the particle-system effect inside a real explosion on an engine without a display. The
 * fixture parses a small particle script, registers the factory with an explosion manager, and
 * build() turns a piece of XML into an explosion. Two clocks drive each case: TLExplosion::update
 * takes step numbers and starts or stops the effect, while HeadlessEngine::run advances the
 * particles by time. An effect is finished once it is stopped and has no particles left, so the
 * tests move the two clocks separately.
 */
#include "HeadlessEngine.h"
#include "Log.h"
#include "QMCC.h"
#include "TLEEParticleSystem.h"
#include "TLExplosion.h"
#include "TLExplosionManager.h"
#include "UnitTestScene.h"

#include "OgreExt/Exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// At 40 particles a second that live half a second, about 20 are alive at once, which the quota
// just allows. The short life lets a test outlive all particles in a few steps.
const char* const SCRIPT = R"(
particle_system Test/Puff
{
    material BaseWhiteNoLighting
    particle_width 2
    particle_height 2
    quota 20
    emitter Point
    {
        emission_rate 40
        time_to_live 0.5
        direction 0 1 0
        velocity 1
    }
}
)";

// The particle machinery of the engine, the explosion manager with the
// particle-system factory, and one explosion built from the test's effects.
class TLEEParticleSystemTest : public ::testing::Test
{
protected:
    // The host is installed before the manager is made, and the template parsed before an
    // explosion can ask for it by name.
    TLEEParticleSystemTest()
    {
        TLUnitHost::install(&host);
        HeadlessEngine::parseScript(SCRIPT);
        manager = std::make_unique<TLExplosionManager>(makeObjectAttribute("Explosions"), scene()->getRootSceneNode());
        manager->registerEffectFactory(ExplosionEffectFactoryRef(new TLEEParticleSystemFactory()));
    }
    ~TLEEParticleSystemTest() override
    {
        // Released by hand, in this order, so that explosion and manager are gone before the host
        // is taken away; left to the members' own destruction they would outlive it.
        explosion.reset();
        manager.reset();
        TLUnitHost::install(nullptr);
    }

    Ogre::SceneManager* scene() const { return engine.scene(); }
    std::size_t systemCount() const
    {
        return scene()->getMovableObjects("ParticleSystem").size();
    }
    // Counts the node itself and everything below it, so a bare root gives 1. Comparing two counts
    // reveals a node left behind at any depth.
    static std::size_t nodeCount(const Ogre::Node* node)
    {
        std::size_t count = 1;
        for (const Ogre::Node* child : node->getChildren())
            count += nodeCount(child);
        return count;
    }
    // Describes one effect, Puff, that starts at step 0. An empty `system` leaves the attribute
    // out altogether, which differs from naming an unknown template.
    TLExplosion& build(const std::string& system, int duration = 2)
    {
        const std::string text = "<?xml version=\"1.0\" ?><root><object name=\"Boom\"><object name=\"Effects\">"
                                 "<object name=\"Puff\"><string name=\"Type\" value=\"ParticleSystem\" />"
                                 "<integer name=\"Start\" value=\"0\" /><integer name=\"Duration\" value=\"" +
                                 std::to_string(duration) + "\" />" +
                                 (system.empty() ? "" : "<string name=\"System\" value=\"" + system + "\" />") +
                                 "</object></object></object></root>";
        // If the constructor throws, the assignment never happens and `explosion` keeps what it
        // held.
        explosion = std::make_unique<TLExplosion>(ObjectAttributeRef(QMCC::parseText(text)),
                                                  scene()->getRootSceneNode(), Ogre::Vector3(0, 0, 0), 0);
        return *explosion;
    }
    HeadlessEngine engine{HeadlessEngine::withParticles()};
    RecordingLogSink log;
    FakeUnitHost host;
    std::unique_ptr<TLExplosionManager> manager;
    std::unique_ptr<TLExplosion> explosion;
};

TEST_F(TLEEParticleSystemTest, aKnownTemplateRunsOnTheExplosionsNodeUntilItsLastParticleDies)
{
    TLExplosion& boom = build("Test/Puff");
    boom.update(0);
    Ogre::SceneNode* node = boom.getNode();
    ASSERT_EQ(1u, node->numAttachedObjects());
    auto* system = static_cast<Ogre::ParticleSystem*>(node->getAttachedObject(0));
    // rfind with position 0 tests for a prefix. The rest of the name is left open, as it has to
    // differ between systems of one scene.
    EXPECT_EQ(0u, system->getName().rfind("TLEEPS_Test/Puff_un", 0)) << system->getName();
    // Five steps of 0.05 make 0.25 seconds, less than a particle's life, so what was emitted is
    // still alive when the effect is stopped.
    HeadlessEngine::run(system, 5, 0.05f);
    ASSERT_GT(system->getNumParticles(), 0u);
    boom.update(1);
    boom.update(2);
    boom.update(3);
    EXPECT_EQ(1u, boom.getStoppedCount()) << "stopped with particles left";
    EXPECT_FALSE(boom.isEmpty());
    // Stopped, it emits no more; what it emitted dies within its life.
    HeadlessEngine::run(system, 20, 0.05f);
    EXPECT_EQ(0u, system->getNumParticles());
    boom.update(4);
    EXPECT_TRUE(boom.isEmpty());
}

// Without a system there are no particles to wait for, so the effect ends at step 3, right after
// its duration of 2, while the explosion above needed one more update. Until then it counts as
// running like any other.
TEST_F(TLEEParticleSystemTest, anUnknownTemplateIsLoggedAndFinishedOnceStopped)
{
    TLExplosion& boom = build("Test/Nothing");
    boom.update(0);
    EXPECT_EQ(1, log.countContaining("TLEEParticleSystem: Can't find effect Test/Nothing"));
    EXPECT_EQ(0u, boom.getNode()->numAttachedObjects());
    boom.update(1);
    boom.update(2);
    EXPECT_FALSE(boom.isEmpty());
    boom.update(3);
    EXPECT_TRUE(boom.isEmpty());
}

TEST_F(TLEEParticleSystemTest, destroyingTheExplosionLeavesTheSceneAsBefore)
{
    const std::size_t systems = systemCount();
    const std::size_t nodes = nodeCount(scene()->getRootSceneNode());
    // With duration 0 the effect is already stopped at step 1 but still has particles; with 50 it
    // is in full run. Destruction has to remove the system in both states.
    for (int duration : {0, 50})
    {
        TLExplosion& boom = build("Test/Puff", duration);
        boom.update(0);
        HeadlessEngine::run(static_cast<Ogre::ParticleSystem*>(boom.getNode()->getAttachedObject(0)), 3, 0.05f);
        boom.update(1);
        EXPECT_EQ(systems + 1, systemCount());
        explosion.reset();
        EXPECT_EQ(systems, systemCount());
        EXPECT_EQ(nodes, nodeCount(scene()->getRootSceneNode()));
    }
}

TEST_F(TLEEParticleSystemTest, anEffectWithoutSystemEndsTheGameWithCode9)
{
    // Counted after the fixture's set-up, so nodes of the manager don't disturb the comparison.
    // The constructor throws, no destructor of the explosion runs, and so it must clean up its
    // node before the exception leaves.
    const std::size_t nodes = nodeCount(scene()->getRootSceneNode());
    try
    {
        build("");
        ADD_FAILURE() << "built without a system";
    }
    catch (const OgreExt::Exception& failure)
    {
        EXPECT_EQ(9, failure.getNumber());
        EXPECT_EQ("Cannot find 'System' attribute for effect 'Puff' of explosion 'Boom'", failure.getDescription());
    }
    EXPECT_EQ(nodes, nodeCount(scene()->getRootSceneNode())) << "no half-built explosion is left";
}
}
