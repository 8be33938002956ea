#pragma once

#include "AICJustFly.h"

#include <OgreVector.h>

// Flies a level circle of the aircraft's own turning radius, at the height of
// a point, until it has passed closest to that point; it ends on the circle
// with the attitude it had before the step that took it away again.  Started
// within a hundred command steps of the point it is skipped.
class AICFlatRotate : public AICJustFly
{
public:
    AICFlatRotate() = default;
    AICFlatRotate(const Ogre::Vector3& targetPos, int activateType)
        : mTargetPos(targetPos), mActivateType(activateType)
    {
    }

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    const Ogre::Vector3& getTargetPos() const { return mTargetPos; }
    float getLeftRight() const { return mLeftRight; }
    double getTurnRadius() const { return mTurnRadius; }
    const Ogre::Vector3& getTurnCenter() const { return mTurnCenter; }

private:
    int flatRotateStart();

    double mTurnRadius = 0.0;
    Ogre::Vector3 mTurnCenter = Ogre::Vector3::ZERO;
    // +1 turns left, −1 right.
    float mLeftRight = 0.0f;
    float mPreviousSquaredLength = 0.0f;
    float mZ = 0.0f;
    float mX = 0.0f;
    // Radians on the circle, measured from +z towards +x.
    double mInitAngle = 0.0;
    double mCurrentAngle = 0.0;
    bool mIsTargetLengthDecreased = false;
    Ogre::Vector3 mTargetPos = Ogre::Vector3::ZERO;
    // Carried and saved for the planners; the turn reads neither.
    float mAngle = 0.0f;
    float mPreviousAngleTarget = 0.0f;
    int mActivateType = 2;
};
