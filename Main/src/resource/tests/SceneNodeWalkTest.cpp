/*
 * Checks that collectAttachedObjects gathers the objects attached to a scene node and to the nodes
 * beneath it, in a fixed order and without repeats. SceneFixture supplies a scene manager from an
 * Ogre root that has no plugins or configuration.
 */
#include "SceneNodeWalk.h"

#include <gtest/gtest.h>

#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>

namespace
{
class SceneFixture
{
public:
    SceneFixture()
    {
        mRoot = new Ogre::Root("", "", "");
        // Stands in for the buffer manager that a render system would bring, as none is loaded
        // here.
        mBuffers = new Ogre::DefaultHardwareBufferManager();
        Ogre::MaterialManager::getSingleton().initialise();
        scene = mRoot->createSceneManager();
    }
    ~SceneFixture()
    {
        delete mRoot;   // before the buffer manager
        delete mBuffers;
    }
    Ogre::SceneManager* scene = nullptr;

private:
    Ogre::Root* mRoot = nullptr;
    Ogre::DefaultHardwareBufferManager* mBuffers = nullptr;
};
}

TEST(SceneNodeWalk, collectsDepthFirstWithoutDuplicates)
{
    SceneFixture f;
    Ogre::SceneNode* top = f.scene->getRootSceneNode()->createChildSceneNode("top");
    Ogre::SceneNode* left = top->createChildSceneNode("left");
    Ogre::SceneNode* leftLeaf = left->createChildSceneNode("leftLeaf");
    Ogre::SceneNode* right = top->createChildSceneNode("right");
    Ogre::MovableObject* onTop = f.scene->createLight("onTop");
    Ogre::MovableObject* onLeaf = f.scene->createLight("onLeaf");
    Ogre::MovableObject* onRight = f.scene->createManualObject("onRight");
    Ogre::MovableObject* onLeft = f.scene->createLight("onLeft");
    Ogre::MovableObject* elsewhere = f.scene->createLight("elsewhere");
    top->attachObject(onTop);
    leftLeaf->attachObject(onLeaf);
    right->attachObject(onRight);
    left->attachObject(onLeft);
    // Attached beside top, not beneath it, so it must stay out of the result.
    f.scene->getRootSceneNode()->createChildSceneNode()->attachObject(elsewhere);

    // The list starts with an object that the walk will meet again; it keeps its place and is not
    // added twice.
    std::vector<Ogre::MovableObject*> list = {onRight};
    // The result is 4 although only three objects are new. A node's own objects come before those
    // of its children, hence onTop, onLeft, onLeaf.
    EXPECT_EQ(4u, collectAttachedObjects(top, &list));
    const std::vector<Ogre::MovableObject*> expected = {onRight, onTop, onLeft, onLeaf};
    EXPECT_EQ(expected, list);
}

TEST(SceneNodeWalk, nullNodeOrListGivesZero)
{
    SceneFixture f;
    std::vector<Ogre::MovableObject*> list;
    EXPECT_EQ(0u, collectAttachedObjects(nullptr, &list));
    EXPECT_EQ(0u, collectAttachedObjects(f.scene->getRootSceneNode(), nullptr));
}
