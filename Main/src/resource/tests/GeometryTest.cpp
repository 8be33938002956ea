/*
 * Table-driven checks of the geometry helpers: 2-D segment crossing, a ray against a segment in
 * the XZ plane, signed angles and Euler angles. Each table row is run under its own trace, so a
 * failure names the case. Output vectors start at (7, 7, 7), a value no case expects, which
 * reveals the components a function leaves untouched. Several rows come in pairs that differ in
 * one respect, to pin down a tolerance or a direction rule.
 */
#include "Geometry.h"

#include <gtest/gtest.h>

#include <OgreMath.h>

using Ogre::Vector3;

TEST(Geometry, intersectSegments2DCases)
{
    struct Case
    {
        const char* name;
        Vector3 a1, a2, b1, b2;
        bool hit;
        float x, y;
    };
    // The tolerance is bracketed: a gap of 0.0005 before the other segment still hits, one of 0.01
    // does not. The accepted hit is expected at y = 0, where the lines cross, and not at the
    // segment's end at y = 0.0005. In the nearly parallel row the second line rises 0.0005 per
    // unit and would meet the first only at x = -2000.
    const Case cases[] = {
        {"diagonals of the unit square", {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, true, 0.5f, 0.5f},
        {"z plays no part", {0, 0, 5}, {1, 1, -3}, {0, 1, 9}, {1, 0, 2}, true, 0.5f, 0.5f},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, 0, 0},
        {"nearly parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1.0005f, 0}, false, 0, 0},
        {"meet at an end point", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, true, 1, 0},
        {"short by less than the tolerance", {0, 0, 0}, {2, 0, 0}, {1, 0.0005f, 0}, {1, 1, 0}, true, 1, 0},
        {"short by more than the tolerance", {0, 0, 0}, {2, 0, 0}, {1, 0.01f, 0}, {1, 1, 0}, false, 0, 0},
        {"lines cross beyond a segment", {0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3 out(7, 7, 7);
        ASSERT_EQ(c.hit, intersectSegments2D(c.a1, c.a2, c.b1, c.b2, &out));
        // The output pointer is optional; without it the answer must be the same.
        EXPECT_EQ(c.hit, intersectSegments2D(c.a1, c.a2, c.b1, c.b2, nullptr));
        if (c.hit)
        {
            EXPECT_NEAR(c.x, out.x, 1e-4f);
            EXPECT_NEAR(c.y, out.y, 1e-4f);
        }
        else
        {
            EXPECT_EQ(Vector3(7, 7, 7), out);
        }
        // Holds for hits as well as misses: the function writes x and y only.
        EXPECT_EQ(7.0f, out.z);
    }
}

TEST(Geometry, intersectRaySegmentXZCases)
{
    struct Case
    {
        const char* name;
        Vector3 origin, direction, a, b;
        bool hit;
        float x, z;
    };
    // Only one side of the segment can be hit, so the order of its ends matters. In "behind the
    // origin" the ends are ordered to face the ray, which leaves the position as the sole reason
    // for the miss. End points do not count here, unlike in the 2-D segment test. The oblique ray
    // runs along x = z and meets x + z = 4 at (2, 2).
    const Case cases[] = {
        {"ahead", {0, 3, 0}, {0, 0, 1}, {1, 2, 5}, {-1, 2, 5}, true, 0, 5},
        {"ends swapped: hit from the other side only", {0, 3, 0}, {0, 0, 1}, {-1, 2, 5}, {1, 2, 5}, false, 0, 0},
        {"behind the origin", {0, 0, 0}, {0, 0, -1}, {-1, 0, 5}, {1, 0, 5}, false, 0, 0},
        {"through an end point", {1, 0, 0}, {0, 0, 1}, {1, 0, 5}, {-1, 0, 5}, false, 0, 0},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 0, 5}, {4, 0, 5}, false, 0, 0},
        {"oblique", {0, 0, 0}, {1, 0, 1}, {4, 0, 0}, {0, 0, 4}, true, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3 out(7, 7, 7);
        const Ogre::Ray ray(c.origin, c.direction);
        ASSERT_EQ(c.hit, intersectRaySegmentXZ(ray, c.a, c.b, out));
        if (c.hit)
        {
            EXPECT_NEAR(c.x, out.x, 1e-4f);
            // The height is set to 0 on a hit, even in the first row, where the origin is at y = 3
            // and the segment at y = 2.
            EXPECT_EQ(0.0f, out.y);
            EXPECT_NEAR(c.z, out.z, 1e-4f);
        }
    }
}

TEST(Geometry, signedAngleAboutAxisCases)
{
    const float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2.0f;
    const float deg30 = Ogre::Math::PI / 6.0f;
    struct Case { Vector3 vector; int axis; float radians; };
    // For the unit vectors each expected angle is the arcsine of the component that `axis`
    // selects, 0 to 2 for x to z: y = -0.5 with axis 1 gives -30 degrees. An axis of 3 or -1 and
    // the zero vector must give 0.
    const Case cases[] = {
        {{1, 0, 0}, 1, 0.0f},
        {{c30, -s30, 0}, 1, -deg30},
        {{c30, s30, 0}, 1, deg30},
        {{0, c30, s30}, 2, deg30},
        {{s30, c30, 0}, 0, deg30},
        {{0, 1, 0}, 1, Ogre::Math::HALF_PI},
        {{c30, -s30, 0}, 3, 0.0f},
        {{c30, -s30, 0}, -1, 0.0f},
        {{0, 0, 0}, 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vector << " axis " << c.axis);
        EXPECT_NEAR(c.radians, signedAngleAboutAxis(c.vector, c.axis), 1e-3f);
    }
}

TEST(Geometry, eulerDegreesTurnAboutXThenYThenZ)
{
    // A single turn fixes the unit and the sign: 90 means degrees, counter-clockwise about +Y.
    const Ogre::Quaternion yaw = eulerDegreesToQuaternion(Vector3(0, 90, 0));
    EXPECT_TRUE(yaw.equals(Ogre::Quaternion(Ogre::Degree(90), Vector3::UNIT_Y), Ogre::Degree(0.1f)));

    // About x first: y goes to z, which the turn about z then leaves alone.
    const Vector3 turned = eulerDegreesToQuaternion(Vector3(90, 0, 90)) * Vector3::UNIT_Y;
    EXPECT_TRUE(turned.positionEquals(Vector3::UNIT_Z, 1e-4f)) << turned;

    EXPECT_TRUE(eulerDegreesToQuaternion(Vector3::ZERO).equals(Ogre::Quaternion::IDENTITY,
                                                               Ogre::Degree(0.1f)));
}
