/*
 * Follows the companion system that a Linker affector makes for its owner through naming, creation
 * on the first update, following, replacement and destruction. Tests step just the owner and then
 * look at the companion through the affector, the scene manager or AttachedSystems. Companion
 * names come from a counter reached through the class and not through one affector, so tests read
 * it beforehand and expect values relative to it.
 */
#include "LatchfxEngine.h"
#include "LinkAffector.h"

#include <OgreExt/AttachedSystems.h>
#include <OgreExt/ParticlePosition.h>

#include <gtest/gtest.h>

namespace
{
using Latchfx::LinkAffector;

std::string linkScript(const std::string& companionTemplate)
{
    // Fx/Companion is defined in every case, so a different argument leaves the Linker with an
    // unknown template. Fx/Link has no emitter, which means the affector has to work without a
    // single live particle.
    return "particle_system Fx/Companion\n{\n    quota 1\n}\n"
           "particle_system Fx/Link\n{\n    quota 1\n"
           "    affector Linker\n    {\n        template "
        + companionTemplate + "\n    }\n}\n";
}

LinkAffector* linkerOf(Ogre::ParticleSystem* system)
{
    return dynamic_cast<LinkAffector*>(system->getAffector(0));
}

Ogre::Vector3 worldPosition(const Ogre::ParticleSystem* system)
{
    // The derived position includes the parent nodes, so an offset held by a node above the
    // system's own counts too.
    return system->getParentSceneNode()->_getDerivedPosition();
}

constexpr float FRAME = 0.1f;
}

