/*
 * Answers where a point lies against an axis-aligned rectangle and builds what is drawn of it. The
 * constructor and setDimensions both end in updateGeometry, which hands triangles or border
 * segments to the appearance and the four corners to the minimap outline. The queries never read
 * that geometry: they work from the centre and half the width and depth. getOutsidePoint follows a
 * ray through findExit and falls back on getNearestOutsidePoint.
 */
#include "TLRectangularArea.h"

#include "Geometry.h"
#include "Log.h"
#include "TLAreaAppearance.h"
#include "TLAreaMinimapRenderable.h"

#include <OgreRay.h>

#include <algorithm>
#include <cmath>

TLRectangularArea::TLRectangularArea(const std::string& name, TLAreaFactory* factory,
                                     TLAreaAppearance* appearance)
    : TLArea(name, factory, appearance)
{
    // Builds at the default 100 by 100. An exception from here, such as for a primitive type the
    // appearance refuses, ends the construction.
    updateGeometry();
}

bool TLRectangularArea::isInside(float x, float z) const
{
    const Ogre::Vector3 c = getWorldCentre();
    // Strictly less: with a width of 100 a point exactly 50 from the centre is outside, and a zero
    // size holds no point.
    return std::fabs(x - c.x) < mWidth / 2.0f && std::fabs(z - c.z) < mDepth / 2.0f;
}

Ogre::Vector3 TLRectangularArea::getNearestInsidePoint(const Ogre::Vector3& point, float margin) const
{
    const Ogre::Vector3 c = getWorldCentre();
    // The floor of 0 keeps the lower bound of std::clamp from passing the upper one. In a 100 by
    // 40 area a margin of 30 leaves h = 20 and k = 0, so z becomes the centre's. With margin 0 the
    // result may lie on the border, which isInside counts as outside.
    const float h = std::max(0.0f, mWidth / 2.0f - margin);
    const float k = std::max(0.0f, mDepth / 2.0f - margin);
    return Ogre::Vector3(std::clamp(point.x, c.x - h, c.x + h), point.y, std::clamp(point.z, c.z - k, c.z + k));
}

Ogre::Vector3 TLRectangularArea::getNearestOutsidePoint(const Ogre::Vector3& point, float margin) const
{
    const Ogre::Vector3 c = getCentre();
    const float h = mWidth / 2.0f;
    const float k = mDepth / 2.0f;
    // The −z, +z, −x and +x sides in this order, with their outward normals.
    const float distances[4] = {std::fabs(point.z - c.z + k), std::fabs(point.z - c.z - k),
                                std::fabs(point.x - c.x + h), std::fabs(point.x - c.x - h)};
    const Ogre::Vector3 normals[4] = {Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3::UNIT_Z,
                                      Ogre::Vector3::NEGATIVE_UNIT_X, Ogre::Vector3::UNIT_X};
    // One of the first three sides is taken only when strictly nearer than all the others; a tie
    // for the smallest leaves +x. From the centre of a 100 by 100 area all four distances are 50,
    // so a margin of 10 leads 60 along +x.
    int side = 3;
    for (int i = 0; i < 3 && side == 3; ++i)
    {
        bool smallest = true;
        for (int j = 0; j < 4; ++j)
            smallest = smallest && (j == i || distances[i] < distances[j]);
        if (smallest)
            side = i;
    }
    return point + normals[side] * (distances[side] + margin);
}

