/*
 * Drives the "Attacher" affector through real particle scripts, stepping the owner by hand in
 * fixed frames. The tests cover a child's life span and motion, a missing template, an owner on no
 * node, and the destruction of owner, child or whole scene in different orders. Within a frame the
 * affectors run before motion and emission, and the expected counts and positions depend on that
 * order.
 */
#include "AttachAffector.h"
#include "LatchfxEngine.h"

#include <OgreExt/AttachedSystems.h>
#include <OgreParticle.h>

#include <gtest/gtest.h>

namespace
{
using Latchfx::AttachAffector;

// One particle per frame of 0.25 s, rising 0.5 per frame, living `life` s; each
// particle's child lives `time` x that.
std::string attachScript(float life, float time, const std::string& childTemplate)
{
    // Emitting 4 per second at 0.25 s a frame gives one particle per frame, and velocity 2 gives
    // the rise of 0.5. The owner's quota of 40 leaves room for the 16 particles that a life of 4 s
    // keeps alive.
    return "particle_system Fx/Child\n{\n    quota 1\n}\n"
           "particle_system Fx/Attach\n{\n    quota 40\n"
           "    emitter Point\n    {\n        emission_rate 4\n        time_to_live "
        + std::to_string(life)
        + "\n        direction 0 1 0\n        velocity 2\n    }\n"
          "    affector Attacher\n    {\n        template "
        + childTemplate + "\n        time " + std::to_string(time) + "\n    }\n}\n";
}

// A power of two, so repeated subtraction is exact and a life of 2 s reaches exactly 0 after eight
// frames.
constexpr float FRAME = 0.25f;

AttachAffector* attacherOf(Ogre::ParticleSystem* system)
{
    // The script declares a single affector, so it has index 0. The cast gives null if it is of
    // another type.
    return dynamic_cast<Latchfx::AttachAffector*>(system->getAffector(0));
}
}

TEST(AttachAffector, childLivesItsShareOfTheParticlesLifeAndFollowsIt)
{
    LatchfxEngine engine;
    engine.parseScript(attachScript(4.0f, 0.5f, "Fx/Child"));
    Ogre::ParticleSystem* owner = engine.place("owner", "Fx/Attach", Ogre::Vector3(10, 0, 0));
    ASSERT_NE(nullptr, owner);
    AttachAffector* attacher = attacherOf(owner);
    ASSERT_NE(nullptr, attacher);

    // The counter is shared by the whole process and earlier tests may have moved it, so the name
    // is worked out from its present value.
    const int firstNumber = AttachAffector::getAttachmentCounter() + 1;
    owner->_update(FRAME);
    const std::string firstName = "_unNo" + std::to_string(firstNumber) + "AttAff_Fx/Child";
    ASSERT_TRUE(engine.scene()->hasParticleSystem(firstName));
    Ogre::ParticleSystem* first = engine.scene()->getParticleSystem(firstName);
    EXPECT_EQ(owner, OgreExt::AttachedSystems::getParentForAttached(first));
    EXPECT_EQ(OgreExt::AttachedSystems::getSceneNodeForAttach(engine.scene()),
              first->getParentSceneNode()->getParentSceneNode());

    // 2 s at 0.25 s a frame: the eighth frame after its birth leaves it 0 s,
    // which it survives; the ninth ends it.
    for (int frame = 0; frame < 8; ++frame)
    {
        owner->_update(FRAME);
        ASSERT_TRUE(engine.scene()->hasParticleSystem(firstName)) << "frame " << frame;
        // The node was put on the particle before this frame's motion moved it on.
        const Ogre::Particle* particle = owner->_getActiveParticles().front();
        // Takes this frame's motion back off the particle; mDirection holds its velocity.
        const Ogre::Vector3 expected = particle->mPosition - particle->mDirection * FRAME;
        EXPECT_TRUE(expected.positionEquals(first->getParentSceneNode()->getPosition(), 1e-4f))
            << "frame " << frame;
    }
    // One child from the first update and one from each of the eight in the loop, with none ended
    // yet.
    EXPECT_EQ(9u, attacher->getChildren().size());
    owner->_update(FRAME);
    EXPECT_FALSE(engine.scene()->hasParticleSystem(firstName));
    EXPECT_FALSE(engine.scene()->hasSceneNode(firstName));
    // The first child has ended and this frame's particle has brought a new one, so the count
    // stays at 9.
    EXPECT_EQ(9u, attacher->getChildren().size());
    // The affector's list and the registry must agree in content and in order.
    EXPECT_EQ(attacher->getChildren(), OgreExt::AttachedSystems::getAttachedSystems(owner));
}

