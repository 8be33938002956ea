/*
 * Checks the counting of scene nodes, the collecting of attached objects and the figures for a
 * missing render target. The engine is started without plug-ins or a window, because the scene
 * graph can be built and counted without drawing.
 */
#include "OgreExt/RenderStatistics.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLight.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

using OgreExt::RenderStatistics;

namespace
{
class RenderStatisticsTest : public ::testing::Test
{
protected:
    // The order matters. The log exists before the root, so the engine logs there, with file
    // output suppressed. The buffer manager keeps buffers in plain memory, as no render system
    // supplies one, and is there before the materials are initialised.
    RenderStatisticsTest()
    {
        mLogs.createLog("statistics-test.log", true, false, true);
        mRoot = new Ogre::Root("", "", "");
        mBuffers = new Ogre::DefaultHardwareBufferManager();
        Ogre::MaterialManager::getSingleton().initialise();
        sceneManager = mRoot->createSceneManager();
    }
    ~RenderStatisticsTest() override
    {
        // The root goes first, so that whatever it still holds is released while the buffer
        // manager exists. The log manager is a member and is destroyed after this body.
        delete mRoot;
        delete mBuffers;
    }
    Ogre::LogManager mLogs;
    Ogre::Root* mRoot;
    Ogre::DefaultHardwareBufferManager* mBuffers;
    Ogre::SceneManager* sceneManager;
};
}

TEST_F(RenderStatisticsTest, countsTheNodesInTheGraphOnly)
{
    EXPECT_EQ(1u, RenderStatistics::countSceneNodes(sceneManager));
    Ogre::SceneNode* a = sceneManager->getRootSceneNode()->createChildSceneNode();
    a->createChildSceneNode()->createChildSceneNode();
    sceneManager->getRootSceneNode()->createChildSceneNode();
    sceneManager->createSceneNode("detached");
    // The root, a, the two nodes below it and its sibling make 5. The detached node has no parent
    // and is left out.
    EXPECT_EQ(5u, RenderStatistics::countSceneNodes(sceneManager));
    EXPECT_EQ(0u, RenderStatistics::countSceneNodes(nullptr));
}

// Made nodes count whether in the graph or not, until they are destroyed.
TEST_F(RenderStatisticsTest, countsAllNodesTheManagerMadeUntilTheyAreDestroyed)
{
    EXPECT_EQ(1u, RenderStatistics::countAllSceneNodes(sceneManager));
    Ogre::SceneNode* a = sceneManager->getRootSceneNode()->createChildSceneNode();
    a->createChildSceneNode()->createChildSceneNode();
    Ogre::SceneNode* detached = sceneManager->createSceneNode("detached");
    // Here the detached node counts: the root, a, the two below it and the detached one make 5.
    EXPECT_EQ(5u, RenderStatistics::countAllSceneNodes(sceneManager));
    sceneManager->destroySceneNode(detached);
    a->removeAndDestroyAllChildren();
    // Removing the children also destroys the grandchild, which leaves the root and a.
    EXPECT_EQ(2u, RenderStatistics::countAllSceneNodes(sceneManager));
    EXPECT_EQ(0u, RenderStatistics::countAllSceneNodes(nullptr));
}

TEST_F(RenderStatisticsTest, collectsObjectsOfTheWholeSubtreeDepthFirst)
{
    Ogre::SceneNode* top = sceneManager->getRootSceneNode()->createChildSceneNode();
    Ogre::SceneNode* child = top->createChildSceneNode();
    Ogre::Light* first = sceneManager->createLight("first");
    Ogre::Light* second = sceneManager->createLight("second");
    Ogre::Light* elsewhere = sceneManager->createLight("elsewhere");
    // The child's light is attached first on purpose: the result must follow the tree, with a
    // node's own objects before those of its children. The light on the root lies outside the
    // subtree and must not appear.
    child->attachObject(second);
    top->attachObject(first);
    sceneManager->getRootSceneNode()->attachObject(elsewhere);
    std::vector<Ogre::MovableObject*> objects;
    RenderStatistics::collectAttachedObjects(top, objects);
    EXPECT_EQ((std::vector<Ogre::MovableObject*>{first, second}), objects);
}

TEST_F(RenderStatisticsTest, missingTargetGivesZeros)
{
    // Without a target the figures stay at zero, so a caller can show them before a window exists.
    const RenderStatistics stats = RenderStatistics::of(nullptr);
    EXPECT_EQ(0.0f, stats.avgFPS);
    EXPECT_EQ(0u, stats.renderCount);
}
