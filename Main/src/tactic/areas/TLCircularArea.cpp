/*
 * Tests points against a circle, finds points on or beyond its border, and draws it as equal arcs.
 * The constructor and setDimensions both end in updateGeometry, which feeds the appearance and the
 * minimap outline in one pass. The drawn polygon is only an approximation: isInside uses the exact
 * radius, whatever the arc count.
 */
#include "TLCircularArea.h"

#include "Log.h"
#include "TLAreaAppearance.h"
#include "TLAreaMinimapRenderable.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

TLCircularArea::TLCircularArea(const std::string& name, TLAreaFactory* factory, TLAreaAppearance* appearance)
    : TLArea(name, factory, appearance)
{
    updateGeometry();
}

bool TLCircularArea::isInside(float x, float z) const
{
    const Ogre::Vector3 c = getWorldCentre();
    return (c.x - x) * (c.x - x) + (c.z - z) * (c.z - z) <= mRadius * mRadius;
}

Ogre::Vector3 TLCircularArea::getNearestInsidePoint(const Ogre::Vector3& point, float margin) const
{
    const Ogre::Vector3 c = getCentre();
    if (margin > mRadius)
        return Ogre::Vector3(c.x, point.y, c.z);
    // The vector's y holds the world's z. With radius 50 and the centre at the origin, (100, 7, 0)
    // becomes (50, 7, 0): pulled to the border, height kept.
    Ogre::Vector2 ground(point.x - c.x, point.z - c.z);
    if (ground.length() <= mRadius)
        return point;
    ground = ground.normalisedCopy() * mRadius;
    return Ogre::Vector3(c.x + ground.x, point.y, c.z + ground.y);
}

Ogre::Vector3 TLCircularArea::getNearestOutsidePoint(const Ogre::Vector3& point, float margin) const
{
    const Ogre::Vector3 c = getCentre();
    return c + (point - c).normalisedCopy() * (mRadius + margin);
}

Ogre::Vector3 TLCircularArea::getOutsidePoint(const Ogre::Vector3& direction, float margin) const
{
    return getCentre() + direction.normalisedCopy() * (margin * mRadius);
}

void TLCircularArea::setDimensions(float d1, float d2)
{
    if (!std::isfinite(d1) || !std::isfinite(d2))
    {
        logWarning("TLCircularArea::setDimensions",
                   "area '" + getName() + "' keeps its dimensions: a radius or arc count that is no finite number");
        return;
    }
    // The count is bounded at both ends because converting a float beyond the integer's range is
    // undefined. 5000 becomes 4096 with a warning, 6.9 becomes 6.
    if (d2 > static_cast<float>(MAX_SEGMENTS))
    {
        logWarning("TLCircularArea::setDimensions",
                   "area '" + getName() + "' is drawn with " + std::to_string(MAX_SEGMENTS) + " arcs, not "
                       + std::to_string(d2));
        d2 = static_cast<float>(MAX_SEGMENTS);
    }
    mRadius = d1;
    // Truncation toward zero; a count of zero or less draws nothing.
    mSegments = static_cast<std::int32_t>(std::max(d2, -static_cast<float>(MAX_SEGMENTS)));
    updateGeometry();
}

void TLCircularArea::getDimensions(float& d1, float& d2) const
{
    d1 = mRadius;
    d2 = static_cast<float>(mSegments);
}

void TLCircularArea::updateGeometry()
{
    if (!beginGeometry())
        return;
    const int type = checkedPrimitiveType("TLCircularArea::updateGeometry");
    const float r = mRadius;
    const float n = static_cast<float>(mSegments);
    for (std::int32_t i = 0; i < mSegments; ++i)
    {
        // An arc's end is computed by the same expression as the next one's start, so neighbours
        // meet exactly. With radius 50 and 6 arcs the first runs from (50, 0) to about (25, 43.3).
        // A count of zero or less never enters the loop, so it is never divided by.
        const float a = static_cast<float>(i) * Ogre::Math::TWO_PI / n;
        const float b = static_cast<float>(i + 1) * Ogre::Math::TWO_PI / n;
        const Ogre::Vector2 p(r * std::cos(a), r * std::sin(a));
        const Ogre::Vector2 q(r * std::cos(b), r * std::sin(b));
        if (type == TLAreaAppearance::PT_TRIANGLES)
            getAppearance()->addTriangle(0.0f, 0.0f, p.x, p.y, q.x, q.y);
        else
            emitBorderSegment(type, p, q);
        // Only the arc's start goes in; the outline's upload closes the loop.
        getMinimapOutline()->addVertex(p.x, p.y);
    }
}

TLArea* TLCircularAreaFactory::create(const std::string& name, TLAreaAppearance* appearance)
{
    return new TLCircularArea(name, this, appearance);
}

const std::string& TLCircularAreaFactory::getType() const
{
    static const std::string TYPE = "Circular";
    return TYPE;
}
