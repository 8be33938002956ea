#pragma once

#include <OgreMatrix4.h>
#include <OgreVector.h>

namespace Ogre
{
class Camera;
}

namespace OgreExt
{
// A rectangle on the screen in normalised coordinates: x from -1 (left edge)
// to 1 (right edge), y from -1 (bottom) to 1 (top), as the selection frame
// turns a mouse position (mx, my) from the top-left corner into
// (2 mx - 1, 1 - 2 my).
struct ScreenRect
{
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;

    // The rectangle spanned by two corners given in any order.
    static ScreenRect fromCorners(float x1, float y1, float x2, float y2);
};

// Projects world points onto the screen of one camera, with the camera's
// view matrix and its standard projection (depth -1..1, the same whatever
// the render system).  Whoever tests points against a rectangle drawn on the
// screen uses this one convention, so a machine that receives the two
// matrices of another tests exactly what the sender saw.  Plain arithmetic;
// any thread.
class ScreenProjection
{
public:
    // The smallest radius a disc gets on the screen, so that a far unit is
    // still caught by a click near it.
    static constexpr float MIN_DISC_RADIUS = 0.012f;

    ScreenProjection(const Ogre::Matrix4& projection, const Ogre::Matrix4& view);
    explicit ScreenProjection(const Ogre::Camera& camera);

    const Ogre::Matrix4& getProjection() const { return mProjection; }
    const Ogre::Matrix4& getView() const { return mView; }

    // The point lies in front of the camera's plane (in view space, before
    // the projection).
    bool isInFront(const Ogre::Vector3& world) const;
    // The point's normalised screen position; false, with `screen`
    // untouched, for a point that is not in front.
    bool project(const Ogre::Vector3& world, Ogre::Vector2& screen) const;
    // A sphere seen as a disc: its centre's screen position and the screen
    // length of half `radius` measured along `rightAxis` (the camera's right
    // vector), at least MIN_DISC_RADIUS.  False for a sphere whose centre is
    // not in front.
    bool projectDisc(const Ogre::Vector3& centre, float radius, const Ogre::Vector3& rightAxis,
                     Ogre::Vector2& screen, float& screenRadius) const;
    // The disc of projectDisc touches the rectangle.
    bool discTouches(const Ogre::Vector3& centre, float radius, const Ogre::Vector3& rightAxis,
                     const ScreenRect& rect) const;

private:
    Ogre::Matrix4 mProjection;
    Ogre::Matrix4 mView;
    Ogre::Matrix4 mViewProjection;
};
}
