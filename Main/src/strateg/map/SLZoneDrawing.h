#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <vector>

// The map's drawing of one zone: its outline in the map plane (x and z; the
// last point repeats the first), the outline's bounds and centre, and which
// part of the zone mesh draws it.  Main thread only.
class SLZoneDrawing
{
public:
    explicit SLZoneDrawing(std::int32_t zoneId) : mZoneId(zoneId) {}
    virtual ~SLZoneDrawing() = default;

    // Bounds and centre come from all points but the closing one.
    void setOutline(const std::vector<Ogre::Vector3>& points);
    // The crossing test: an edge counts when exactly one of its ends lies
    // beyond the point in z and it passes beyond the point in x.  Fewer than
    // two points contain nothing.  The bounds are not looked at.
    bool contains(const Ogre::Vector3& point) const;
    bool isInBounds(const Ogre::Vector3& point) const;

    std::int32_t getZoneId() const { return mZoneId; }
    const std::vector<Ogre::Vector3>& getOutline() const { return mOutline; }
    const Ogre::Vector3& getMinCorner() const { return mMinCorner; }
    const Ogre::Vector3& getMaxCorner() const { return mMaxCorner; }
    const Ogre::Vector3& getCentre() const { return mCentre; }
    std::int32_t getSubEntityIndex() const { return mSubEntityIndex; }
    void setSubEntityIndex(std::int32_t index) { mSubEntityIndex = index; }

private:
    Ogre::Vector3 mMinCorner = Ogre::Vector3::ZERO;
    Ogre::Vector3 mMaxCorner = Ogre::Vector3::ZERO;
    std::vector<Ogre::Vector3> mOutline;
    std::int32_t mSubEntityIndex = 0;
    Ogre::Vector3 mCentre = Ogre::Vector3::ZERO;
    std::int32_t mZoneId;
};
