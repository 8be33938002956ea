#pragma once

#include "AICFlyStraight.h"

#include <string>

class TLUnit;

// Flies straight at a point held at an offset from a target unit, in the
// target's heading, led by the target's velocity.  The target is held by
// name and looked up at each update, so the command never reaches a unit
// that has left the battle: it finishes at its next update instead.
class AICFlyStraightCorrecting : public AICFlyStraight
{
public:
    AICFlyStraightCorrecting() = default;
    // `relativeTarget` is the offset in the target's heading; null follows
    // none and finishes at the first update.
    AICFlyStraightCorrecting(const Ogre::Vector3& relativeTarget, const TLUnit* target, int activateType,
                             float speedCoef);

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

private:
    TLUnit* target() const;

    std::string mTargetName;
    Ogre::Vector3 mRelativeTargetPosition = Ogre::Vector3::ZERO;
    float mSpeedCoef = 0.0f;
};
