/*
 * Checks how a particle system is given an offset from the scene node it hangs on. A non-zero
 * offset puts an extra node between the base node and the system, and the offset itself is
 * remembered per system. The tests follow that record through moving, late attachment and
 * destruction.
 */
#include "OgreExt/ParticlePosition.h"

#include "HeadlessParticleScene.h"

#include <gtest/gtest.h>

using OgreExt::ParticlePosition;

namespace
{
Ogre::Vector3 worldPosition(const Ogre::ParticleSystem* system)
{
    return system->getParentSceneNode()->_getDerivedPosition();
}
}

TEST(ParticlePosition, offsetPlacesTheSystemBesideItsNode)
{
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* system = scene.placeBare("smoke", Ogre::Vector3(10, 0, 0));
    Ogre::SceneNode* base = system->getParentSceneNode();
    EXPECT_EQ(Ogre::Vector3::ZERO, ParticlePosition::systemPosition(system));
    EXPECT_EQ(nullptr, ParticlePosition::getOffsetNode(system));

    ParticlePosition::setSystemPosition(system, Ogre::Vector3(0, 3, 0));
    EXPECT_EQ(Ogre::Vector3(0, 3, 0), ParticlePosition::systemPosition(system));
    // The world position is the base plus the offset: (10, 0, 0) + (0, 3, 0) = (10, 3, 0).
    EXPECT_EQ(Ogre::Vector3(10, 3, 0), worldPosition(system));
    EXPECT_EQ(base, ParticlePosition::getBaseNode(system));
    Ogre::SceneNode* offsetNode = ParticlePosition::getOffsetNode(system);
    ASSERT_NE(nullptr, offsetNode);

    // A second offset replaces the first and reuses its node. Adding a node per call would nest
    // them and sum the offsets.
    ParticlePosition::setSystemPosition(system, Ogre::Vector3(0, 0, -1));
    EXPECT_EQ(offsetNode, system->getParentSceneNode());
    EXPECT_EQ(1u, base->numChildren());
    // The base node stays the one to move. Its new (0, 5, 0) plus the offset (0, 0, -1) gives (0,
    // 5, -1).
    base->setPosition(0, 5, 0);
    EXPECT_EQ(Ogre::Vector3(0, 5, -1), worldPosition(system));
}

TEST(ParticlePosition, systemOnNoNodeIsPlacedOnceItHangsSomewhere)
{
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* system = scene.scene()->createParticleSystem("loose", 10);
    // With no parent there is nowhere to put an offset node, so the value is only remembered.
    ParticlePosition::setSystemPosition(system, Ogre::Vector3(1, 2, 3));
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), ParticlePosition::systemPosition(system));
    EXPECT_EQ(nullptr, ParticlePosition::getBaseNode(system));

    Ogre::SceneNode* node = scene.scene()->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(1, 1, 1));
    node->attachObject(system);
    // Attaching alone does not apply the remembered offset; setting it again does. The node at (1,
    // 1, 1) plus (1, 2, 3) gives (2, 3, 4).
    ParticlePosition::setSystemPosition(system, ParticlePosition::systemPosition(system));
    EXPECT_EQ(Ogre::Vector3(2, 3, 4), worldPosition(system));
    EXPECT_EQ(node, ParticlePosition::getBaseNode(system));
}

TEST(ParticlePosition, zeroOnASystemWithoutOffsetMakesNoNode)
{
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* system = scene.placeBare("smoke");
    Ogre::SceneNode* base = system->getParentSceneNode();
    // A zero offset needs no extra node, so the system stays directly on its base.
    ParticlePosition::setSystemPosition(system, Ogre::Vector3::ZERO);
    EXPECT_EQ(base, system->getParentSceneNode());
    EXPECT_EQ(0u, base->numChildren());
}

TEST(ParticlePosition, destroyedSystemLeavesNoRecord)
{
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* system = scene.placeBare("smoke");
    ParticlePosition::setSystemPosition(system, Ogre::Vector3(0, 3, 0));
    const Ogre::ParticleSystem* gone = system;
    // The system is destroyed through the scene manager and not through the layer, so the record
    // has to disappear without an explicit call.
    scene.scene()->destroyParticleSystem(system);
    // Only the key is used: a new system at the same address must start at zero.
    EXPECT_EQ(Ogre::Vector3::ZERO, ParticlePosition::systemPosition(gone));
}