TEST(AttachAffector, childOutlivingItsParticleStandsStill)
{
    LatchfxEngine engine;
    // A particle life of 1 s times 2 gives the child 2 s, twice as long as its particle.
    engine.parseScript(attachScript(1.0f, 2.0f, "Fx/Child"));
    Ogre::ParticleSystem* owner = engine.place("owner", "Fx/Attach");
    ASSERT_NE(nullptr, owner);
    owner->setEmitting(true);
    owner->_update(FRAME);
    // Emission stops after one particle, so a single child remains to be watched.
    owner->setEmitting(false);
    ASSERT_EQ(1u, attacherOf(owner)->getChildren().size());
    Ogre::SceneNode* node = attacherOf(owner)->getChildren().front()->getParentSceneNode();

    // The particle dies after 4 frames; the child, after 8.
    LatchfxEngine::run(owner, 5, FRAME);
    EXPECT_EQ(0u, owner->getNumParticles());
    const Ogre::Vector3 resting = node->getPosition();
    // Shows that the child did move with its particle before coming to rest.
    EXPECT_GT(resting.y, 0.0f);
    // Eight frames since birth: the child has 0 s left and is still there. The update after these
    // checks ends it.
    LatchfxEngine::run(owner, 3, FRAME);
    ASSERT_EQ(1u, attacherOf(owner)->getChildren().size());
    EXPECT_EQ(resting, node->getPosition());
    owner->_update(FRAME);
    EXPECT_TRUE(attacherOf(owner)->getChildren().empty());
}

TEST(AttachAffector, missingTemplateMakesNothingButUsesANumber)
{
    LatchfxEngine engine;
    engine.parseScript(attachScript(4.0f, 0.5f, "Fx/NoSuchTemplate"));
    Ogre::ParticleSystem* owner = engine.place("owner", "Fx/Attach");
    ASSERT_NE(nullptr, owner);
    const int before = AttachAffector::getAttachmentCounter();
    LatchfxEngine::run(owner, 3, FRAME);
    // Three frames emit three particles, and each failed attempt takes its number.
    EXPECT_EQ(before + 3, AttachAffector::getAttachmentCounter());
    EXPECT_TRUE(attacherOf(owner)->getChildren().empty());
    // The owner is the only system in the scene.
    EXPECT_EQ(1u, engine.scene()->getMovableObjects("ParticleSystem").size());
}

TEST(AttachAffector, systemOnNoNodeGetsNoChildren)
{
    LatchfxEngine engine;
    engine.parseScript(attachScript(4.0f, 0.5f, "Fx/Child"));
    // Created but never placed, so it has no parent node.
    Ogre::ParticleSystem* owner = OgreExt::ParticleSystems::createSystem("loose", "Fx/Attach");
    ASSERT_NE(nullptr, owner);
    const int before = AttachAffector::getAttachmentCounter();
    Ogre::Particle particle;
    // Called directly; the bare particle will do because the method returns before reading it.
    attacherOf(owner)->_initParticle(&particle);
    EXPECT_EQ(before, AttachAffector::getAttachmentCounter());
    EXPECT_TRUE(attacherOf(owner)->getChildren().empty());
}

TEST(AttachAffector, destroyingTheOwnerDestroysItsChildrenAndTheirNodes)
{
    LatchfxEngine engine;
    engine.parseScript(attachScript(4.0f, 0.5f, "Fx/Child"));
    Ogre::ParticleSystem* owner = engine.place("owner", "Fx/Attach");
    ASSERT_NE(nullptr, owner);
    // The children live 2 s, so all four born in this one second are still alive.
    LatchfxEngine::run(owner, 4, FRAME);
    ASSERT_EQ(4u, attacherOf(owner)->getChildren().size());
    Ogre::SceneNode* attachRoot = OgreExt::AttachedSystems::getSceneNodeForAttach(engine.scene());
    // One node per child under the attach root.
    ASSERT_EQ(4u, attachRoot->numChildren());

    OgreExt::ParticleSystems::destroySystem(owner);
    EXPECT_TRUE(engine.scene()->getMovableObjects("ParticleSystem").empty());
    EXPECT_EQ(0u, attachRoot->numChildren());
}

TEST(AttachAffector, childDestroyedElsewhereIsDroppedWithItsNode)
{
    LatchfxEngine engine;
    engine.parseScript(attachScript(4.0f, 0.5f, "Fx/Child"));
    Ogre::ParticleSystem* owner = engine.place("owner", "Fx/Attach");
    ASSERT_NE(nullptr, owner);
    owner->_update(FRAME);
    ASSERT_EQ(1u, attacherOf(owner)->getChildren().size());
    const Ogre::String name = attacherOf(owner)->getChildren().front()->getName();

    // Goes round the affector, which still holds the pointer and must learn from the registry that
    // the child is gone.
    engine.scene()->destroyParticleSystem(name);
    owner->_update(FRAME);
    // The lost child's entry is dropped and the second frame's particle adds a new one, so only
    // the name shows the change.
    EXPECT_EQ(1u, attacherOf(owner)->getChildren().size());
    EXPECT_NE(name, attacherOf(owner)->getChildren().front()->getName());
    EXPECT_FALSE(engine.scene()->hasSceneNode(name));
}

TEST(AttachAffector, clearingTheSceneWithChildrenAliveIsSafe)
{
    LatchfxEngine engine;
    engine.parseScript(attachScript(4.0f, 0.5f, "Fx/Child"));
    // Lower-case names sort after the children's "_unNo…", so the scene's own
    // teardown meets the owner after its children.
    for (const char* name : {"Aowner", "zowner"})
    {
        Ogre::ParticleSystem* owner = engine.place(name, "Fx/Attach");
        ASSERT_NE(nullptr, owner);
        LatchfxEngine::run(owner, 3, FRAME);
    }
    // An owner destroyed after its children finds them gone from the registry, and its destructor
    // must then not follow their pointers.
    engine.scene()->clearScene();
    EXPECT_TRUE(engine.scene()->getMovableObjects("ParticleSystem").empty());
}
