/*
 * Checks the registry that links a particle system to the one it is attached to, and the scene
 * node handed out for attaching. The tests build a headless scene, place bare systems in it and
 * read the links from both ends, from child to parent and from parent to children. Links must also
 * vanish when the scene manager destroys a system and nobody unregisters it.
 */
#include "OgreExt/AttachedSystems.h"

#include "HeadlessParticleScene.h"

#include <gtest/gtest.h>

using OgreExt::AttachedSystems;

TEST(AttachedSystems, registryKeepsOwnersAndChildrenBothWays)
{
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* owner = scene.placeBare("owner");
    Ogre::ParticleSystem* other = scene.placeBare("other");
    Ogre::ParticleSystem* a = scene.placeBare("a");
    Ogre::ParticleSystem* b = scene.placeBare("b");

    AttachedSystems::registerAttachedSystem(owner, a);
    AttachedSystems::registerAttachedSystem(owner, b);
    EXPECT_EQ(owner, AttachedSystems::getParentForAttached(a));
    EXPECT_EQ((std::vector<Ogre::ParticleSystem*>{a, b}), AttachedSystems::getAttachedSystems(owner));

    // The parent must match: unregistering under a system that is not the parent changes nothing.
    AttachedSystems::unregisterAttachedSystem(other, a);
    EXPECT_EQ(owner, AttachedSystems::getParentForAttached(a));

    // A child has one parent at a time, so registering it again moves it and leaves only b with
    // the first owner.
    AttachedSystems::registerAttachedSystem(other, a);
    EXPECT_EQ(other, AttachedSystems::getParentForAttached(a));
    EXPECT_EQ(std::vector<Ogre::ParticleSystem*>{b}, AttachedSystems::getAttachedSystems(owner));

    // A system as its own parent and a null parent are both refused, and the link already there
    // survives.
    AttachedSystems::registerAttachedSystem(b, b);
    AttachedSystems::registerAttachedSystem(nullptr, b);
    EXPECT_EQ(owner, AttachedSystems::getParentForAttached(b));

    AttachedSystems::unregisterAttachedSystem(owner, b);
    EXPECT_EQ(nullptr, AttachedSystems::getParentForAttached(b));
    EXPECT_TRUE(AttachedSystems::getAttachedSystems(owner).empty());
}

TEST(AttachedSystems, destroyingASystemByAnyPathTakesItOut)
{
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* owner = scene.placeBare("owner");
    Ogre::ParticleSystem* child = scene.placeBare("child");
    Ogre::ParticleSystem* grandchild = scene.placeBare("grandchild");
    AttachedSystems::registerAttachedSystem(owner, child);
    AttachedSystems::registerAttachedSystem(child, grandchild);

    // The middle of the chain goes, so both its roles must be cleared: its entry in the owner's
    // list and its place as the grandchild's parent.
    scene.scene()->destroyParticleSystem(child);
    EXPECT_TRUE(AttachedSystems::getAttachedSystems(owner).empty());
    EXPECT_EQ(nullptr, AttachedSystems::getParentForAttached(grandchild));
}

TEST(AttachedSystems, watchingKeepsTheListenerThatWasThere)
{
    struct Listener : Ogre::MovableObject::Listener
    {
        int destroyed = 0;
        void objectDestroyed(Ogre::MovableObject*) override { ++destroyed; }
    } listener;
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* owner = scene.placeBare("owner");
    Ogre::ParticleSystem* child = scene.placeBare("child");
    // Ogre gives a movable object a single listener slot. Setting this one before registering
    // shows that watching the child does not push it out: it is still told of the destruction,
    // exactly once.
    child->setListener(&listener);
    AttachedSystems::registerAttachedSystem(owner, child);
    scene.scene()->destroyParticleSystem(child);
    EXPECT_EQ(1, listener.destroyed);
    EXPECT_TRUE(AttachedSystems::getAttachedSystems(owner).empty());
}

TEST(AttachedSystems, attachRootIsOneNodePerSceneAndOutlivesNoScene)
{
    HeadlessParticleScene scene;
    EXPECT_EQ(nullptr, AttachedSystems::getSceneNodeForAttach(nullptr));
    Ogre::SceneNode* root = AttachedSystems::getSceneNodeForAttach(scene.scene());
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(scene.scene()->getRootSceneNode(), root->getParentSceneNode());
    EXPECT_EQ(root, AttachedSystems::getSceneNodeForAttach(scene.scene()));

    Ogre::SceneManager* other = scene.root()->createSceneManager();
    EXPECT_NE(root, AttachedSystems::getSceneNodeForAttach(other));

    // clearScene() destroys the nodes below the root, so a remembered pointer would dangle and the
    // next call must supply a live node. The two addresses are not compared, as the allocator may
    // reuse the old one.
    scene.scene()->clearScene();
    Ogre::SceneNode* again = AttachedSystems::getSceneNodeForAttach(scene.scene());
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(scene.scene()->getRootSceneNode(), again->getParentSceneNode());
}
