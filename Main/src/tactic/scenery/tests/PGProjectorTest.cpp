#include "PGParameters.h"
#include "PGProjector.h"
#include "PGSoftwareNoisemaker.h"

#include <gtest/gtest.h>

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

namespace
{
// A camera above the sea as the battle has it: a long far plane, pitched by
// `pitch` radians (negative looks down), turned by `yaw`.
PGCamera seaCamera(float height, float pitch, float yaw = 0.0f)
{
    PGCamera camera;
    camera.setPosition(Ogre::Vector3(40, height, -25));
    camera.setLens(45.0f, 4.0f / 3.0f, 1.0f, 3000.0f);
    camera.setRotation(pitch, yaw, 0.0f);
    camera.update();
    return camera;
}

PGParameters seaParameters(float elevation, float strength)
{
    PGParameters parameters;
    parameters.setFloat(PGParameters::P_ELEVATION, elevation);
    parameters.setFloat(PGParameters::P_STRENGTH, strength);
    return parameters;
}

// Where the grid's point (u, v) falls: the range's line through the clip
// depth, met with the sea plane y = 0.
Ogre::Vector3 gridPoint(const Ogre::Matrix4& range, float u, float v)
{
    const Ogre::Vector4 a = range * Ogre::Vector4(u, v, -1.0f, 1.0f);
    const Ogre::Vector4 b = range * Ogre::Vector4(u, v, 1.0f, 1.0f);
    const Ogre::Vector4 p = a + (-a.y / (b.y - a.y)) * (b - a);
    return Ogre::Vector3(p.x / p.w, p.y / p.w, p.z / p.w);
}

// Views over the sea: high and low, steep and grazing, turned, from inside
// the waves' band and from under the water, with calm and rough seas.
struct SeaView
{
    float height;
    float pitch;
    float yaw;
    float strength;
};
const SeaView SEA_VIEWS[] = {
    {50.0f, -0.5f, 0.0f, 0.0f}, {50.0f, -0.5f, 1.0f, 2.0f}, {300.0f, -1.2f, -2.0f, 5.0f}, {8.0f, -0.1f, 0.5f, 1.0f},
    {20.0f, 0.05f, 3.0f, 1.0f}, {3.0f, -0.3f, 0.0f, 9.0f},  {-4.0f, 0.4f, 0.0f, 1.0f},
    // Straight down, and level from just above the water.
    {100.0f, -Ogre::Math::HALF_PI, 0.3f, 2.0f}, {0.5f, 0.0f, 0.0f, 1.0f},
};

PGProjector seaProjector()
{
    return PGProjector(Ogre::Vector3::ZERO, Ogre::Vector3(0, 2, 0));
}
}

TEST(PGProjectorTest, boundPlanesLieTheHeightAboveAndBelowTheSea)
{
    PGProjector projector(Ogre::Vector3(0, 3, 0), Ogre::Vector3(0, 5, 0));
    projector.setBoundPlanes(2.0f);
    EXPECT_FLOAT_EQ(projector.getUpperPlane().getDistance(Ogre::Vector3(9, 5, -4)), 0.0f);
    EXPECT_FLOAT_EQ(projector.getLowerPlane().getDistance(Ogre::Vector3(-9, 1, 4)), 0.0f);
    EXPECT_FLOAT_EQ(projector.getBasePlane().getDistance(Ogre::Vector3(1, 4, 1)), 1.0f);
}

TEST(PGProjectorTest, aCameraSeeingNoWaterBetweenTheBoundPlanesCollectsNothing)
{
    PGProjector projector = seaProjector();
    PGCamera camera = seaCamera(100.0f, Ogre::Math::HALF_PI);
    const PGParameters parameters = seaParameters(7.0f, 9.0f);
    Ogre::Matrix4 range = Ogre::Matrix4::IDENTITY;
    EXPECT_FALSE(projector.getMinMax(camera, parameters, range));
    EXPECT_TRUE(projector.getPoints().empty());
    EXPECT_EQ(range, Ogre::Matrix4::IDENTITY);
}

