/*
 * Checks PGCamera through its public calls. Position, rotation and lens are set first, then
 * update() or lookAt() runs, and only then are axes and matrices read. Most checks send a world
 * point through the view-projection matrix, where Ogre divides by w, and compare the result with
 * clip coordinates worked out by hand. The last test skips that route and hands finished matrices
 * to setTransforms().
 */
#include "PGCamera.h"

#include <gtest/gtest.h>

#include <OgreMath.h>

#include <cmath>

namespace
{
void expectVectorNear(const Ogre::Vector3& actual, const Ogre::Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

const float QUARTER_TURN = Ogre::Math::HALF_PI;
}

TEST(PGCameraTest, rotationsTurnTheAxesAsYawPitchAndRoll)
{
    struct Case
    {
        // Radians about each axis: positive x looks up, positive y turns left, positive z tips the
        // up vector towards the left.
        float aboutX, aboutY, aboutZ;
        Ogre::Vector3 forward, up, right;
    };
    const Case cases[] = {
        {0, 0, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {0, QUARTER_TURN, 0, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {QUARTER_TURN, 0, 0, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {-QUARTER_TURN, 0, 0, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
        {0, 0, QUARTER_TURN, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        // Yaw first: pitching up after turning left still looks up.
        {QUARTER_TURN, QUARTER_TURN, 0, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.aboutX << " " << c.aboutY << " " << c.aboutZ);
        PGCamera camera;
        // Away from the origin, so that a position leaking into the axes or missing from the view
        // would show.
        camera.setPosition(Ogre::Vector3(3, 4, 5));
        camera.setRotation(c.aboutX, c.aboutY, c.aboutZ);
        camera.update();
        expectVectorNear(camera.getForward(), c.forward);
        expectVectorNear(camera.getUp(), c.up);
        expectVectorNear(camera.getRight(), c.right);
        // The point ahead of the camera lies at the centre of its view.
        const Ogre::Vector3 ahead = camera.getViewProjection() * (Ogre::Vector3(3, 4, 5) + 5.0f * c.forward);
        EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    }
}

TEST(PGCameraTest, lensFixesTheFrustumAndTheInversesUndoTheTransforms)
{
    PGCamera camera;
    // Aspect 2 makes the right edge twice as far out as the top: at depth 10 they lie at x = 20
    // and y = 10, so (20, 10, -10) lands on the corner (1, 1).
    camera.setLens(90.0f, 2.0f, 1.0f, 100.0f);
    camera.update();
    // With 90 degrees the view's top edge at depth d is d above the axis.
    const Ogre::Vector3 topRight = camera.getViewProjection() * Ogre::Vector3(20, 10, -10);
    EXPECT_NEAR(topRight.x, 1.0f, 1e-5f);
    EXPECT_NEAR(topRight.y, 1.0f, 1e-5f);
    // Clip depth runs from -1 on the near plane, here 1 ahead, to 1 on the far plane, 100 ahead.
    expectVectorNear(camera.getViewProjection() * Ogre::Vector3(0, 0, -1), {0, 0, -1});
    expectVectorNear(camera.getViewProjection() * Ogre::Vector3(0, 0, -100), {0, 0, 1}, 1e-4f);
    const Ogre::Matrix4 product = camera.getInverseViewProjection() * camera.getViewProjection();
    const Ogre::Matrix4 views = camera.getInverseView() * camera.getView();
    const Ogre::Matrix4 projections = camera.getInverseProjection() * camera.getProjection();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const float identity = row == column ? 1.0f : 0.0f;
            EXPECT_NEAR(product[row][column], identity, 1e-5f);
            EXPECT_NEAR(views[row][column], identity, 1e-5f);
            EXPECT_NEAR(projections[row][column], identity, 1e-5f);
        }
}

TEST(PGCameraTest, lookAtAimsAlongTheForwardAndKeepsTheScreenUpright)
{
    // Lengths differ from 1 on purpose, since the forward must come back unscaled. The fifth entry
    // is not quite vertical but within the 0.0001 limit used below, so it counts as vertical.
    const Ogre::Vector3 forwards[] = {
        {0, 0, -1}, {3, -4, 0}, {0, -2, 0}, {0, 1, 0}, {0.00005f, -1, 0}, {1, 0.5f, 1},
    };
    for (const Ogre::Vector3& forward : forwards)
    {
        SCOPED_TRACE(testing::Message() << forward);
        PGCamera camera;
        camera.setPosition(Ogre::Vector3(10, 20, 30));
        camera.setForward(forward);
        camera.lookAt();
        const Ogre::Vector3 ahead = camera.getViewProjection() * (Ogre::Vector3(10, 20, 30) + forward);
        EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
        // A point straight behind the camera would also project to x = y = 0, but with a depth
        // above 1, so this rules out a view facing backwards.
        EXPECT_LT(ahead.z, 1.0f);
        // The forward stays as given; the right is square to it.
        expectVectorNear(camera.getForward(), forward);
        EXPECT_NEAR(camera.getRight().dotProduct(forward), 0.0f, 1e-5f);
        EXPECT_NEAR(camera.getRight().length(), 1.0f, 1e-5f);
        // Otherwise a level right vector keeps the horizon flat. Looking straight up or down,
        // every square vector is level, so the test pins x to 0 instead, which leaves the right
        // along the z axis.
        const bool vertical = std::fabs(forward.x) < 0.0001f && std::fabs(forward.z) < 0.0001f;
        if (!vertical)
            EXPECT_NEAR(camera.getRight().y, 0.0f, 1e-5f);
        else
            EXPECT_NEAR(camera.getRight().x, 0.0f, 1e-5f);
    }
}

TEST(PGCameraTest, engineTransformsGiveTheAxesAndTheInverses)
{
    PGCamera engine;
    engine.setPosition(Ogre::Vector3(-7, 12, 40));
    engine.setRotation(-0.4f, 2.5f, 0.1f);
    engine.setLens(60.0f, 4.0f / 3.0f, 1.0f, 5000.0f);
    engine.update();
    PGCamera copy;
    // Only the position, the two matrices and the lens numbers are passed, so the axes compared
    // next must come out of the view matrix.
    copy.setTransforms(engine.getPosition(), engine.getView(), engine.getProjection(), 60.0f, 1.0f, 5000.0f);
    expectVectorNear(copy.getForward(), engine.getForward());
    expectVectorNear(copy.getUp(), engine.getUp());
    expectVectorNear(copy.getRight(), engine.getRight());
    EXPECT_FLOAT_EQ(copy.getFar(), 5000.0f);
    const Ogre::Vector3 probe(5, -3, 10);
    // The tolerance is wider because the point goes to clip space and back, and rounding grows
    // with a far plane 5000 times the near distance.
    expectVectorNear(copy.getInverseViewProjection() * (copy.getViewProjection() * probe), probe, 1e-3f);
}
