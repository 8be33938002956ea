/*
 * Checks the plug-in through OGRE's own interfaces: the affector factories it registers, the named
 * parameters it offers to scripts, and one effect that uses its three affectors together. The
 * parameter tests skip scripts and add affectors by type name to bare systems made on the scene
 * manager. The effect test parses DEBRIS_SCRIPT and steps the owner and its attached systems by
 * hand, since no render loop drives them.
 */
#include "AttachAffector.h"
#include "FlinderAffector.h"
#include "LatchfxEngine.h"
#include "LinkAffector.h"

#include <OgreExt/AttachedSystems.h>
#include <OgreExt/Math.h>

#include <gtest/gtest.h>

namespace
{
// Everything the game's particle scripts use of the plug-in, in one effect.
const char* const DEBRIS_SCRIPT = R"(
particle_system Fx/Spark
{
    quota 4
    emitter Point
    {
        emission_rate 4
        time_to_live 0.5
    }
}
particle_system Fx/Smoke
{
    quota 4
}
particle_system Fx/Debris
{
    quota 30
    renderer oriented_billboard
    emitter Point
    {
        emission_rate 10
        time_to_live 1
        direction 0 1 0
        velocity 3
    }
    affector Attacher
    {
        template Fx/Spark
        time 0.5
    }
    affector Linker
    {
        template Fx/Smoke
    }
    affector Flinder
    {
        min 0.02
        max 0.08
    }
}
)";
}

TEST(LatchfxPlugin, loadedPluginRegistersTheThreeAffectors)
{
    LatchfxEngine engine;
    std::map<Ogre::String, Ogre::String> registered;
    auto factories = Ogre::ParticleSystemManager::getSingleton().getAffectorFactoryIterator();
    while (factories.hasMoreElements())
    {
        // The key has to be read before getNext, which moves the iterator on to the next entry.
        const Ogre::String key = factories.peekNextKey();
        registered[key] = factories.getNext()->getName();
    }
    for (const char* name : {"Attacher", "Linker", "Flinder"})
    {
        SCOPED_TRACE(name);
        // This must stop the test before registered[name] is used, because the map's index
        // operator would add an empty entry for a missing key.
        ASSERT_EQ(1u, registered.count(name));
        EXPECT_EQ(name, registered[name]);
    }
}

TEST(LatchfxPlugin, parametersAreSetAndReadByTheirNames)
{
    struct Case { const char* affector; const char* name; const char* value; const char* before; };
    // The last column is the text read from a fresh affector, its default. The values to set are
    // written just as the engine prints them, so that they read back unchanged.
    const Case cases[] = {
        {"Attacher", "template", "Fx/Spark", ""},
        {"Attacher", "time", "0.25", "1"},
        {"Linker", "template", "Fx/Smoke", ""},
        {"Flinder", "min", "0.5", "0"},
        {"Flinder", "max", "1.5", "0.1"},
    };
    LatchfxEngine engine;
    Ogre::ParticleSystem* system = engine.scene()->createParticleSystem("holder", 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.affector) + " " + c.name);
        // Each case adds an affector of its own to the one holder, so a value set by an earlier
        // case can't disturb the default expected here.
        Ogre::ParticleAffector* affector = system->addAffector(c.affector);
        EXPECT_EQ(c.affector, affector->getType());
        EXPECT_EQ(c.before, affector->getParameter(c.name));
        EXPECT_TRUE(affector->setParameter(c.name, c.value));
        EXPECT_EQ(c.value, affector->getParameter(c.name));
    }
}

TEST(LatchfxPlugin, descriptionIsNotAParameterName)
{
    LatchfxEngine engine;
    Ogre::ParticleSystem* system = engine.scene()->createParticleSystem("holder", 1);
    auto* flinder = dynamic_cast<Latchfx::FlinderAffector*>(system->addAffector("Flinder"));
    ASSERT_NE(nullptr, flinder);
    // A name outside the dictionary makes setParameter return false, and the minimum keeps its
    // default of 0.
    EXPECT_FALSE(flinder->setParameter("min velo", "0.7"));
    EXPECT_EQ(0.0f, flinder->getMin());
}

TEST(LatchfxPlugin, affectorsOfOneKindShareOneDictionary)
{
    LatchfxEngine engine;
    Ogre::ParticleSystem* first = engine.scene()->createParticleSystem("first", 1);
    Ogre::ParticleSystem* second = engine.scene()->createParticleSystem("second", 1);
    const Ogre::ParticleAffector* a = first->addAffector("Attacher");
    const Ogre::ParticleAffector* b = second->addAffector("Attacher");
    ASSERT_NE(nullptr, a->getParamDictionary());
    // This compares pointers, so both affectors must refer to the very same dictionary and not to
    // equal copies. Its two entries are "template" and "time".
    EXPECT_EQ(a->getParamDictionary(), b->getParamDictionary());
    EXPECT_EQ(2u, a->getParameters().size());
}

TEST(LatchfxPlugin, effectWithAllThreeAffectorsRunsWithoutAWindow)
{
    LatchfxEngine engine;
    engine.parseScript(DEBRIS_SCRIPT);
    Ogre::ParticleSystem* debris = engine.place("debris", "Fx/Debris", Ogre::Vector3(0, 0, 50));
    ASSERT_NE(nullptr, debris);
    const std::uint16_t synchronised = OgreExt::Math::GetRandomPos();

    // Sixty frames of 0.05 seconds make 3 seconds, three times a debris particle's life, so births
    // and deaths have balanced out before the counts are taken.
    for (int frame = 0; frame < 60; ++frame)
    {
        // The node moves before the update, so the companion must have caught up within the same
        // frame for the positions below to agree.
        debris->getParentSceneNode()->translate(1, 0, 0);
        debris->_update(0.05f);
        for (Ogre::ParticleSystem* child : OgreExt::AttachedSystems::getAttachedSystems(debris))
            child->_update(0.05f);
    }

    EXPECT_EQ(synchronised, OgreExt::Math::GetRandomPos());
    // The indices follow the order of the affector blocks in the script.
    auto* attacher = dynamic_cast<Latchfx::AttachAffector*>(debris->getAffector(0));
    auto* linker = dynamic_cast<Latchfx::LinkAffector*>(debris->getAffector(1));
    auto* flinder = dynamic_cast<Latchfx::FlinderAffector*>(debris->getAffector(2));
    ASSERT_TRUE(attacher && linker && flinder);
    // Ten particles a second, each with a child for half its one-second life.
    EXPECT_EQ(5u, attacher->getChildren().size());
    ASSERT_NE(nullptr, linker->getCompanion());
    EXPECT_EQ(debris->getParentSceneNode()->_getDerivedPosition(),
              linker->getCompanion()->getParentSceneNode()->_getDerivedPosition());
    EXPECT_NE(Ogre::Matrix3::ZERO, flinder->getRotation());
    // Five sparks from the Attacher and one smoke companion from the Linker make six.
    EXPECT_EQ(6u, OgreExt::AttachedSystems::getAttachedSystems(debris).size());
}