TEST(PGProjectorTest, projectorStaysElevationPlusStrengthAboveTheWater)
{
    struct Case
    {
        float cameraHeight;
        float pitch;
        float projectorHeight;
    };
    const Case cases[] = {
        {3.0f, -0.5f, 16.0f},
        {3.0f, 0.3f, 16.0f},
        {0.0f, -0.5f, 16.0f},
        // Under the sea the projector is as far above the margin as the
        // camera is below the water.
        {-5.0f, 0.5f, 21.0f},
        {-5.0f, -0.5f, 21.0f},
        {16.0f, -0.5f, 16.0f},
        {250.0f, -0.5f, 250.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cameraHeight << " pitch " << c.pitch);
        PGProjector projector = seaProjector();
        PGCamera camera = seaCamera(c.cameraHeight, c.pitch);
        Ogre::Matrix4 range;
        EXPECT_TRUE(projector.getMinMax(camera, seaParameters(7.0f, 9.0f), range));
        EXPECT_NEAR(projector.getProjector().getPosition().y, c.projectorHeight, 1e-4f);
        EXPECT_FLOAT_EQ(projector.getProjector().getPosition().x, 40.0f);
        EXPECT_FLOAT_EQ(projector.getProjector().getPosition().z, -25.0f);
        // Whatever the camera does, the projector looks down onto the water.
        const Ogre::Vector3 aim = projector.getProjector().getInverseView().linear() * Ogre::Vector3(0, 0, -1);
        EXPECT_LT(aim.y, 0.0f);
    }
}

TEST(PGProjectorTest, aLevelCameraIsTiltedBeforeTheProjectorIsMade)
{
    struct Case
    {
        Ogre::Vector3 forward;
        float tiltedY;
    };
    const Case cases[] = {
        {{0, 0, -1}, 0.005f},
        {{0, 0, -2}, 0.01f},
        {{3, 0, 4}, 0.025f},
        {{0, -0.00001f, -1}, -0.005f},
        {{0, 0.00001f, -1}, 0.005f},
        // Far enough from level to be left alone.
        {{0, -0.001f, -1}, -0.001f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.forward);
        PGProjector projector = seaProjector();
        PGCamera camera = seaCamera(30.0f, 0.0f);
        camera.setForward(c.forward);
        Ogre::Matrix4 range;
        EXPECT_TRUE(projector.getMinMax(camera, seaParameters(7.0f, 1.0f), range));
        EXPECT_NEAR(camera.getForward().y, c.tiltedY, 1e-7f);
        EXPECT_FLOAT_EQ(camera.getForward().x, c.forward.x);
        EXPECT_FLOAT_EQ(camera.getForward().z, c.forward.z);
    }
}

TEST(PGProjectorTest, gridCoversTheWaterTheCameraSees)
{
    for (const SeaView& c : SEA_VIEWS)
    {
        SCOPED_TRACE(testing::Message() << c.height << " pitch " << c.pitch << " yaw " << c.yaw);
        PGProjector projector = seaProjector();
        PGCamera camera = seaCamera(c.height, c.pitch, c.yaw);
        Ogre::Matrix4 range;
        ASSERT_TRUE(projector.getMinMax(camera, seaParameters(7.0f, c.strength), range));
        const Ogre::Matrix4 unRange = range.inverse();
        // Rays through the screen that meet the sea within the far plane hit
        // water the grid's unit square covers.
        int hits = 0;
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j)
            {
                const Ogre::Vector3 clip(-1.0f + 0.2f * i, -1.0f + 0.2f * j, 0.0f);
                const Ogre::Vector3 through = camera.getInverseViewProjection() * clip;
                const Ogre::Vector3 ray = through - camera.getPosition();
                const float t = -camera.getPosition().y / ray.y;
                if (!(t > 0.0f) || (t * ray).length() > 0.9f * camera.getFar())
                    continue;
                const Ogre::Vector3 sea = camera.getPosition() + t * ray;
                const Ogre::Vector4 uv = unRange * Ogre::Vector4(sea.x, sea.y, sea.z, 1.0f);
                EXPECT_GE(uv.x / uv.w, -1e-3f);
                EXPECT_LE(uv.x / uv.w, 1.0f + 1e-3f);
                EXPECT_GE(uv.y / uv.w, -1e-3f);
                EXPECT_LE(uv.y / uv.w, 1.0f + 1e-3f);
                ++hits;
            }
        EXPECT_GT(hits, 0);
        // The square is no larger than the visible water, brought down onto
        // the sea, needs: it touches that water on all four sides.
        float uMin = INFINITY, uMax = -INFINITY, vMin = INFINITY, vMax = -INFINITY;
        for (const Ogre::Vector3& point : projector.getPoints())
        {
            const Ogre::Vector4 uv = unRange * Ogre::Vector4(point.x, 0.0f, point.z, 1.0f);
            uMin = std::min(uMin, uv.x / uv.w);
            uMax = std::max(uMax, uv.x / uv.w);
            vMin = std::min(vMin, uv.y / uv.w);
            vMax = std::max(vMax, uv.y / uv.w);
        }
        EXPECT_NEAR(uMin, 0.0f, 1e-3f);
        EXPECT_NEAR(uMax, 1.0f, 1e-3f);
        EXPECT_NEAR(vMin, 0.0f, 1e-3f);
        EXPECT_NEAR(vMax, 1.0f, 1e-3f);
        // The grid's corners lie on the sea, in front of the camera.
        for (const Ogre::Vector3 corner : {gridPoint(range, 0, 0), gridPoint(range, 1, 1)})
        {
            EXPECT_NEAR(corner.y, 0.0f, 1e-2f);
            EXPECT_LT((camera.getView() * corner).z, 0.0f);
        }
    }
}

