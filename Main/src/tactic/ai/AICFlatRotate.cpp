/*
 * Flies a circle that is laid out once and then followed by angle. The start event picks the side,
 * the radius, the centre and the aircraft's angle on the circle. Each update advances that angle
 * and places the node from it, while yaw and bank are turned separately to go with the motion. The
 * distance to the point is compared with that of the step before to notice the closest pass. An
 * update never lays out the circle itself, so it depends on values set at the start or loaded.
 */
#include "AICFlatRotate.h"

#include "AICommandValues.h"
#include "AIFlightGeometry.h"
#include "TLPlaneUnitData.h"
#include "TreeValues.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace G = AIFlightGeometry;

namespace
{
constexpr float FLAT_ROTATE_MAX_BANK = 0.785398163f;

// The angle a chord of length `chord` spans on a circle of radius `radius`.
double flatRotateChordAngle(double radius, double chord)
{
    // This is the law of cosines: radius 100 and chord 1 give 0.99995, an angle of about 0.01
    // radians. The clamp keeps acos defined when rounding, or a chord longer than the diameter,
    // leaves its range.
    const double cosine = (2.0 * radius * radius - chord * chord) / (2.0 * radius * radius);
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

float flatRotateBank(const Ogre::SceneNode& node)
{
    const G::Vectors& v = G::compute(node, G::SIDE | G::LEVEL_SIDE);
    return v.side.angleBetween(v.levelSide).valueRadians();
}
}

int AICFlatRotate::onEvent(int event) { return event == EVENT_STARTED ? flatRotateStart() : ANSWER_CONTINUE; }

int AICFlatRotate::flatRotateStart()
{
    const Ogre::SceneNode* node = flightNode();
    const TLPlaneUnitData* plane = flightData();
    if (node == nullptr || plane == nullptr)
        return ANSWER_CONTINUE;
    const Ogre::Vector3 position = node->getPosition();
    // An aircraft that cannot turn has no circle to fly.
    if (position.distance(mTargetPos) < G::getCommandStep() * 100.0f || G::flatTurnYawRate(*plane) <= 0.0f)
        return ANSWER_SKIP;
    mIsTargetLengthDecreased = false;
    const G::Vectors& v = G::compute(*node, G::LEVEL_FORWARD | G::LEVEL_SIDE | G::LEVEL_TO_POINT, mTargetPos);
    mLeftRight = G::turnSide(v.levelForward, v.levelToPoint);
    mPreviousSquaredLength = position.squaredDistance(mTargetPos);
    // The yaw rate is in radians: a speed of 50 and a rate of 0.5 give a radius of 100. The test
    // above has ruled out a rate of 0.
    mTurnRadius = plane->getScaledLinSpeed() / G::flatTurnYawRate(*plane);
    // The level side vector points right, so a left turn (+1) puts the centre one radius to the
    // left and the heading becomes a tangent of the circle.
    mTurnCenter = position - static_cast<float>(mTurnRadius * mLeftRight) * v.levelSide;
    mX = mTurnCenter.x;
    mZ = mTurnCenter.z;
    mPreviousAngleTarget = v.levelToPoint.angleBetween(v.levelForward).valueRadians();
    const Ogre::Vector3 n = (position - mTurnCenter).normalisedCopy();
    const float phi = n.angleBetween(Ogre::Vector3::UNIT_Z).valueRadians();
    // The angle between two vectors is 0 to pi and has no side, so x supplies the sign: n = (-1,
    // 0, 0) gives -pi/2, whose sine leads back to -1.
    mInitAngle = mCurrentAngle = n.x < 0.0f ? -phi : phi;
    return ANSWER_CONTINUE;
}

int AICFlatRotate::update()
{
    Ogre::SceneNode* node = flightNode();
    const TLPlaneUnitData* plane = flightData();
    if (node == nullptr || plane == nullptr)
        return FINISHED;
    const float dt = G::getCommandStep();
    // Kept for the last step: the closest pass is noticed only once a step has gone beyond it, and
    // this attitude is then put back.
    const Ogre::Quaternion before = node->getOrientation();
    G::rotateInWorld(*node, G::flatTurnYawRate(*plane) * mLeftRight * dt, Ogre::Vector3::UNIT_Y);
    // The bank builds up by one step per update to about 45 degrees. It is tested before the roll,
    // so the last step may go slightly past the limit.
    if (flatRotateBank(*node) < FLAT_ROTATE_MAX_BANK)
    {
        const float roll = -(G::flatTurnBankRate(*plane) * mLeftRight * dt);
        node->rotate(Ogre::Vector3::UNIT_X, Ogre::Degree(roll), Ogre::Node::TS_LOCAL);
    }
    // The radius stays as it was set at the start; a change of speed only alters how far along the
    // circle a step reaches.
    const double chord = plane->getScaledLinSpeed() * dt;
    mCurrentAngle += mLeftRight * flatRotateChordAngle(mTurnRadius, chord);
    const Ogre::Vector3 next(mX + static_cast<float>(mTurnRadius * std::sin(mCurrentAngle)), mTargetPos.y,
                             mZ + static_cast<float>(mTurnRadius * std::cos(mCurrentAngle)));
    if (next.squaredDistance(mTargetPos) > mPreviousSquaredLength)
    {
        // A growing distance ends the turn only if it has shrunk before, since a turn may first
        // lead away from a point behind the aircraft.
        if (mIsTargetLengthDecreased)
        {
            node->setPosition(next);
            node->setOrientation(before);
            return FINISHED;
        }
    }
    else
        mIsTargetLengthDecreased = true;
    const G::Vectors& v = G::compute(*node, G::FORWARD | G::LEVEL_FORWARD);
    mPreviousAngleTarget = v.forward.angleBetween(v.levelForward).valueRadians();
    node->setPosition(next);
    mPreviousSquaredLength = next.squaredDistance(mTargetPos);
    return RUNNING;
}

const std::string& AICFlatRotate::getName() const
{
    static const std::string NAME = "AICFlatRotate";
    return NAME;
}

bool AICFlatRotate::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<FloatAttribute>(node, "TurnRadius", mTurnRadius);
    AICommandValues::putVector(node, "TurnCenter", mTurnCenter);
    writeChildValue<FloatAttribute>(node, "LeftRight", mLeftRight);
    writeChildValue<FloatAttribute>(node, "PreviousSquaredLength", mPreviousSquaredLength);
    writeChildValue<FloatAttribute>(node, "Z", mZ);
    writeChildValue<FloatAttribute>(node, "X", mX);
    writeChildValue<FloatAttribute>(node, "InitAngle", mInitAngle);
    writeChildValue<FloatAttribute>(node, "CurrentAngle", mCurrentAngle);
    writeChildValue<BooleanAttribute>(node, "IsTargetLengthDecreased", mIsTargetLengthDecreased);
    AICommandValues::putVector(node, "TargetPos", mTargetPos);
    writeChildValue<FloatAttribute>(node, "Angle", mAngle);
    writeChildValue<FloatAttribute>(node, "PreviousAngleTarget", mPreviousAngleTarget);
    writeChildValue<IntegerAttribute>(node, "ActivateType", mActivateType);
    return saveJustFlyPart(node);
}

