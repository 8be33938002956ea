/*
 * Checks the mapping from world positions to screen positions, which run from -1 to 1 on both
 * axes, and the test of a disc against a screen rectangle built on it. The fixture sets up one
 * camera whose numbers can be worked out by hand. The tests build a ScreenProjection from that
 * camera, or from the two matrices of another projection, and compare its answers with those
 * numbers.
 */
#include "OgreExt/ScreenProjection.h"

#include "HeadlessEngine.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

using OgreExt::ScreenProjection;
using OgreExt::ScreenRect;

namespace
{
// A square view with a 90-degree field: at distance d the screen's edges lie
// d to each side, so world positions map to screen positions by hand.
class ScreenProjectionTest : public ::testing::Test
{
protected:
    // The engine member is declared before the scene, so it is ready when this initialiser uses
    // it, and it is destroyed after the other members.
    ScreenProjectionTest() : scene(engine.root()->createSceneManager())
    {
        camera = scene->createCamera("Eye");
        camera->setAspectRatio(1.0f);
        camera->setFOVy(Ogre::Degree(90));
        camera->setNearClipDistance(1.0f);
        Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode();
        node->attachObject(camera);
        node->setPosition(0, 0, 100);
        // No frame is rendered here, so the node has to be updated by hand for its position to
        // reach the camera. The camera then stands at z = 100 and looks along negative z, which
        // puts the plane z = 0 at distance 100: x = 50 lands at 50 / 100 = 0.5.
        node->_update(true, false);
    }

    HeadlessEngine engine;
    Ogre::SceneManager* scene;
    Ogre::Camera* camera = nullptr;
};
}

TEST_F(ScreenProjectionTest, screenAxesRunRightAndUpAndPointsBehindAreNotProjected)
{
    const ScreenProjection projection(*camera);
    struct Case
    {
        const char* label;
        Ogre::Vector3 world;
        bool projected;
        Ogre::Vector2 screen;
    };
    const Case cases[] = {
        {"straight ahead", {0, 0, 0}, true, {0, 0}},
        {"right half", {50, 0, 0}, true, {0.5f, 0}},
        {"upper half", {0, 50, 0}, true, {0, 0.5f}},
        {"lower left corner", {-100, -100, 0}, true, {-1, -1}},
        {"behind the camera", {0, 0, 150}, false, {0, 0}},
        {"beside the camera in its plane", {10, 0, 100}, false, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The value 7, 7 lies off the screen and marks the output as untouched: a point that is
        // not projected must leave it as it was.
        Ogre::Vector2 screen(7, 7);
        ASSERT_EQ(c.projected, projection.project(c.world, screen));
        EXPECT_EQ(c.projected, projection.isInFront(c.world));
        if (!c.projected)
        {
            EXPECT_EQ(Ogre::Vector2(7, 7), screen);
            continue;
        }
        EXPECT_NEAR(c.screen.x, screen.x, 1e-5f);
        EXPECT_NEAR(c.screen.y, screen.y, 1e-5f);
    }
}

TEST_F(ScreenProjectionTest, matricesHandedOnProjectAsTheCameraDoes)
{
    // A receiver rebuilds the projection from the two matrices a sender read.
    const ScreenProjection sender(*camera);
    const ScreenProjection receiver(sender.getProjection(), sender.getView());
    Ogre::Vector2 a, b;
    ASSERT_TRUE(sender.project(Ogre::Vector3(30, -20, 10), a));
    ASSERT_TRUE(receiver.project(Ogre::Vector3(30, -20, 10), b));
    // Exact equality is wanted, since both sides calculate with the same matrices.
    EXPECT_EQ(a, b);
}

TEST_F(ScreenProjectionTest, aDiscTouchesARectangleByItsScreenRadiusOfAtLeastTheMinimum)
{
    const ScreenProjection projection(*camera);
    // The corners are given as right, top and then left, bottom, and fromCorners has to sort them.
    const ScreenRect rect = ScreenRect::fromCorners(0.5f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(0.0f, rect.left);
    EXPECT_EQ(0.5f, rect.right);
    EXPECT_EQ(0.0f, rect.bottom);
    EXPECT_EQ(0.5f, rect.top);
    // The vector is three units long on purpose: only its direction may count, or the radii below
    // would come out three times too large.
    const Ogre::Vector3 right = Ogre::Vector3::UNIT_X * 3.0f;
    struct Case
    {
        const char* label;
        Ogre::Vector3 centre;
        float radius;
        bool touches;
    };
    // At distance 100 one world unit is 0.01 of the screen's half width; a
    // disc's screen radius is half its world radius.
    const Case cases[] = {
        {"inside", {20, 20, 0}, 1.0f, true},
        {"left of it, reached by its radius", {-4, 20, 0}, 10.0f, true},
        {"left of it, out of reach", {-6, 20, 0}, 10.0f, false},
        {"tiny, reached by the minimum radius", {-1.1f, 20, 0}, 0.01f, true},
        {"tiny, beyond the minimum radius", {-1.3f, 20, 0}, 0.01f, false},
        {"above it", {20, 60, 0}, 1.0f, false},
        {"behind the camera", {20, 20, 200}, 500.0f, false},
    };
    // A radius of 10 gives 0.05 on the screen. A centre at x = -4 lies at -0.04 and reaches past
    // the left edge at 0, one at -6 lies at -0.06 and falls 0.01 short. The tiny discs at -0.011
    // and -0.013 enclose the minimum radius between them.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.touches, projection.discTouches(c.centre, c.radius, right, rect));
    }
}