TEST(PGProjectorTest, aCameraInsideTheWavesKeepsItsNearCorners)
{
    PGProjector projector = seaProjector();
    PGCamera camera = seaCamera(3.0f, -0.3f);
    Ogre::Matrix4 range;
    ASSERT_TRUE(projector.getMinMax(camera, seaParameters(7.0f, 9.0f), range));
    for (int i = 0; i < 4; ++i)
    {
        const Ogre::Vector3 corner =
            camera.getInverseViewProjection() * Ogre::Vector3((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, -1.0f);
        const auto found = std::find_if(projector.getPoints().begin(), projector.getPoints().end(),
                                        [&corner](const Ogre::Vector3& point) { return point.distance(corner) < 1e-4f; });
        EXPECT_NE(found, projector.getPoints().end()) << corner;
    }
}

TEST(PGProjectorTest, aCameraLookingAtTheSkyAimsItsProjectorAsItsMirrorImage)
{
    const float angles[] = {0.05f, 0.3f, 0.7f, 1.2f};
    for (const float angle : angles)
    {
        SCOPED_TRACE(angle);
        PGProjector up = seaProjector();
        PGProjector down = seaProjector();
        PGCamera upCamera = seaCamera(100.0f, angle, 0.8f);
        PGCamera downCamera = seaCamera(100.0f, -angle, 0.8f);
        Ogre::Matrix4 range;
        up.getMinMax(upCamera, seaParameters(7.0f, 1.0f), range);
        ASSERT_TRUE(down.getMinMax(downCamera, seaParameters(7.0f, 1.0f), range));
        const Ogre::Matrix4& upView = up.getProjector().getView();
        const Ogre::Matrix4& downView = down.getProjector().getView();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(upView[row][column], downView[row][column], 1e-3f) << row << ", " << column;
    }
}

TEST(PGProjectorTest, projectorAimsBetweenTheSeaAheadAndTheSeaBelowByThePitch)
{
    // Steep views aim at the water the camera's axis meets; shallow ones at
    // the sea just ahead, so a grazing aim never runs off to the horizon.
    struct Case
    {
        float pitchDegrees;
        float aimZ;
    };
    const Case cases[] = {{-30.0f, -115.932667f}, {-60.0f, -75.669873f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pitchDegrees);
        PGProjector projector = seaProjector();
        PGCamera camera = seaCamera(100.0f, Ogre::Degree(c.pitchDegrees).valueRadians());
        Ogre::Matrix4 range;
        ASSERT_TRUE(projector.getMinMax(camera, seaParameters(7.0f, 1.0f), range));
        const Ogre::Vector3 aim = projector.getProjector().getViewProjection() * Ogre::Vector3(40.0f, 0.0f, c.aimZ);
        EXPECT_NEAR(aim.x, 0.0f, 1e-4f);
        EXPECT_NEAR(aim.y, 0.0f, 1e-4f);
    }
}

TEST(PGProjectorTest, preparedGridLiesOnTheWaterInView)
{
    for (const SeaView& c : SEA_VIEWS)
    {
        SCOPED_TRACE(testing::Message() << c.height << " pitch " << c.pitch << " yaw " << c.yaw);
        PGProjector projector = seaProjector();
        PGCamera camera = seaCamera(c.height, c.pitch, c.yaw);
        const PGParameters parameters = seaParameters(7.0f, c.strength);
        Ogre::Matrix4 range;
        ASSERT_TRUE(projector.getMinMax(camera, parameters, range));
        PGSoftwareNoisemaker noise(65, 33, &parameters, nullptr);
        noise.prepareVertices(range, 0.0f);
        // The grid spans the box around the visible water as the projector
        // sees it, so its corners may reach past the screen's sides; it stays
        // on the sea, in front of the camera and within its far plane.
        float nearest = -INFINITY;
        float farthest = 0.0f;
        for (const PGVertex& vertex : noise.getVertices())
        {
            const float depth = (camera.getView() * Ogre::Vector3(vertex.x, 0.0f, vertex.z)).z;
            nearest = std::max(nearest, depth);
            farthest = std::min(farthest, depth);
        }
        EXPECT_LT(nearest, 0.0f);
        EXPECT_GE(farthest, -camera.getFar() * 1.001f);
    }
}