bool AICFlatRotate::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICFlatRotate::load";
    mTurnRadius = readChildValue<FloatAttribute>(node, "TurnRadius", 0.0, false, where);
    mTurnCenter = AICommandValues::getVector(node, "TurnCenter", where);
    mLeftRight = AICommandValues::getFloat(node, "LeftRight", 0.0, where);
    mPreviousSquaredLength = AICommandValues::getFloat(node, "PreviousSquaredLength", 0.0, where);
    // The centre used by update() comes from Z and X, not from TurnCenter, so these two decide
    // where a loaded turn circles.
    mZ = AICommandValues::getFloat(node, "Z", 0.0, where);
    mX = AICommandValues::getFloat(node, "X", 0.0, where);
    mInitAngle = readChildValue<FloatAttribute>(node, "InitAngle", 0.0, false, where);
    mCurrentAngle = readChildValue<FloatAttribute>(node, "CurrentAngle", 0.0, false, where);
    mIsTargetLengthDecreased = readChildValue<BooleanAttribute>(node, "IsTargetLengthDecreased", false, false, where);
    mTargetPos = AICommandValues::getVector(node, "TargetPos", where);
    mAngle = AICommandValues::getFloat(node, "Angle", 0.0, where);
    mPreviousAngleTarget = AICommandValues::getFloat(node, "PreviousAngleTarget", 0.0, where);
    mActivateType = readChildValue<IntegerAttribute>(node, "ActivateType", 2, false, where);
    return true;
}
