/*
 * Turns a screen position into a world ray and finds the point the ray designates. The sea plane
 * is tested first, so a ray that misses it returns before the terrain is asked.
 */
#include "TLWorldPick.h"

#include "TLTerrainManager.h"

#include <OgreCamera.h>
#include <OgrePlane.h>

#include <cmath>

namespace
{
const float SKY_DISTANCE = 5000.0f;
}

Ogre::Ray makeScreenRay(const Ogre::Camera& camera, const Ogre::Vector3& screen)
{
    const float nearClip = camera.getNearClipDistance();
    const float height = 2.0f * nearClip * std::tan(camera.getFOVy().valueRadians() * 0.5f);
    const float width = height * camera.getAspectRatio();
    const float x = width * (screen.x - 0.5f);
    const float y = height * (screen.y - 0.5f);
    // A camera looks along its negative z axis, so the negation yields (x, -y, -nearClip) in
    // camera space: screen y above 0.5 tilts the ray down.
    const Ogre::Vector3 direction = -(camera.getDerivedOrientation() * Ogre::Vector3(-x, y, nearClip).normalisedCopy());
    return Ogre::Ray(camera.getDerivedPosition(), direction);
}

Ogre::Vector3 pickWorldPoint(const Ogre::Ray& ray, const TLTerrainManager* terrain, bool seaOnly)
{
    const std::pair<bool, float> sea = ray.intersects(Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f));
    if (!sea.first)
        return ray.getPoint(SKY_DISTANCE);
    const Ogre::Vector3 seaPoint = ray.getPoint(sea.second);
    if (seaOnly || terrain == nullptr)
        return seaPoint;
    const TLRayHit land = terrain->rayIntersectForView(ray, false);
    if (land.first)
    {
        const Ogre::Vector3 landPoint = ray.getPoint(land.second);
        // A land hit below y = 0 is sea floor, so the water above it is picked instead.
        if (landPoint.y >= 0.0f)
            return landPoint;
    }
    return seaPoint;
}
