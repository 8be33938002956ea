#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreRay.h>
#include <OgreSphere.h>
#include <OgreVector.h>

// Triangle overlap tests the engine lacks.  Touching counts as meeting, so a
// ground triangle that lies exactly on a cell's face is filed in both cells.
namespace TLTriangleTests
{
// Whether the ray (from its origin on) meets the closed box.  The engine's
// test counts a ray that starts on a face and runs along it as outside, which
// loses a ray along the border of two cells to both.
bool rayMeetsBox(const Ogre::Ray& ray, const Ogre::AxisAlignedBox& box);

// Separating axes: the box's three, the triangle's normal and the nine
// crossings of box axes with triangle edges.
bool boxMeetsTriangle(const Ogre::AxisAlignedBox& box, const Ogre::Vector3& a, const Ogre::Vector3& b,
                      const Ogre::Vector3& c);

// The point of triangle abc nearest to p.
Ogre::Vector3 closestPoint(const Ogre::Vector3& p, const Ogre::Vector3& a, const Ogre::Vector3& b,
                           const Ogre::Vector3& c);

bool sphereMeetsTriangle(const Ogre::Sphere& sphere, const Ogre::Vector3& a, const Ogre::Vector3& b,
                         const Ogre::Vector3& c);
}
