#include "OgreExt/ParticleSystems.h"

#include "HeadlessParticleScene.h"
#include "OgreExt/AttachedSystems.h"
#include "OgreExt/ParticlePosition.h"

#include <gtest/gtest.h>

using OgreExt::ParticleSystems;

TEST(ParticleSystems, createFromAMissingTemplateGivesNull)
{
    HeadlessParticleScene scene;
    scene.parsePlainTemplate();
    EXPECT_FALSE(ParticleSystems::hasTemplate("Fx/None"));
    EXPECT_EQ(nullptr, ParticleSystems::createSystem("smoke", "Fx/None"));
    EXPECT_FALSE(scene.scene()->hasParticleSystem("smoke"));

    Ogre::ParticleSystem* smoke = ParticleSystems::createSystem("smoke", "Fx/Plain");
    ASSERT_NE(nullptr, smoke);
    EXPECT_EQ(scene.scene(), smoke->_getManager());
    EXPECT_EQ(smoke, ParticleSystems::getSystem("smoke"));
    EXPECT_EQ(nullptr, ParticleSystems::createSystem("smoke", "Fx/Plain"));
    EXPECT_EQ(nullptr, ParticleSystems::getSystem("fire"));
}

TEST(ParticleSystems, ownerDecidesTheSceneManager)
{
    HeadlessParticleScene scene;
    scene.parsePlainTemplate();
    Ogre::SceneManager* other = scene.root()->createSceneManager();
    Ogre::ParticleSystem* owner = other->createParticleSystem("owner", "Fx/Plain");
    Ogre::ParticleSystem* child = ParticleSystems::createSystem("child", "Fx/Plain", owner);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(other, child->_getManager());
    EXPECT_EQ(nullptr, ParticleSystems::getSystem("child"));
    EXPECT_EQ(child, ParticleSystems::getSystem("child", other));
    ParticleSystems::destroySystem("child", other);
    EXPECT_FALSE(other->hasParticleSystem("child"));
}

TEST(ParticleSystems, withoutASceneManagerNothingIsMade)
{
    HeadlessParticleScene scene;
    scene.parsePlainTemplate();
    ParticleSystems::setSceneManager(nullptr);
    EXPECT_EQ(nullptr, ParticleSystems::createSystem("smoke", "Fx/Plain"));
    EXPECT_EQ(nullptr, ParticleSystems::getSystem("smoke"));
    ParticleSystems::clear();
    ParticleSystems::setSceneManager(scene.scene());
}

TEST(ParticleSystems, destroyDetachesUnregistersAndRemovesTheOffsetNode)
{
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* owner = scene.placeBare("owner");
    Ogre::ParticleSystem* smoke = scene.placeBare("smoke");
    Ogre::SceneNode* node = smoke->getParentSceneNode();
    OgreExt::ParticlePosition::setSystemPosition(smoke, Ogre::Vector3(0, 1, 0));
    OgreExt::AttachedSystems::registerAttachedSystem(owner, smoke);
    ASSERT_EQ(1u, node->numChildren());

    ParticleSystems::destroySystem("smoke");
    EXPECT_FALSE(scene.scene()->hasParticleSystem("smoke"));
    EXPECT_EQ(0u, node->numChildren());
    EXPECT_TRUE(OgreExt::AttachedSystems::getAttachedSystems(owner).empty());
    ParticleSystems::destroySystem("smoke");
    ParticleSystems::destroySystem(static_cast<Ogre::ParticleSystem*>(nullptr));
}

TEST(ParticleSystems, clearLeavesNoSystem)
{
    HeadlessParticleScene scene;
    scene.parsePlainTemplate();
    for (const char* name : {"a", "b", "c"})
        ASSERT_NE(nullptr, ParticleSystems::createSystem(name, "Fx/Plain"));
    scene.placeBare("d");
    ParticleSystems::clear();
    EXPECT_TRUE(scene.scene()->getMovableObjects("ParticleSystem").empty());
}
