#pragma once

#include "TLArea.h"
#include "TLAreaFactory.h"

// An axis-aligned rectangle, never rotated: its border counts as outside.
// Its dimensions are the width along x and the depth along z.
class TLRectangularArea : public TLArea
{
public:
    static constexpr float DEFAULT_SIZE = 100.0f;

    TLRectangularArea(const std::string& name, TLAreaFactory* factory, TLAreaAppearance* appearance);

    bool isInside(float x, float z) const override;
    using TLArea::isInside;
    // The margin shrinks the rectangle, down to its centre line.
    Ogre::Vector3 getNearestInsidePoint(const Ogre::Vector3& point, float margin) const override;
    // Across the nearest side; on ties the later sides win, +x last.
    Ogre::Vector3 getNearestOutsidePoint(const Ogre::Vector3& point, float margin) const override;
    // A direction without a horizontal part leaves by no side: the nearest
    // outside point of the centre stands in (a warning, once per area).
    Ogre::Vector3 getOutsidePoint(const Ogre::Vector3& direction, float margin) const override;
    void setDimensions(float d1, float d2) override;
    void getDimensions(float& d1, float& d2) const override;

private:
    void updateGeometry();
    // Where the ray from the centre leaves; false when it leaves by no side
    // or corner.
    bool findExit(const Ogre::Vector3& centre, const Ogre::Vector3& direction, Ogre::Vector3& exit) const;

    float mWidth = DEFAULT_SIZE;
    float mDepth = DEFAULT_SIZE;
    mutable bool mWarnedNoDirection = false;
};

class TLRectangularAreaFactory : public TLAreaFactory
{
public:
    TLArea* create(const std::string& name, TLAreaAppearance* appearance) override;
    const std::string& getType() const override;
};