bool TLRectangularArea::findExit(const Ogre::Vector3& c, const Ogre::Vector3& direction, Ogre::Vector3& exit) const
{
    const float h = mWidth / 2.0f;
    const float k = mDepth / 2.0f;
    const Ogre::Vector3 corners[4] = {Ogre::Vector3(c.x - h, 0.0f, c.z - k), Ogre::Vector3(c.x + h, 0.0f, c.z - k),
                                      Ogre::Vector3(c.x + h, 0.0f, c.z + k), Ogre::Vector3(c.x - h, 0.0f, c.z + k)};
    const Ogre::Ray ray(c, direction);
    for (int i = 0; i < 4; ++i)
        if (intersectRaySegmentXZ(ray, corners[i], corners[(i + 1) % 4], exit))
            return true;
    // The edges are hit strictly between their ends: a ray through a corner
    // leaves by that corner.
    for (const Ogre::Vector3& corner : corners)
    {
        // Zero when the corner lies on the ray's line, on either side of the centre; along tells
        // the sides apart. In a 100 by 100 area direction (1, 0, 1) gives 0 for two opposite
        // corners, with along 100 for the one ahead and −100 for the one behind.
        const float cross = direction.x * (corner.z - c.z) - direction.z * (corner.x - c.x);
        const float along = direction.x * (corner.x - c.x) + direction.z * (corner.z - c.z);
        if (cross == 0.0f && along > 0.0f)
        {
            exit = corner;
            return true;
        }
    }
    return false;
}

Ogre::Vector3 TLRectangularArea::getOutsidePoint(const Ogre::Vector3& direction, float margin) const
{
    const Ogre::Vector3 c = getCentre();
    Ogre::Vector3 exit;
    // The margin counts along the ray, not square to the side: a horizontal diagonal out of a 100
    // by 100 area leaves after about 70.7, so a margin of 10 gives 80.7.
    if (findExit(c, direction, exit))
        return c + direction.normalisedCopy() * (exit.distance(Ogre::Vector3(c.x, 0.0f, c.z)) + margin);
    // A retreating ship asks this inside its step, where nothing may throw.
    if (!mWarnedNoDirection)
    {
        // Mutable, as this query is const, and not reset by a later resize.
        mWarnedNoDirection = true;
        logWarning("TLRectangularArea::getOutsidePoint",
                   "area '" + getName() + "' has no side in a direction without a horizontal part; the nearest "
                   "outside point of its centre stands in");
    }
    return getNearestOutsidePoint(c, margin);
}

void TLRectangularArea::setDimensions(float d1, float d2)
{
    // Checked before either member is written, so one bad value leaves both sizes and the geometry
    // as they were.
    if (!std::isfinite(d1) || !std::isfinite(d2))
    {
        logWarning("TLRectangularArea::setDimensions",
                   "area '" + getName() + "' keeps its dimensions: a size that is no finite number");
        return;
    }
    mWidth = d1;
    mDepth = d2;
    updateGeometry();
}

void TLRectangularArea::getDimensions(float& d1, float& d2) const
{
    d1 = mWidth;
    d2 = mDepth;
}

void TLRectangularArea::updateGeometry()
{
    if (!beginGeometry())
        return;
    const int type = checkedPrimitiveType("TLRectangularArea::updateGeometry");
    const float h = mWidth / 2.0f;
    const float k = mDepth / 2.0f;
    // Offsets from the area's node, not world positions; the vectors' y holds z.
    const Ogre::Vector2 a(-h, -k), b(h, -k), c(h, k), d(-h, k);
    if (type == TLAreaAppearance::PT_TRIANGLES)
    {
        // The two triangles share the diagonal from b to d and turn the same way, so culling
        // treats them alike.
        getAppearance()->addTriangle(a.x, a.y, d.x, d.y, b.x, b.y);
        getAppearance()->addTriangle(c.x, c.y, b.x, b.y, d.x, d.y);
    }
    else
    {
        // Each side starts where the last one ended, which closes the border.
        emitBorderSegment(type, a, b);
        emitBorderSegment(type, b, c);
        emitBorderSegment(type, c, d);
        emitBorderSegment(type, d, a);
    }
    // The first corner is not repeated: the outline closes its own loop on upload.
    for (const Ogre::Vector2& corner : {a, b, c, d})
        getMinimapOutline()->addVertex(corner.x, corner.y);
}

TLArea* TLRectangularAreaFactory::create(const std::string& name, TLAreaAppearance* appearance)
{
    return new TLRectangularArea(name, this, appearance);
}

const std::string& TLRectangularAreaFactory::getType() const
{
    static const std::string TYPE = "Rectangular";
    return TYPE;
}
