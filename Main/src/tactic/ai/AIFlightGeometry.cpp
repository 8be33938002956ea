/*
 * Turns an aircraft's orientation and position into direction vectors, attitude angles and turn
 * sides, in a frame where the nose is local X, up is Y and the right wing is Z. The vector
 * overloads of compute fill one shared record, which bankAngle, pitchAngle and nextPosition also
 * read and overwrite. The command step and the count of side draws are the other shared state. The
 * remaining functions read a plane's handling rates or pick the sign of a turn.
 */
#include "AIFlightGeometry.h"

#include "OgreExt/Math.h"

#include "TLPlaneUnitData.h"
#include "TLUnit.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

namespace
{
float flightCommandStep = 0.02f;
AIFlightGeometry::Vectors flightScratch;
std::uint64_t flightSideDraws = 0;

// A vector all but vertical has no level direction: its horizontal rest is
// rounding, so it levels to zero instead of to an arbitrary unit vector.
Ogre::Vector3 flightLevel(Ogre::Vector3 vector)
{
    vector.y = 0.0f;
    if (vector.squaredLength() < 1e-8f)
        return Ogre::Vector3::ZERO;
    vector.normalise();
    return vector;
}

float flightAngle(const Ogre::Vector3& a, const Ogre::Vector3& b) { return a.angleBetween(b).valueRadians(); }
}

