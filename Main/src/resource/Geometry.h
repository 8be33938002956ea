#pragma once

#include <OgreQuaternion.h>
#include <OgreRay.h>
#include <OgreVector.h>

// Geometry helpers shared by the levels: segment and ray crossings on the map
// planes and conversions of angles.

// Crossing of segment a1–a2 with segment b1–b2 in x and y only.  Nearly
// parallel segments (|determinant| ≤ 0.001) never cross; ends are met with a
// tolerance of 0.001 of each segment's length, so segments that touch at an
// end point cross.  On success a non-null out gets the point's x and y; its
// z is left as it was.
bool intersectSegments2D(const Ogre::Vector3& a1, const Ogre::Vector3& a2,
                         const Ogre::Vector3& b1, const Ogre::Vector3& b2, Ogre::Vector3* out);

// Crossing of the ray with segment a–b in x and z only.  A segment is hit
// from one side only (swapping its ends misses), strictly between its ends
// and strictly in front of the ray's origin.  On success out is (x, 0, z).
bool intersectRaySegmentXZ(const Ogre::Ray& ray, const Ogre::Vector3& a, const Ogre::Vector3& b,
                           Ogre::Vector3& out);

// Radians between the vector and its projection on the plane normal to axis
// 0, 1 or 2 (x, y, z), signed by the vector's axis component: a unit vector's
// elevation out of that plane.  0 for any other axis.
float signedAngleAboutAxis(const Ogre::Vector3& vector, int axis);

// Angles in degrees about x, y and z; a vector is turned about x first, then
// y, then z (Rz · Ry · Rx).
Ogre::Quaternion eulerDegreesToQuaternion(const Ogre::Vector3& angles);
