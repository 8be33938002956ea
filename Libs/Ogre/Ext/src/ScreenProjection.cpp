/*
 * Projects world points and discs to the screen, where x and y run from -1 to 1 across the view
 * and y points up. The combined matrix is computed at construction, so a camera that moves later
 * needs a new object. discTouches builds on projectDisc and that on project; a centre behind the
 * camera makes them return false with the outputs untouched.
 */
#include "OgreExt/ScreenProjection.h"

#include <OgreCamera.h>

#include <algorithm>

namespace OgreExt
{
// The corners may come in any order; discTouches relies on left <= right and bottom <= top.
ScreenRect ScreenRect::fromCorners(float x1, float y1, float x2, float y2)
{
    ScreenRect rect;
    rect.left = std::min(x1, x2);
    rect.right = std::max(x1, x2);
    rect.bottom = std::min(y1, y2);
    rect.top = std::max(y1, y2);
    return rect;
}

ScreenProjection::ScreenProjection(const Ogre::Matrix4& projection, const Ogre::Matrix4& view)
    : mProjection(projection), mView(view), mViewProjection(projection * view)
{
}

ScreenProjection::ScreenProjection(const Ogre::Camera& camera)
    : ScreenProjection(camera.getProjectionMatrix(), Ogre::Matrix4(camera.getViewMatrix()))
{
}

bool ScreenProjection::isInFront(const Ogre::Vector3& world) const
{
    // The camera looks down its own negative z axis.
    return (mView * world).z < 0.0f;
}

bool ScreenProjection::project(const Ogre::Vector3& world, Ogre::Vector2& screen) const
{
    if (!isInFront(world))
        return false;
    const Ogre::Vector4 clip = mViewProjection * Ogre::Vector4(world.x, world.y, world.z, 1.0f);
    // The division needs a positive w: clip x 3 with w 4 lands at 0.75.
    if (clip.w <= 0.0f)
        return false;
    screen = Ogre::Vector2(clip.x / clip.w, clip.y / clip.w);
    return true;
}

bool ScreenProjection::projectDisc(const Ogre::Vector3& centre, float radius, const Ogre::Vector3& rightAxis,
                                   Ogre::Vector2& screen, float& screenRadius) const
{
    Ogre::Vector2 middle;
    if (!project(centre, middle))
        return false;
    Ogre::Vector2 rim;
    // The axis may have any length but zero. Half the radius is stepped along it, so radius 2 puts
    // the rim one unit from the centre.
    const Ogre::Vector3 edge = centre + rightAxis.normalisedCopy() * (0.5f * radius);
    // A rim point that cannot be projected counts as length 0, and the minimum radius takes over.
    const float length = project(edge, rim) ? middle.distance(rim) : 0.0f;
    screen = middle;
    screenRadius = std::max(MIN_DISC_RADIUS, length);
    return true;
}

bool ScreenProjection::discTouches(const Ogre::Vector3& centre, float radius, const Ogre::Vector3& rightAxis,
                                   const ScreenRect& rect) const
{
    Ogre::Vector2 c;
    float r = 0.0f;
    if (!projectDisc(centre, radius, rightAxis, c, r))
        return false;
    // Tests the square around the disc, edges included, so a disc just off a corner of the
    // rectangle can still count.
    return c.x + r >= rect.left && c.y + r >= rect.bottom && c.x - r <= rect.right && c.y - r <= rect.top;
}
}