namespace AIFlightGeometry
{
float getCommandStep() { return flightCommandStep; }

void setCommandStep(float seconds) { flightCommandStep = seconds; }

const Vectors& compute(const Ogre::Quaternion& orientation, const Ogre::Vector3& position, unsigned flags,
                       const Ogre::Vector3& point)
{
    // Vectors that are not flagged keep what an earlier call left in them, so a caller may read
    // only those it asked for.
    Vectors& v = flightScratch;
    // The steps below build on each other: the forward vector must be fresh before it is levelled,
    // and the level one before a side is made from it. That is why a flag for a later vector also
    // fills the earlier ones.
    if (flags & (FORWARD | LEVEL_FORWARD | SIDE_FROM_LEVEL))
        v.forward = orientation * Ogre::Vector3::UNIT_X;
    if (flags & (LEVEL_FORWARD | SIDE_FROM_LEVEL))
        v.levelForward = flightLevel(v.forward);
    if (flags & (SIDE | LEVEL_SIDE))
        v.side = orientation * Ogre::Vector3::UNIT_Z;
    // Comes after the plain side and replaces it when both are flagged, but before the level side,
    // which then levels this one. X cross Y is Z, so for a level aircraft both ways give the same
    // right-hand vector.
    if (flags & SIDE_FROM_LEVEL)
        v.side = v.levelForward.crossProduct(Ogre::Vector3::UNIT_Y);
    if (flags & LEVEL_SIDE)
        v.levelSide = flightLevel(v.side);
    if (flags & TO_POINT)
        v.toPoint = (point - position).normalisedCopy();
    if (flags & LEVEL_TO_POINT)
        v.levelToPoint = flightLevel(point - position);
    if (flags & UP)
        v.up = orientation * Ogre::Vector3::UNIT_Y;
    return v;
}

const Vectors& compute(const Ogre::SceneNode& node, unsigned flags, const Ogre::Vector3& point)
{
    return compute(node.getOrientation(), node.getPosition(), flags, point);
}

float bankAngle(const Ogre::Quaternion& orientation)
{
    const Vectors& v = compute(orientation, Ogre::Vector3::ZERO, LEVEL_FORWARD | SIDE);
    // A vertical nose has no horizontal part to measure the wings against.
    if (v.levelForward.squaredLength() < 0.9f)
        return 0.0f;
    // The angle between two vectors stops at π, so the height of the side vector tells the two
    // halves of the circle apart: 30 degrees above the horizon gives 30 degrees, 30 below gives
    // 330.
    const float angle = flightAngle(v.side, v.levelForward.crossProduct(Ogre::Vector3::UNIT_Y));
    return v.side.y < 0.0f ? Ogre::Math::TWO_PI - angle : angle;
}

float pitchAngle(const Ogre::Quaternion& orientation)
{
    const Vectors& v = compute(orientation, Ogre::Vector3::ZERO, FORWARD | UP);
    // The angle from straight up cannot tell upright from inverted, so the up vector chooses the
    // branch. In degrees: nose 30 up has a = 60 and gives 90 - 60 = 30; inverted and level has a =
    // 90 and gives 180; nose 30 down and upright has a = 120 and gives 450 - 120 = 330.
    const float a = flightAngle(v.forward, Ogre::Vector3::UNIT_Y);
    if (v.up.y >= 0.0f && v.forward.y >= 0.0f)
        return Ogre::Math::HALF_PI - a;
    if (v.up.y <= 0.0f)
        return a + Ogre::Math::HALF_PI;
    return 2.5f * Ogre::Math::PI - a;
}

Ogre::Quaternion headingOnly(const Ogre::Quaternion& orientation)
{
    // Dropping x and z keeps the part of the rotation about the vertical, which has to be brought
    // back to unit length.
    Ogre::Quaternion heading(orientation.w, 0.0f, orientation.y, 0.0f);
    // A half turn about a level axis leaves no heading; keep none then.
    if (heading.Norm() < 1e-12f)
        return Ogre::Quaternion::IDENTITY;
    heading.normalise();
    return heading;
}

void rotateInWorld(Ogre::SceneNode& node, float angle, const Ogre::Vector3& axis)
{
    // The new turn stands on the left so that the axis is not turned along with the aircraft; on
    // the right it would be one of the aircraft's own axes. Normalising keeps rounding from
    // building up over many steps.
    Ogre::Quaternion turned = Ogre::Quaternion(Ogre::Radian(angle), axis) * node.getOrientation();
    turned.normalise();
    node.setOrientation(turned);
}

Ogre::Vector3 nextPosition(const Ogre::SceneNode& node, const TLPlaneUnitData& plane)
{
    const Vectors& v = compute(node, FORWARD);
    // At a scaled speed of 100 and a step of 0.02 the point lies 2 units ahead.
    return node.getPosition() + v.forward * (plane.getScaledLinSpeed() * flightCommandStep);
}

TLPlaneUnitData* planeOf(const TLUnit* unit)
{
    return unit != nullptr && unit->getSceneNode() != nullptr ? unit->getPlaneData() : nullptr;
}

// The flight data know one yaw rate; the level turn uses it.
float flatTurnYawRate(const TLPlaneUnitData& plane) { return plane.staticValues.handling.y; }

float flatTurnBankRate(const TLPlaneUnitData& plane) { return plane.staticValues.handling.x; }

float rollRate(const TLPlaneUnitData& plane) { return plane.staticValues.handling.x; }

float pitchRate(const TLPlaneUnitData& plane) { return plane.staticValues.handling.z; }

float signOf(float value) { return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f; }

Ogre::Vector3 rightOf(const Ogre::Vector3& levelForward)
{
    // The quarter turn written out: a rotation's rounding would give a point
    // dead ahead a side of its own.
    return Ogre::Vector3(-levelForward.z, 0.0f, levelForward.x);
}

float randomSide()
{
    float side = 0.0f;
    while (side == 0.0f)
    {
        // Counted before the result is known, so draws of 0 that are thrown away count too.
        ++flightSideDraws;
        side = signOf(OgreExt::Math::SymmetricRandom());
    }
    return side;
}

std::uint64_t getSideDraws() { return flightSideDraws; }

float turnSide(const Ogre::Vector3& levelForward, const Ogre::Vector3& toPoint)
{
    // With the nose along +X the right is +Z, so a point at +Z gives -1. Random draws are used up
    // only when this sign is 0.
    const float side = -signOf(rightOf(levelForward).dotProduct(toPoint));
    return side != 0.0f ? side : randomSide();
}
}
