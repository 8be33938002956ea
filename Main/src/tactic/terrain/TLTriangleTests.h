#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreSphere.h>
#include <OgreVector.h>

// Triangle overlap tests the engine lacks.  Touching counts as meeting, so a
// ground triangle that lies exactly on a cell's face is filed in both cells.
namespace TLTriangleTests
{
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
