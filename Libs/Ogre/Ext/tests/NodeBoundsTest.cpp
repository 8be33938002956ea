/*
 * Checks that a scene node can be given fixed bounds in place of those computed from its content.
 * The box is carried by an object attached to the node, so the node's normal update turns it into
 * the world box, and releasing the bounds removes that object. The tests compare the box in node
 * space with the resulting world box.
 */
#include "OgreExt/NodeBounds.h"

#include "HeadlessEngine.h"

#include <gtest/gtest.h>

using OgreExt::NodeBounds;

namespace
{
class NodeBoundsTest : public ::testing::Test
{
protected:
    NodeBoundsTest() : scene(engine.root()->createSceneManager()) {}

    // The node's world box after the scene's update.
    static Ogre::AxisAlignedBox worldBox(Ogre::SceneNode* node)
    {
        // The world box is only recomputed by an update; without this call the tests would read
        // the box from before their last change.
        node->_update(true, false);
        return node->_getWorldAABB();
    }

    // Must stay declared before scene: members are initialised in declaration order, and the scene
    // manager is made from the engine.
    HeadlessEngine engine;
    Ogre::SceneManager* scene;
};
}

TEST_F(NodeBoundsTest, aFixedBoxBoundsTheNodeInItsOwnSpace)
{
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode("n", Ogre::Vector3(100, 0, 0));
    EXPECT_TRUE(worldBox(node).isNull());

    NodeBounds::setAABB(node, true, Ogre::Vector3(-2, -3, -4), Ogre::Vector3(2, 3, 4));
    // The node stands at x = 100, so -2 to 2 becomes 98 to 102, while the fixed box stays in node
    // space.
    EXPECT_EQ(Ogre::AxisAlignedBox(98, -3, -4, 102, 3, 4), worldBox(node));
    EXPECT_EQ(Ogre::AxisAlignedBox(-2, -3, -4, 2, 3, 4), NodeBounds::getFixedAABB(node));

    // Fixing it again replaces the box; one object carries it.
    NodeBounds::setAABB(node, true, Ogre::Vector3(-1, -1, -1), Ogre::Vector3(1, 1, 1));
    EXPECT_EQ(Ogre::AxisAlignedBox(99, -1, -1, 101, 1, 1), worldBox(node));
    EXPECT_EQ(1u, node->getAttachedObjects().size());
}

TEST_F(NodeBoundsTest, releasingTheBoxReturnsToTheComputedBounds)
{
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode("n");
    NodeBounds::setAABB(node, true, Ogre::Vector3(-5, -5, -5), Ogre::Vector3(5, 5, 5));
    NodeBounds::setAABB(node, false, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO);
    EXPECT_TRUE(node->getAttachedObjects().empty());
    EXPECT_TRUE(worldBox(node).isNull());
    EXPECT_TRUE(NodeBounds::getFixedAABB(node).isNull());
    // Releasing a node without a box, and a null node, change nothing.
    NodeBounds::setAABB(node, false, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO);
    NodeBounds::setAABB(nullptr, true, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_SCALE);
    EXPECT_TRUE(node->getAttachedObjects().empty());
}

TEST_F(NodeBoundsTest, invertedCornersFixAnEmptyBox)
{
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode("n");
    // A minimum above the maximum stands for an empty box, so both boxes come out null instead of
    // huge.
    NodeBounds::setAABB(node, true, Ogre::Vector3(100000, 100000, 100000), Ogre::Vector3(-100000, -100000, -100000));
    EXPECT_TRUE(NodeBounds::getFixedAABB(node).isNull());
    EXPECT_TRUE(worldBox(node).isNull());
}

TEST_F(NodeBoundsTest, theBoxGoesWithItsNodeAndIsNeverPicked)
{
    struct Watch : Ogre::MovableObject::Listener
    {
        void objectDestroyed(Ogre::MovableObject*) override { ++destroyed; }
        int destroyed = 0;
    } watch;
    // The box can go in two ways: released before its node is destroyed, or together with the
    // node. Either way it must be destroyed exactly once. The name "n" is free again in the second
    // pass because the first one destroyed its node.
    for (bool releasedFirst : {true, false})
    {
        SCOPED_TRACE(releasedFirst);
        watch.destroyed = 0;
        Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode("n");
        NodeBounds::setAABB(node, true, Ogre::Vector3(-5, -5, -5), Ogre::Vector3(5, 5, 5));
        Ogre::MovableObject* box = node->getAttachedObjects().front();
        // With no query flags set, no scene query mask can match the box.
        EXPECT_EQ(0u, box->getQueryFlags());
        box->setListener(&watch);
        if (releasedFirst)
            NodeBounds::setAABB(node, false, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO);
        scene->destroySceneNode(node);
        EXPECT_EQ(1, watch.destroyed);
    }
}
