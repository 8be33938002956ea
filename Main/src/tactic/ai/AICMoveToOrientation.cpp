/*
 * Turns one order, to be at a point with a given heading, into three simpler commands at the front
 * of its own queue. All the work happens at the start event: the planner picks the shortest
 * variant for the present speed and attitude, and its leave and meet points become the targets of
 * the first turn and the straight. The command flies nothing itself.
 */
#include "AICMoveToOrientation.h"

#include "AICFlatRotate.h"
#include "AICFlyStraight.h"
#include "AICRollTo.h"
#include "AICommandBlockAND.h"
#include "AICommandValues.h"
#include "AICommandsQueue.h"
#include "AIFlightGeometry.h"
#include "AITurnPlanner.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"

#include <OgreSceneNode.h>

namespace G = AIFlightGeometry;

int AICMoveToOrientation::onEvent(int event)
{
    if (event == EVENT_STARTED)
        queuePath();
    else if (event == EVENT_REMOVED)
    {
        TLUnit* unit = getUnit();
        TLPlaneUnitData* plane = G::planeOf(unit);
        // A dead aircraft keeps its effects as they are.
        if (plane != nullptr && !unit->isDead())
            plane->setEffectsEnabled(false);
    }
    return ANSWER_CONTINUE;
}

void AICMoveToOrientation::queuePath()
{
    TLUnit* unit = getUnit();
    const TLPlaneUnitData* plane = G::planeOf(unit);
    AICommandsQueue* queue = getOwner();
    // The turn rate is tested here because the radius below divides by it.
    if (plane == nullptr || queue == nullptr || G::flatTurnYawRate(*plane) <= 0.0f)
        return;
    const Ogre::SceneNode& node = *unit->getSceneNode();
    // Speed over yaw rate in radians per second: 100 at 0.5 gives a circle of 200.
    const float radius = plane->getScaledLinSpeed() / G::flatTurnYawRate(*plane);
    const bool upsideDown = G::compute(node, G::UP).up.y < 0.0f;
    const int variant = AITurnPlanner::shortestVariant(node.getPosition(), node.getOrientation(), upsideDown, radius,
                                                       mTargetPos, mTargetOrientation);
    // Must get the same inputs as the choice above, or the variant would not belong to this path.
    const AITurnPlanner::Plan path = AITurnPlanner::plan(variant, node.getPosition(), node.getOrientation(),
                                                         upsideDown, radius, mTargetPos, mTargetOrientation);
    // Added last step first, since each command goes in front of the one before: the queue then
    // runs turn to leave, straight to meet, turn to the target.
    queue->addCommandFront(new AICFlatRotate(mTargetPos, 1));
    // The straight is paired with a roll to 0, so the aircraft levels its wings from the first
    // turn on the way.
    auto* straight = new AICommandBlockAND();
    straight->addCommand(new AICFlyStraight(path.meet, AICFlyStraight::WORLD_POINT)).addCommand(new AICRollTo());
    queue->addCommandFront(straight);
    queue->addCommandFront(new AICFlatRotate(path.leave, 1));
}

const std::string& AICMoveToOrientation::getName() const
{
    static const std::string NAME = "AICMoveToOrientation";
    return NAME;
}

bool AICMoveToOrientation::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    AICommandValues::putVector(node, "mTargetPos", mTargetPos);
    AICommandValues::putQuaternion(node, "mTargetOrientation", mTargetOrientation);
    return true;
}

bool AICMoveToOrientation::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICMoveToOrientation::load";
    mTargetPos = AICommandValues::getVector(node, "mTargetPos", where);
    mTargetOrientation = AICommandValues::getQuaternion(node, "mTargetOrientation", where);
    return true;
}
