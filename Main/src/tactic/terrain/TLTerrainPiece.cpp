/*
 * Finds the ground height under a world point by carrying it into heightmap space, reading one
 * sample and carrying that height back to world space.
 */
#include "TLTerrainPiece.h"

float TLTerrainPiece::getHeightAt(const Ogre::Vector3& point, bool& found) const
{
    found = false;
    if (!heightMap)
        return -1000.0f;
    Ogre::Matrix4 world;
    getWorldTransform(&world);
    const Ogre::Vector3 local = world.inverse() * point;
    const float n = float(heightMap->size);
    // Written as a negated range test so that NaN coordinates are turned away too, before the
    // casts to int.
    if (!(local.x > 0.0f && local.x < n && local.z > 0.0f && local.z < n))
        return -1000.0f;
    const float h = heightMap->at(int(local.x), int(local.z));
    found = true;
    return (world * Ogre::Vector3(local.x, h, local.z)).y;
}
