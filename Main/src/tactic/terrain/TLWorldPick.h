#pragma once

#include <OgreRay.h>
#include <OgreVector.h>

class TLTerrainManager;

namespace Ogre
{
class Camera;
}

// The ray from the camera through a screen point (x and y from 0 to 1, y
// down), as the tactical level picks points in the world.
Ogre::Ray makeScreenRay(const Ogre::Camera& camera, const Ogre::Vector3& screen);

// The world point a pick ray designates: the sea (plane y = 0) unless land
// above the sea is in front of it; with seaOnly always the sea.  A ray that
// never comes down to the sea gives the point 5000 units along it.  `terrain`
// may be null (no battle ground).
Ogre::Vector3 pickWorldPoint(const Ogre::Ray& ray, const TLTerrainManager* terrain, bool seaOnly);
