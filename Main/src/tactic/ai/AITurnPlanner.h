#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

// The path of turn, straight and turn that brings an aircraft to a point
// with a given heading: a circle of the turning radius at each end, joined
// by one of their tangents.  Variants 1 to 4 choose the sides of the two
// circles (1 left and left, 2 right and left, 3 left and right, 4 right and
// right) and with them the tangent; any other variant joins the centres.
namespace AITurnPlanner
{
struct Plan
{
    // Where the straight leaves the first circle and meets the second.
    Ogre::Vector3 leave = Ogre::Vector3::ZERO;
    Ogre::Vector3 meet = Ogre::Vector3::ZERO;
    // Arcs and straight together; false when the variant's tangent does
    // not exist (crossing tangents need the circles apart).
    bool hasLength = false;
    float length = 0.0f;
};

// `radius` is the turning radius, `upsideDown` tells that the aircraft's
// up vector points downwards.
Plan plan(int variant, const Ogre::Vector3& position, const Ogre::Quaternion& orientation, bool upsideDown,
          float radius, const Ogre::Vector3& target, const Ogre::Quaternion& targetOrientation);

// The variant (1 to 4) of the shortest of the four plans; the first of
// equal ones, and 0 when none is shorter than 100000.
int shortestOf(const Plan (&plans)[4]);

// The variant of the shortest path; the first of equal ones, and 0 when
// none is shorter than 100000.
int shortestVariant(const Ogre::Vector3& position, const Ogre::Quaternion& orientation, bool upsideDown,
                    float radius, const Ogre::Vector3& target, const Ogre::Quaternion& targetOrientation);
}
