#pragma once

#include "AICommand.h"

class TLPlaneUnitData;

namespace Ogre
{
class SceneNode;
}

// Rolls the aircraft about its nose to a bank angle on the spot, the short
// way round; a command started at its bank already is skipped.
class AICRollTo : public virtual AICommand
{
public:
    AICRollTo() = default;
    // Degrees; a negative angle counts from 360.
    AICRollTo(float rollAngleTarget, int hackParam) : mHackParam(hackParam), mRollAngleTarget(rollAngleTarget) {}

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    float getRotationDir() const { return mRotationDir; }
    float getRollAngleTarget() const { return mRollAngleTarget; }

protected:
    int rollStart();
    int rollStep();

private:
    bool rollReached(const Ogre::SceneNode& node, const TLPlaneUnitData& plane) const;

    // Carried for whoever built the command; the roll never reads it.
    int mHackParam = 0;
    float mRollAngleTarget = 0.0f;
    float mRotationDir = 1.0f;
    float mAngularSpeed = 0.0f;
};