TEST(LinkAffector, companionNamesCountInHexadecimal)
{
    struct Case { std::uint32_t count; const char* name; };
    // The digits are lower case and unpadded: 26 is 1a in hexadecimal, giving "_u1a" before the
    // rest. The last case is the largest 32-bit count, with eight digits.
    const Case cases[] = {{1, "_u1LinkAffectorT"}, {26, "_u1aLinkAffectorT"}, {0xffffffffu, "_uffffffffLinkAffectorT"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.name, LinkAffector::makeCompanionName(c.count, "T"));
}

TEST(LinkAffector, companionIsMadeOnTheFirstFrameAndFollowsTheOwnersNode)
{
    LatchfxEngine engine;
    engine.parseScript(linkScript("Fx/Companion"));
    Ogre::ParticleSystem* owner = engine.place("owner", "Fx/Link", Ogre::Vector3(5, 0, 0));
    ASSERT_NE(nullptr, owner);
    LinkAffector* linker = linkerOf(owner);
    ASSERT_NE(nullptr, linker);
    EXPECT_TRUE(linker->getCompanionName().empty());

    // The counter goes up before the name is made, so the next name uses the present value plus
    // one. It must be read before the update.
    const std::uint32_t count = LinkAffector::getLinkCounter() + 1;
    owner->_update(FRAME);
    EXPECT_EQ(LinkAffector::makeCompanionName(count, "Fx/Companion"), linker->getCompanionName());
    Ogre::ParticleSystem* companion = linker->getCompanion();
    ASSERT_NE(nullptr, companion);
    EXPECT_EQ(owner, OgreExt::AttachedSystems::getParentForAttached(companion));
    EXPECT_EQ(worldPosition(owner), worldPosition(companion));

    owner->getParentSceneNode()->setPosition(-20, 3, 7);
    owner->_update(FRAME);
    EXPECT_EQ(Ogre::Vector3(-20, 3, 7), worldPosition(companion));
    EXPECT_EQ(worldPosition(owner), worldPosition(companion));
    // The companion made on the first frame is kept and moved, not replaced.
    EXPECT_EQ(companion, linker->getCompanion());
}

TEST(LinkAffector, companionTakesTheOwnersSystemPosition)
{
    LatchfxEngine engine;
    engine.parseScript(linkScript("Fx/Companion"));
    Ogre::ParticleSystem* owner = engine.place("owner", "Fx/Link", Ogre::Vector3(5, 0, 0));
    ASSERT_NE(nullptr, owner);
    OgreExt::ParticlePosition::setSystemPosition(owner, Ogre::Vector3(0, 2, 0));
    owner->_update(FRAME);
    Ogre::ParticleSystem* companion = linkerOf(owner)->getCompanion();
    ASSERT_NE(nullptr, companion);
    EXPECT_EQ(Ogre::Vector3(0, 2, 0), OgreExt::ParticlePosition::systemPosition(companion));
    // The owner's node at (5, 0, 0) and the system position (0, 2, 0) add up to (5, 2, 0).
    EXPECT_EQ(Ogre::Vector3(5, 2, 0), worldPosition(companion));

    OgreExt::ParticlePosition::setSystemPosition(owner, Ogre::Vector3(1, 0, 0));
    // Both parts are replaced, not added to: the base node at (0, 0, -4) plus the system position
    // (1, 0, 0) gives (1, 0, -4).
    OgreExt::ParticlePosition::getBaseNode(owner)->setPosition(0, 0, -4);
    owner->_update(FRAME);
    EXPECT_EQ(worldPosition(owner), worldPosition(companion));
    EXPECT_EQ(Ogre::Vector3(1, 0, -4), worldPosition(companion));
}

TEST(LinkAffector, missingTemplateIsAskedForEveryFrameUnderANewName)
{
    LatchfxEngine engine;
    engine.parseScript(linkScript("Fx/NoSuchTemplate"));
    Ogre::ParticleSystem* owner = engine.place("owner", "Fx/Link");
    ASSERT_NE(nullptr, owner);
    const std::uint32_t before = LinkAffector::getLinkCounter();
    LatchfxEngine::run(owner, 3, FRAME);
    // Each of the three frames tries again and uses up one number. The affector keeps the name of
    // its last attempt even though no companion came of it.
    EXPECT_EQ(before + 3, LinkAffector::getLinkCounter());
    EXPECT_EQ(LinkAffector::makeCompanionName(before + 3, "Fx/NoSuchTemplate"), linkerOf(owner)->getCompanionName());
    EXPECT_EQ(nullptr, linkerOf(owner)->getCompanion());
}

TEST(LinkAffector, companionDestroyedElsewhereIsMadeAgainUnderANewName)
{
    LatchfxEngine engine;
    engine.parseScript(linkScript("Fx/Companion"));
    Ogre::ParticleSystem* owner = engine.place("owner", "Fx/Link");
    ASSERT_NE(nullptr, owner);
    owner->_update(FRAME);
    const Ogre::String firstName = linkerOf(owner)->getCompanionName();
    // The companion is removed through the scene manager, without a call to the affector, which
    // must find out by itself on its next frame.
    engine.scene()->destroyParticleSystem(firstName);
    EXPECT_TRUE(OgreExt::AttachedSystems::getAttachedSystems(owner).empty());

    owner->_update(FRAME);
    ASSERT_NE(nullptr, linkerOf(owner)->getCompanion());
    EXPECT_NE(firstName, linkerOf(owner)->getCompanionName());
    EXPECT_EQ(owner->getParentSceneNode(), linkerOf(owner)->getCompanion()->getParentSceneNode());
}

TEST(LinkAffector, destroyingTheOwnerDestroysItsCompanion)
{
    LatchfxEngine engine;
    engine.parseScript(linkScript("Fx/Companion"));
    Ogre::ParticleSystem* owner = engine.place("owner", "Fx/Link");
    ASSERT_NE(nullptr, owner);
    owner->_update(FRAME);
    const Ogre::String name = linkerOf(owner)->getCompanionName();
    // Without this check the final expectation would also pass if the companion had never been
    // made.
    ASSERT_TRUE(engine.scene()->hasParticleSystem(name));
    // The owner and its affector are gone after this call, so the last check relies on the name
    // copied beforehand.
    OgreExt::ParticleSystems::destroySystem(owner);
    EXPECT_FALSE(engine.scene()->hasParticleSystem(name));
}
