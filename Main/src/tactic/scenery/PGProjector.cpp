/*
 * Works out which part of the water a camera can see, as a matrix that takes the unit square to
 * world space. getMinMax() collects the points where the view frustum meets the layer between two
 * planes around the water, sets a projector above the surface and aims it, then bounds the points
 * in the projector's clip space. The planes, points and projector are members overwritten by each
 * call, so the steps depend on their order.
 */
#include "PGProjector.h"

#include "PGParameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace
{
// Frustum corners are numbered x + 2y + 4z, each 0 for -1 and 1 for +1.
constexpr std::array<std::pair<int, int>, 12> FRUSTUM_EDGES = {
    {{0, 1}, {0, 2}, {2, 3}, {1, 3}, {0, 4}, {2, 6}, {3, 7}, {1, 5}, {4, 6}, {4, 5}, {5, 7}, {6, 7}}};

std::array<Ogre::Vector3, 8> frustumCorners(const PGCamera& camera)
{
    std::array<Ogre::Vector3, 8> corners;
    for (int i = 0; i < 8; ++i)
    {
        const Ogre::Vector3 clip((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        // Ogre divides by w in this product, so the result is a world position. Corner 5, for
        // instance, is (1, -1, 1): right, bottom, far.
        corners[i] = camera.getInverseViewProjection() * clip;
    }
    return corners;
}
}

PGProjector::PGProjector(const Ogre::Vector3& point, const Ogre::Vector3& normal)
    : mPoint(point), mNormal(normal.normalisedCopy()), mBase(mNormal, point)
{
    setBoundPlanes(0.0f);
}

void PGProjector::setBoundPlanes(float height)
{
    mUpper = Ogre::Plane(mNormal, mPoint + height * mNormal);
    mLower = Ogre::Plane(mNormal, mPoint - height * mNormal);
}

bool PGProjector::getMinMax(PGCamera& camera, const PGParameters& parameters, Ogre::Matrix4& range)
{
    const float strength = parameters.getFloat(PGParameters::P_STRENGTH);
    setBoundPlanes(strength);
    collectPoints(camera);
    // This may change the forward vector of the caller's camera, and must come before the
    // projector is aimed by it.
    levelTweak(camera);
    placeProjector(camera, parameters.getFloat(PGParameters::P_ELEVATION) + strength);
    aimProjector(camera);
    if (mPoints.empty())
        return false;
    // Read from the right: the unit square is stretched over the points' clip rectangle, then
    // taken to world space.
    range = mProjector.getInverseViewProjection() * rangeOfPoints();
    return true;
}

void PGProjector::collectPoints(const PGCamera& camera)
{
    mPoints.clear();
    const std::array<Ogre::Vector3, 8> corners = frustumCorners(camera);
    for (const auto& [a, b] : FRUSTUM_EDGES)
    {
        addCrossing(mUpper, corners[a], corners[b]);
        addCrossing(mLower, corners[a], corners[b]);
    }
    // Corners between the two planes count too, as the edge crossings alone would miss them.
    // Signed distances of opposite sign give a negative ratio.
    for (const Ogre::Vector3& corner : corners)
        if (mUpper.getDistance(corner) / mLower.getDistance(corner) < 0.0f)
            mPoints.push_back(corner);
}

void PGProjector::addCrossing(const Ogre::Plane& plane, const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    const float da = plane.getDistance(a);
    const float db = plane.getDistance(b);
    // Distances 2 and -1 put the crossing 2 / (2 + 1), two thirds of the way from a to b.
    if (da / db < 0.0f)
        mPoints.push_back(a + (b - a) * (da / (da - db)));
}

void PGProjector::levelTweak(PGCamera& camera)
{
    const Ogre::Vector3 forward = camera.getForward();
    // A level aim never meets the water, and aimProjector() would divide by zero. Forward (0, 0,
    // -1) becomes (0, 0.005, -1).
    if (std::fabs(forward.normalisedCopy().y) >= 0.0001f)
        return;
    const float tilt = 0.005f * forward.length();
    camera.setForward(Ogre::Vector3(forward.x, forward.y < 0.0f ? -tilt : tilt, forward.z));
}

void PGProjector::placeProjector(const PGCamera& camera, float height)
{
    mProjector = camera;
    const float m = mProjector.getPosition().dotProduct(mNormal);
    if (m >= height)
        return;
    // Under the sea the projector is mirrored as far above it as the camera
    // is below, then lifted by the margin.
    const float lift = m >= 0.0f ? height - m : height - 2.0f * m;
    mProjector.setPosition(mProjector.getPosition() + lift * mNormal);
}

void PGProjector::aimProjector(const PGCamera& camera)
{
    const Ogre::Vector3& c = camera.getPosition();
    const Ogre::Vector3& f = camera.getForward();
    // Looking away from the water, the aim is mirrored in the sea so that the
    // projector still looks at the water the camera sees.
    const bool towardsWater = (mNormal.dotProduct(f) < 0.0f) != (mBase.getDistance(c) < 0.0f);
    const Ogre::Vector3 aim = towardsWater ? c + f : c + (f - 2.0f * f.dotProduct(mNormal) * mNormal);
    const Ogre::Vector3 along = aim - c;
    // Where the aim meets the water: from 10 above, an aim falling 0.5 per unit gets there after
    // 20 units.
    const Ogre::Vector3 p1 = c - along * (mBase.getDistance(c) / mBase.normal.dotProduct(along));
    Ogre::Vector3 p2 = c + 10.0f * f;
    p2 -= p2.dotProduct(mNormal) * mNormal;
    // For a unit forward, a steep view leans on p1 and a flat one on p2, because p1 runs off to
    // the horizon as the view levels out.
    const float g = std::fabs(mBase.normal.dotProduct(f));
    mProjector.setForward(g * p1 + (1.0f - g) * p2 - mProjector.getPosition());
    // Needs the final position and forward, as it builds the matrices that rangeOfPoints() uses.
    mProjector.lookAt();
}

Ogre::Matrix4 PGProjector::rangeOfPoints() const
{
    // The first point replaces all four bounds; getMinMax() does not call this without points.
    float xMin = INFINITY;
    float xMax = -INFINITY;
    float yMin = INFINITY;
    float yMax = -INFINITY;
    for (const Ogre::Vector3& point : mPoints)
    {
        const Ogre::Vector3 onSea = point - point.dotProduct(mNormal) * mNormal;
        const Ogre::Vector3 clip = mProjector.getProjection() * (mProjector.getView() * onSea);
        xMin = std::min(xMin, clip.x);
        xMax = std::max(xMax, clip.x);
        yMin = std::min(yMin, clip.y);
        yMax = std::max(yMax, clip.y);
    }
    // Maps 0 to the minimum and 1 to the maximum: for x from -0.5 to 1.5, 0.25 becomes 0. z and w
    // pass unchanged.
    return Ogre::Matrix4(xMax - xMin, 0, 0, xMin, 0, yMax - yMin, 0, yMin, 0, 0, 1, 0, 0, 0, 0, 1);
}
