#include "SLZoneDrawing.h"

void SLZoneDrawing::setOutline(const std::vector<Ogre::Vector3>& points)
{
    mOutline = points;
    mMinCorner = mMaxCorner = mCentre = Ogre::Vector3::ZERO;
    if (points.size() < 2)
        return;
    const std::size_t count = points.size() - 1;
    mMinCorner = mMaxCorner = points.front();
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    for (std::size_t k = 0; k < count; ++k)
    {
        mMinCorner.makeFloor(points[k]);
        mMaxCorner.makeCeil(points[k]);
        sum += points[k];
    }
    mCentre = sum / float(count);
}

bool SLZoneDrawing::contains(const Ogre::Vector3& point) const
{
    bool inside = false;
    for (std::size_t k = 1; k < mOutline.size(); ++k)
    {
        const Ogre::Vector3& a = mOutline[k - 1];
        const Ogre::Vector3& b = mOutline[k];
        if ((a.z > point.z) == (b.z > point.z))
            continue;
        if ((point.z - a.z) * (b.x - a.x) / (b.z - a.z) > point.x - a.x)
            inside = !inside;
    }
    return inside;
}

bool SLZoneDrawing::isInBounds(const Ogre::Vector3& point) const
{
    return mMinCorner.x <= point.x && point.x <= mMaxCorner.x && mMinCorner.z <= point.z && point.z <= mMaxCorner.z;
}
