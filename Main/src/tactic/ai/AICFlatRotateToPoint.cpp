/*
 * Turns by the heading error, which is measured afresh at each update, so nothing but the point is
 * kept in between. An update banks, yaws the node, flies on and then puts the height back to the
 * point's. The eased yaw velocity goes only into the rigid body's data; the node itself yaws at
 * the full rate to the end.
 */
#include "AICFlatRotateToPoint.h"

#include "AICommandValues.h"
#include "AIFlightGeometry.h"
#include "TLPlaneUnitData.h"
#include "TreeValues.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

namespace G = AIFlightGeometry;

namespace
{
constexpr float TO_POINT_MAX_BANK = 0.785398163f;
constexpr float TO_POINT_REACHED_DEGREES = 0.5f;

// The yaw velocity that eases into the heading over the last steps.
float toPointYawVelocity(float angle, float side, float yawRate, float dt)
{
    // With a rate of 0.5 and a step of 0.02, easing begins at 0.3 radians, where both formulas
    // give the full rate and so meet without a jump. At 0.15 the result is half the rate, 0.25,
    // and at 0.01 or less it is 0. Its sign is the opposite of the side's.
    if (angle > 30.0f * dt * yawRate)
        return -(yawRate * side);
    if (angle > dt * yawRate)
        return angle / dt * side * (-1.0f / 30.0f);
    return 0.0f;
}
}

int AICFlatRotateToPoint::update()
{
    Ogre::SceneNode* node = flightNode();
    TLPlaneUnitData* plane = flightData();
    if (node == nullptr || plane == nullptr)
        return FINISHED;
    const float dt = G::getCommandStep();
    const G::Vectors& v = G::compute(*node, G::LEVEL_FORWARD | G::SIDE | G::LEVEL_SIDE | G::LEVEL_TO_POINT, mTargetPos);
    const Ogre::Vector3 forward = v.levelForward;
    const Ogre::Vector3 toPoint = v.levelToPoint;
    const float bank = v.side.angleBetween(v.levelSide).valueRadians();
    const float side = G::turnSide(forward, toPoint);
    if (bank < TO_POINT_MAX_BANK)
        node->rotate(Ogre::Vector3::UNIT_X, Ogre::Degree(-(dt * G::flatTurnBankRate(*plane) * side)),
                     Ogre::Node::TS_LOCAL);
    // Taken from the heading before this update's yaw, so the finishing update still turns and
    // flies one step.
    const float angle = toPoint.angleBetween(forward).valueRadians();
    plane->rigidBody.angularVelocity.y = toPointYawVelocity(angle, side, G::flatTurnYawRate(*plane), dt);
    G::rotateInWorld(*node, dt * G::flatTurnYawRate(*plane) * side, Ogre::Vector3::UNIT_Y);
    flyOn();
    Ogre::Vector3 position = node->getPosition();
    // This has to follow flyOn(), so that any height the flight step gained or lost is
    // overwritten.
    position.y = mTargetPos.y;
    node->setPosition(position);
    return Ogre::Radian(angle).valueDegrees() < TO_POINT_REACHED_DEGREES ? FINISHED : RUNNING;
}

const std::string& AICFlatRotateToPoint::getName() const
{
    static const std::string NAME = "AICFlatRotateToPoint";
    return NAME;
}

bool AICFlatRotateToPoint::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    AICommandValues::putVector(node, "TargetPos", mTargetPos);
    // The saved form keeps the fields of the circling turn; this turn has none.
    for (const char* unused : {"LeftRight", "PreviousSquaredLength", "Z", "X", "InitAngle", "CurrentAngle"})
        writeChildValue<FloatAttribute>(node, unused, 0.0);
    return saveJustFlyPart(node);
}

bool AICFlatRotateToPoint::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    mTargetPos = AICommandValues::getVector(node, "TargetPos", "AICFlatRotateToPoint::load");
    return true;
}
