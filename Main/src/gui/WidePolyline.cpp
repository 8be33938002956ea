/*
 * Builds a band along any number of points by calling the base class's appendBand() once per
 * neighbouring pair.
 */
#include "WidePolyline.h"

#include "LineBatch.h"

WidePolyline::WidePolyline(float width, float textureScale, const std::vector<Ogre::Vector3>& points,
                           const Ogre::Vector3& normal)
    : WideBatchLine(width, textureScale, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO, normal)
{
    // The base constructor takes just two points, so the real list replaces them here.
    mPoints = points;
}

void WidePolyline::rebuild()
{
    clearVertices();
    for (std::size_t i = 1; i < mPoints.size(); ++i)
    {
        // A segment 50 long at scale 4 ends at v = 50 * 4 * 0.01 = 2.
        const float v = mPoints[i - 1].distance(mPoints[i]) * mTextureScale * 0.01f;
        appendBand(mPoints[i - 1], mPoints[i], 0, v);
    }
}

void WidePolyline::setPoints(const std::vector<Ogre::Vector3>& points)
{
    mPoints = points;
    rebuild();
    if (getOwner() != nullptr)
    {
        getOwner()->updateLine(this);
        getOwner()->refill();
    }
}
