/*
 * Rolls an aircraft about its own nose to a target bank. The start picks the shorter direction, or
 * skips the command if the bank is already close enough, and each update rolls by one step until
 * it is. Unlike the pitch command, it takes axis and rate fresh from the aircraft at every step,
 * so it can run beside a command that changes the heading.
 */
#include "AICRollTo.h"

#include "AIFlightGeometry.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TreeValues.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace G = AIFlightGeometry;

namespace
{
// Puts a negative angle into the range of the measured bank: -30 degrees becomes 330.
float rollTargetRadians(float degrees)
{
    const float radians = Ogre::Degree(degrees).valueRadians();
    return radians < 0.0f ? radians + Ogre::Math::TWO_PI : radians;
}
}

bool AICRollTo::rollReached(const Ogre::SceneNode& node, const TLPlaneUnitData& plane) const
{
    // Deliberately no wrap at 0: a bank just below a full turn has not
    // reached a target of 0.
    return std::fabs(rollTargetRadians(mRollAngleTarget) - G::bankAngle(node.getOrientation()))
           < 2.0f * G::getCommandStep() * G::rollRate(plane);
}

int AICRollTo::onEvent(int event) { return event == EVENT_STARTED ? rollStart() : ANSWER_CONTINUE; }

int AICRollTo::rollStart()
{
    // Also brings the stored target into that range, because the choice of direction below
    // compares in degrees.
    if (mRollAngleTarget < 0.0f)
        mRollAngleTarget += 360.0f;
    const TLPlaneUnitData* plane = G::planeOf(getUnit());
    if (plane == nullptr)
        return ANSWER_CONTINUE;
    const Ogre::SceneNode& node = *getUnit()->getSceneNode();
    if (rollReached(node, *plane))
        return ANSWER_SKIP;
    const float d = mRollAngleTarget - Ogre::Radian(G::bankAngle(node.getOrientation())).valueDegrees();
    // From a bank of 10 to a target of 350, d is 340, so the roll goes back 20 degrees through
    // level and not 340 forward. From 350 to 10, d is -340 and the direction stays positive.
    if (d > 180.0f || (d > -180.0f && d < 0.0f))
        mRotationDir = -1.0f;
    return ANSWER_CONTINUE;
}

int AICRollTo::update() { return rollStep(); }

int AICRollTo::rollStep()
{
    const TLPlaneUnitData* plane = G::planeOf(getUnit());
    if (plane == nullptr)
        return FINISHED;
    Ogre::SceneNode& node = *getUnit()->getSceneNode();
    const float diff = rollTargetRadians(mRollAngleTarget) - G::bankAngle(node.getOrientation());
    // Never more than the angle left, so a fast roll does not shoot past the target on its last
    // step.
    const float step = std::fmin(G::getCommandStep() * G::rollRate(*plane), std::fabs(diff));
    const Ogre::Vector3 axis = G::compute(node, G::FORWARD).forward * mRotationDir;
    // The minus sign makes a positive direction raise the bank angle, since the axis points out of
    // the nose.
    G::rotateInWorld(node, -step, axis);
    return rollReached(node, *plane) ? FINISHED : RUNNING;
}

const std::string& AICRollTo::getName() const
{
    static const std::string NAME = "AICRollTo";
    return NAME;
}

bool AICRollTo::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<IntegerAttribute>(node, "HackParam", mHackParam);
    writeChildValue<FloatAttribute>(node, "RollAngleTarget", mRollAngleTarget);
    writeChildValue<FloatAttribute>(node, "RotationDir", mRotationDir);
    writeChildValue<FloatAttribute>(node, "AngularSpeed", mAngularSpeed);
    return true;
}

bool AICRollTo::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICRollTo::load";
    mHackParam = readChildValue<IntegerAttribute>(node, "HackParam", 0, false, where);
    // A missing value falls back to the member's default, which makes the target wings level.
    mRollAngleTarget = static_cast<float>(readChildValue<FloatAttribute>(node, "RollAngleTarget", 0.0, false, where));
    mRotationDir = static_cast<float>(readChildValue<FloatAttribute>(node, "RotationDir", 1.0, false, where));
    mAngularSpeed = static_cast<float>(readChildValue<FloatAttribute>(node, "AngularSpeed", 0.0, false, where));
    return true;
}
