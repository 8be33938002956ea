#pragma once

#include "AICJustFly.h"

#include <OgreVector.h>

namespace Ogre
{
class SceneNode;
}

// Flies on towards a point, turning flat towards it when it lies ahead or
// to the right, and finishes on reaching it, on passing it, or when it falls
// behind to the left (the turn planners hand that case on).
class AICFlyStraight : public AICJustFly
{
public:
    enum Target : int
    {
        // The point is given in the aircraft's heading at the start.
        RELATIVE_TO_HEADING = 0,
        WORLD_POINT = 1,
    };

    AICFlyStraight() = default;
    AICFlyStraight(const Ogre::Vector3& targetPos, int activateType)
        : mTargetPos(targetPos), mActivateType(activateType)
    {
    }

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    const Ogre::Vector3& getTargetPos() const { return mTargetPos; }

protected:
    void setTargetPos(const Ogre::Vector3& target) { mTargetPos = target; }
    int getActivateType() const { return mActivateType; }
    int flyStraightStart();
    int flyStraightStep();

private:
    // The point lies on or ahead of the line through the wings, level.
    bool isPointAhead(const Ogre::SceneNode& node) const;

    Ogre::Vector3 mTargetPos = Ogre::Vector3::ZERO;
    float mPreviousLengthTargetSquared = 100000.0f;
    int mActivateType = WORLD_POINT;
};
