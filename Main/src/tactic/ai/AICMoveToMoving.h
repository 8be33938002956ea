#pragma once

#include "AICJustFly.h"
#include "AICPitchTo.h"
#include "AICRollTo.h"

#include <OgreVector.h>

#include <string>

// Keeps the aircraft on a point that moves with another unit: an offset in
// the unit's heading frame, led by the unit's speed.  It matches speed and
// course, banks into the unit's turns and levels after them.  Formation
// flying and the followers of a group move use it.  It never finishes by
// itself, but at the first update after the unit is gone from the battle.
class AICMoveToMoving : public AICJustFly, public AICPitchTo, public AICRollTo
{
public:
    AICMoveToMoving() = default;
    // Follows `unit`, known by its name from now on.
    AICMoveToMoving(const TLUnit* unit, const Ogre::Vector3& relativePos);

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    const std::string& getFollowedName() const { return mFollowedName; }
    const Ogre::Vector3& getRelativePos() const { return mRelativePos; }

private:
    struct Situation;
    Situation lookAt(const TLUnit& followed, const Ogre::SceneNode& node, float speed);
    float accelerate(Situation& s, TLPlaneUnitData& plane);
    // Holding station once neither falling behind nor turning: catch up, or
    // brake when close but off the bearing, or match the speed on the point.
    float keepUp(Situation& s, TLPlaneUnitData& plane, float& v) const;
    void turn(Ogre::SceneNode& node, const TLPlaneUnitData& plane, const Situation& s) const;
    void climb(const Situation& s);

    std::string mFollowedName;
    Ogre::Vector3 mRelativePos = Ogre::Vector3::ZERO;
    Ogre::Vector3 mTargetPosPrevious = Ogre::Vector3::ZERO;
    float mTargetCoursePrevious = 0.0f;
    Ogre::Vector3 mTargetPos = Ogre::Vector3::ZERO;
    // Carried and saved; nothing reads it.
    float mInterHeight = 0.0f;
};
