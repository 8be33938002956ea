#pragma once

#include "AICommand.h"

#include <OgreVector.h>

class TLPlaneUnitData;

namespace Ogre
{
class SceneNode;
}

// Pitches the aircraft to a pitch angle on the spot, about a level axis
// across the heading chosen at the start, the short way round; a command
// started at its pitch already is skipped.
class AICPitchTo : public virtual AICommand
{
public:
    enum Target : int
    {
        RELATIVE_TO_PITCH = 0,
        ABSOLUTE = 1,
    };

    AICPitchTo() = default;
    // Degrees; a negative angle counts from 360.
    AICPitchTo(float pitchAngleTarget, int activateType)
        : mPitchAngleTarget(pitchAngleTarget), mActivateType(activateType)
    {
    }

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    float getPitchAngleTarget() const { return mPitchAngleTarget; }
    float getRotationDir() const { return mRotationDir; }
    const Ogre::Vector3& getPitchAxis() const { return mPitchAxis; }

protected:
    int pitchStart();
    int pitchStep();
    bool pitchReached(const Ogre::SceneNode& node) const;
    void setPitchAngleTarget(float degrees) { mPitchAngleTarget = degrees; }
    void setAngularSpeed(float radiansPerSecond) { mAngularSpeed = radiansPerSecond; }

private:
    float mPitchAngleTarget = 0.0f;
    float mRotationDir = 1.0f;
    float mAngularSpeed = 0.0f;
    Ogre::Vector3 mPitchAxis = Ogre::Vector3::ZERO;
    int mActivateType = ABSOLUTE;
};
