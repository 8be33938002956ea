/*
 * Checks the angles and direction vectors worked out from an aircraft's orientation. Attitudes are
 * built from yaw, pitch and bank in degrees and compared with values in radians or with unit
 * vectors. With no rotation the nose points along +x and up is +y.
 */
#include "AIFlightGeometry.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

namespace
{
// The product applies bank first, then pitch, then yaw, so each turn is about the craft's own
// axis. Bank goes in negated: 30 with no yaw or pitch takes the local +z axis to (0, 0.5, 0.866).
Ogre::Quaternion flightAttitude(float yaw, float pitch, float bank)
{
    return Ogre::Quaternion(Ogre::Degree(yaw), Ogre::Vector3::UNIT_Y)
           * Ogre::Quaternion(Ogre::Degree(pitch), Ogre::Vector3::UNIT_Z)
           * Ogre::Quaternion(Ogre::Degree(-bank), Ogre::Vector3::UNIT_X);
}

void expectVector(const Ogre::Vector3& expected, const Ogre::Vector3& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-3f);
    EXPECT_NEAR(expected.y, actual.y, 1e-3f);
    EXPECT_NEAR(expected.z, actual.z, 1e-3f);
}
}

TEST(AIFlightGeometry, bankAndPitchOfOrientations)
{
    const float pi = Ogre::Math::PI;
    struct Case
    {
        const char* name;
        Ogre::Quaternion orientation;
        float bank;
        float pitch;
    };
    // Angles run from 0 up to a full turn and are not signed: a pitch of -10 degrees comes back as
    // 350, about 6.109 radians. Inverted flight gives pi for pitch as well as for bank. With the
    // nose vertical there is no level direction to measure bank from, so a bank of 50 reads as 0.
    const Case cases[] = {
        {"level", Ogre::Quaternion::IDENTITY, 0.0f, 0.0f},
        {"level heading elsewhere", flightAttitude(130.0f, 0.0f, 0.0f), 0.0f, 0.0f},
        {"nose up 10", flightAttitude(0.0f, 10.0f, 0.0f), 0.0f, pi / 18.0f},
        {"nose straight up", flightAttitude(0.0f, 90.0f, 0.0f), 0.0f, pi / 2.0f},
        {"inverted level", Ogre::Quaternion(Ogre::Radian(pi), Ogre::Vector3::UNIT_X), pi, pi},
        {"nose straight down", flightAttitude(0.0f, -90.0f, 0.0f), 0.0f, 1.5f * pi},
        {"nose down 10", flightAttitude(0.0f, -10.0f, 0.0f), 0.0f, 2.0f * pi - pi / 18.0f},
        {"right wing down 30", flightAttitude(40.0f, 0.0f, 30.0f), pi / 6.0f, 0.0f},
        {"left wing down 30", flightAttitude(40.0f, 0.0f, -30.0f), 2.0f * pi - pi / 6.0f, 0.0f},
        {"vertical nose banked", flightAttitude(0.0f, 90.0f, 50.0f), 0.0f, pi / 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.bank, AIFlightGeometry::bankAngle(c.orientation), 1e-3f);
        EXPECT_NEAR(c.pitch, AIFlightGeometry::pitchAngle(c.orientation), 1e-3f);
    }
}

TEST(AIFlightGeometry, eachFlagGivesTheVectorItNames)
{
    // Heading −z, nose 30 up, right wing 30 down, at (0, 0, 0).
    const Ogre::Quaternion orientation = flightAttitude(90.0f, 30.0f, 30.0f);
    const Ogre::Vector3 point(3.0f, 4.0f, 0.0f);
    using V = AIFlightGeometry::Vectors;
    struct Case
    {
        const char* name;
        unsigned flags;
        // Picks the one vector that the row checks; the others are not looked at.
        Ogre::Vector3 V::*field;
        Ogre::Vector3 expected;
    };
    // Level vectors drop the height and are scaled back to length 1: the side (0.866, 0.433, 0.25)
    // becomes (0.866, 0, 0.25) / 0.901 = (0.9608, 0, 0.2774). Flag 0x40 decides how the side is
    // made and gives it even without 0x04.
    const Case cases[] = {
        {"forward", 0x01, &V::forward, Ogre::Vector3(0.0f, 0.5f, -0.866f)},
        {"level forward", 0x02, &V::levelForward, Ogre::Vector3(0.0f, 0.0f, -1.0f)},
        {"side", 0x04, &V::side, Ogre::Vector3(0.866f, 0.433f, 0.25f)},
        {"level side", 0x08, &V::levelSide, Ogre::Vector3(0.9608f, 0.0f, 0.2774f)},
        {"side from level forward", 0x04 | 0x40, &V::side, Ogre::Vector3(1.0f, 0.0f, 0.0f)},
        {"side from level forward alone", 0x40, &V::side, Ogre::Vector3(1.0f, 0.0f, 0.0f)},
        {"to the point", 0x10, &V::toPoint, Ogre::Vector3(0.6f, 0.8f, 0.0f)},
        {"level to the point", 0x20, &V::levelToPoint, Ogre::Vector3(1.0f, 0.0f, 0.0f)},
        {"up", 0x80, &V::up, Ogre::Vector3(-0.5f, 0.75f, 0.433f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const V& vectors = AIFlightGeometry::compute(orientation, Ogre::Vector3::ZERO, c.flags, point);
        expectVector(c.expected, vectors.*c.field);
    }
}
