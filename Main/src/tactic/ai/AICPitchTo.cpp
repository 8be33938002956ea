/*
 * Turns an aircraft's nose up or down to a target pitch. The start settles the rate, the axis and
 * the direction once, and each update then rotates by one step about that same axis until the
 * pitch is close enough. The step and the setters are open to derived commands, so AICMoveToMoving
 * can move the target at every update. Targets are in degrees, while the comparisons are made in
 * radians.
 */
#include "AICPitchTo.h"

#include "AIFlightGeometry.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace G = AIFlightGeometry;

namespace
{
// Brings a negative target into the same 0 to full turn range as the measured pitch: -35 degrees
// becomes 325. setPitchAngleTarget stores angles unchanged, so this is needed beyond the
// correction made at the start.
float pitchTargetRadians(float degrees)
{
    const float radians = Ogre::Degree(degrees).valueRadians();
    return radians < 0.0f ? radians + Ogre::Math::TWO_PI : radians;
}

// Within 0.01 radians of straight up or down, the nose has hardly any level part left to take a
// heading from.
bool pitchNoseVertical(float pitch)
{
    return std::fabs(pitch - Ogre::Math::HALF_PI) < 0.01f || std::fabs(pitch - 1.5f * Ogre::Math::PI) < 0.01f;
}
}

bool AICPitchTo::pitchReached(const Ogre::SceneNode& node) const
{
    // No wrap at 0, as for the roll.
    return std::fabs(pitchTargetRadians(mPitchAngleTarget) - G::pitchAngle(node.getOrientation()))
           < 2.0f * G::getCommandStep() * mAngularSpeed;
}

int AICPitchTo::onEvent(int event) { return event == EVENT_STARTED ? pitchStart() : ANSWER_CONTINUE; }

int AICPitchTo::pitchStart()
{
    if (mPitchAngleTarget < 0.0f)
        mPitchAngleTarget += 360.0f;
    const TLPlaneUnitData* plane = G::planeOf(getUnit());
    if (plane == nullptr)
        return ANSWER_CONTINUE;
    // Has to be set before the test below, whose tolerance is two steps at this rate.
    mAngularSpeed = G::pitchRate(*plane);
    const Ogre::SceneNode& node = *getUnit()->getSceneNode();
    if (pitchReached(node))
        return ANSWER_SKIP;
    const float p = G::pitchAngle(node.getOrientation());
    const G::Vectors& v = G::compute(node, G::FORWARD | G::LEVEL_FORWARD | G::UP);
    if (mActivateType == RELATIVE_TO_PITCH)
        mPitchAngleTarget += Ogre::Radian(p).valueDegrees();
    // With the nose vertical, the axis is taken from the up vector instead. Otherwise it lies
    // level across the heading, and it is flipped when the aircraft is upside down.
    if (pitchNoseVertical(p))
        mPitchAxis = v.up.crossProduct(Ogre::Vector3::UNIT_Y);
    else
        mPitchAxis = v.levelForward.crossProduct(Ogre::Vector3::UNIT_Y) * G::signOf(v.up.y);
    // A difference over half a turn is shorter the other way: from 10 to 350 degrees d is 340, so
    // the nose goes down through 20 degrees instead of up through 340.
    const float d = mPitchAngleTarget - Ogre::Radian(p).valueDegrees();
    mRotationDir = d > 180.0f || (d > -180.0f && d < 0.0f) ? -1.0f : 1.0f;
    return ANSWER_CONTINUE;
}

int AICPitchTo::update() { return pitchStep(); }

int AICPitchTo::pitchStep()
{
    if (G::planeOf(getUnit()) == nullptr)
        return FINISHED;
    Ogre::SceneNode& node = *getUnit()->getSceneNode();
    const float diff = pitchTargetRadians(mPitchAngleTarget) - G::pitchAngle(node.getOrientation());
    // Cut to what is left, so that the last step does not overshoot. The size is unsigned because
    // mRotationDir carries the direction through the axis.
    const float step = std::fmin(mAngularSpeed * G::getCommandStep(), std::fabs(diff));
    G::rotateInWorld(node, step, mPitchAxis * mRotationDir);
    return pitchReached(node) ? FINISHED : RUNNING;
}

const std::string& AICPitchTo::getName() const
{
    static const std::string NAME = "AICPitchTo";
    return NAME;
}

bool AICPitchTo::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<FloatAttribute>(node, "PitchAngleTarget", mPitchAngleTarget);
    writeChildValue<FloatAttribute>(node, "RotationDir", mRotationDir);
    writeChildValue<FloatAttribute>(node, "AngularSpeed", mAngularSpeed);
    // The vector is added as a new child, so the one from an earlier save is taken out first.
    node->removeChild("PitchAxis");
    node->addChild(writeVector3("PitchAxis", mPitchAxis));
    writeChildValue<IntegerAttribute>(node, "ActivateType", mActivateType);
    return true;
}

bool AICPitchTo::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICPitchTo::load";
    // The rate, direction and axis chosen at the start are restored with the target, as the step
    // works from them and does not choose them again.
    mPitchAngleTarget =
        static_cast<float>(readChildValue<FloatAttribute>(node, "PitchAngleTarget", 0.0, false, where));
    mRotationDir = static_cast<float>(readChildValue<FloatAttribute>(node, "RotationDir", 1.0, false, where));
    mAngularSpeed = static_cast<float>(readChildValue<FloatAttribute>(node, "AngularSpeed", 0.0, false, where));
    mPitchAxis = readVector3(objectChild(node, "PitchAxis", false, where), Ogre::Vector3::ZERO);
    mActivateType = readChildValue<IntegerAttribute>(node, "ActivateType", ABSOLUTE, false, where);
    return true;
}
