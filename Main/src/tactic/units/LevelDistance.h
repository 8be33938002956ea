#pragma once

#include <OgreVector.h>

// The distance of two points across the sea's plane, their heights left out:
// ranges, approaches and drops of the battle are measured so.
inline float levelDistance(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    return Ogre::Vector2(a.x - b.x, a.z - b.z).length();
}
