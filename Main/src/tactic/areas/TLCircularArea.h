#pragma once

#include "TLArea.h"
#include "TLAreaFactory.h"

#include <cstdint>

// A circle: its border counts as inside.  Its dimensions are the radius and
// the number of equal arcs its drawn border is made of.
class TLCircularArea : public TLArea
{
public:
    static constexpr float DEFAULT_RADIUS = 50.0f;
    static constexpr std::int32_t DEFAULT_SEGMENTS = 6;
    // More arcs than this draw no rounder and would only cost memory.
    static constexpr std::int32_t MAX_SEGMENTS = 4096;

    TLCircularArea(const std::string& name, TLAreaFactory* factory, TLAreaAppearance* appearance);

    bool isInside(float x, float z) const override;
    using TLArea::isInside;
    // With a margin larger than the radius: the centre, at the point's height.
    Ogre::Vector3 getNearestInsidePoint(const Ogre::Vector3& point, float margin) const override;
    Ogre::Vector3 getNearestOutsidePoint(const Ogre::Vector3& point, float margin) const override;
    // The margin scales the radius: 1 is the border itself.
    Ogre::Vector3 getOutsidePoint(const Ogre::Vector3& direction, float margin) const override;
    // d1 the radius, d2 the arcs, truncated toward zero.
    void setDimensions(float d1, float d2) override;
    void getDimensions(float& d1, float& d2) const override;

    float getRadius() const { return mRadius; }
    std::int32_t getSegments() const { return mSegments; }

private:
    void updateGeometry();

    float mRadius = DEFAULT_RADIUS;
    std::int32_t mSegments = DEFAULT_SEGMENTS;
};

class TLCircularAreaFactory : public TLAreaFactory
{
public:
    TLArea* create(const std::string& name, TLAreaAppearance* appearance) override;
    const std::string& getType() const override;
};
