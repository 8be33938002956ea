/*
 * Chases a point that moves with another unit. The start event keeps a copy of the offset, and
 * each update works out a fresh world point from the followed unit's heading, position and
 * velocity before handing it to the inherited straight-flight step. That step can therefore end
 * the command as it does for a fixed point, in addition to the ending here when the followed unit
 * is gone.
 */
#include "AICFlyStraightCorrecting.h"

#include "AIFlightGeometry.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreSceneNode.h>

AICFlyStraightCorrecting::AICFlyStraightCorrecting(const Ogre::Vector3& relativeTarget, const TLUnit* target,
                                                   int activateType, float speedCoef)
    : AICFlyStraight(relativeTarget, activateType),
      mTargetName(target != nullptr ? target->getObjectName() : std::string()),
      mSpeedCoef(speedCoef)
{
}

// Gives a plain pointer for use within the current update; only the name is kept between updates.
TLUnit* AICFlyStraightCorrecting::target() const
{
    if (theTLUnitManager == nullptr || mTargetName.empty())
        return nullptr;
    return theTLUnitManager->getUnit(mTargetName).get();
}

int AICFlyStraightCorrecting::onEvent(int event)
{
    if (event != EVENT_STARTED)
        return ANSWER_CONTINUE;
    // Copied before flyStraightStart, which may replace the target position with a world point;
    // the updates need the untouched offset.
    mRelativeTargetPosition = getTargetPos();
    return flyStraightStart();
}

int AICFlyStraightCorrecting::update()
{
    const TLUnit* followed = target();
    if (followed == nullptr || followed->getSceneNode() == nullptr)
        return FINISHED;
    const Ogre::SceneNode* node = followed->getSceneNode();
    const TLPlaneUnitData* plane = followed->getPlaneData();
    // A followed unit without flight data gets no lead, so the point is just its position plus the
    // turned offset.
    const Ogre::Vector3 velocity = plane != nullptr ? plane->rigidBody.velocity : Ogre::Vector3::ZERO;
    // For a unit at (100, 50, 0) whose heading leaves the offset (0, 0, 30) unturned, a velocity
    // of (0, 0, -60) and a coefficient of 2 put the point at (100, 50, -90).
    setTargetPos(AIFlightGeometry::headingOnly(node->getOrientation()) * mRelativeTargetPosition
                 + node->getPosition() + velocity * mSpeedCoef);
    return flyStraightStep();
}

const std::string& AICFlyStraightCorrecting::getName() const
{
    static const std::string NAME = "AICFlyStraightCorrecting";
    return NAME;
}

bool AICFlyStraightCorrecting::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<StringAttribute>(node, "TargetUnit", mTargetName);
    node->removeChild("RelativeTargetPosition");
    node->addChild(writeVector3("RelativeTargetPosition", mRelativeTargetPosition));
    writeChildValue<FloatAttribute>(node, "SpeedCoef", mSpeedCoef);
    // The base values go into a child of their own, and load must look for them under the same
    // name.
    return AICFlyStraight::save(objectChild(node, "AICFlyStraight", true, "AICFlyStraightCorrecting::save"));
}

bool AICFlyStraightCorrecting::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICFlyStraightCorrecting::load";
    mTargetName = readChildValue<StringAttribute>(node, "TargetUnit", std::string(), false, where);
    mRelativeTargetPosition =
        readVector3(objectChild(node, "RelativeTargetPosition", false, where), Ogre::Vector3::ZERO);
    mSpeedCoef = static_cast<float>(readChildValue<FloatAttribute>(node, "SpeedCoef", 0.0, false, where));
    // The result is that of the base part: if its child is absent, load reports false although the
    // fields above are already set.
    return AICFlyStraight::load(objectChild(node, "AICFlyStraight", false, where));
}
