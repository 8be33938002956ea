#include "TLMinimapFrustumRenderable.h"

#include <OgreCamera.h>
#include <OgrePlane.h>
#include <OgreRay.h>

#include <array>
#include <cmath>

namespace
{
const Ogre::ColourValue ARROW_COLOUR(1.0f, 1.0f, 0.0f, 1.0f);
const Ogre::ColourValue FOOTPRINT_COLOUR(1.0f, 1.0f, 1.0f, 1.0f);
const Ogre::Plane GROUND(Ogre::Vector3::UNIT_Y, 0.0f);

// A corner's ray: where it meets the ground, whether it does, and its point
// far out.
struct CornerRay
{
    Ogre::Vector3 ground;
    bool hit;
    Ogre::Vector3 far;
};

CornerRay castCorner(const Ogre::Camera& camera, float x, float y)
{
    const Ogre::Vector3 direction =
        (camera.getDerivedOrientation() * Ogre::Vector3(x, y, -camera.getNearClipDistance())).normalisedCopy();
    const Ogre::Ray ray(camera.getDerivedPosition(), direction);
    const std::pair<bool, Ogre::Real> crossing = ray.intersects(GROUND);
    return {ray.getPoint(crossing.second), crossing.first, ray.getPoint(TLMinimapFrustumRenderable::FAR_POINT)};
}
}

TLMinimapFrustumRenderable::TLMinimapFrustumRenderable(const Ogre::Camera* camera, std::function<float()> zoom)
    : TLMinimapOverlayRenderable(MATERIAL, RENDER_GROUP, Ogre::RenderOperation::OT_LINE_LIST, false),
      mCamera(camera),
      mZoom(std::move(zoom))
{
}

void TLMinimapFrustumRenderable::rebuild()
{
    clearVertices(getBoundingBox());
    const float zoom = mZoom ? mZoom() : 1.0f;
    addArrow(ARROW_SIZE / (zoom > 0.0f ? zoom : 1.0f));
    if (mFootprint && mCamera != nullptr)
        addFootprint();
}

void TLMinimapFrustumRenderable::addLine(const Ogre::Vector3& from, const Ogre::Vector3& to, std::uint32_t colour)
{
    appendVertexKeepingBox({from.x, from.y, from.z, colour});
    appendVertexKeepingBox({to.x, to.y, to.z, colour});
}

// A notched arrowhead whose tip points where the camera looks (-z).
void TLMinimapFrustumRenderable::addArrow(float size)
{
    const std::uint32_t colour = OgreExt::ColourPacking::pack(ARROW_COLOUR);
    const Ogre::Vector3 tip(0.0f, 0.0f, -2.0f * size);
    const Ogre::Vector3 right(size, 0.0f, size);
    const Ogre::Vector3 left(-size, 0.0f, size);
    addLine(tip, right, colour);
    addLine(right, Ogre::Vector3::ZERO, colour);
    addLine(Ogre::Vector3::ZERO, left, colour);
    addLine(left, tip, colour);
}

// Where the near plane's corners look on the ground.  A corner looking above
// the horizon reaches far along its ray instead, as long as the other two of
// its side hit; a camera looking up has no footprint.
void TLMinimapFrustumRenderable::addFootprint()
{
    const float halfHeight = std::tan(mCamera->getFOVy().valueRadians() / 2.0f) * mCamera->getNearClipDistance();
    const float halfWidth = halfHeight * mCamera->getAspectRatio();
    // Round the quadrilateral: the two lower corners, then the two upper.
    const std::array<CornerRay, 4> corners = {
        castCorner(*mCamera, -halfWidth, -halfHeight), castCorner(*mCamera, halfWidth, -halfHeight),
        castCorner(*mCamera, halfWidth, halfHeight), castCorner(*mCamera, -halfWidth, halfHeight)};
    const bool lowerHit = corners[0].hit && corners[1].hit;
    const bool upperHit = corners[2].hit && corners[3].hit;
    if (!lowerHit && !upperHit)
        return;
    // With one side short of the ground, the whole other side reaches far.
    const bool allHit = lowerHit && upperHit;
    const Ogre::Quaternion toCamera = mCamera->getDerivedOrientation().Inverse();
    std::array<Ogre::Vector3, 4> local;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const bool lower = i < 2;
        const bool onGround = allHit || lower == lowerHit;
        local[i] = toCamera * ((onGround ? corners[i].ground : corners[i].far) - mCamera->getDerivedPosition());
    }
    const std::uint32_t colour = OgreExt::ColourPacking::pack(FOOTPRINT_COLOUR);
    for (std::size_t i = 0; i < local.size(); ++i)
        addLine(local[i], local[(i + 1) % local.size()], colour);
}
