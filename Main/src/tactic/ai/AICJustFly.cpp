/*
 * Supplies the forward step that the flight commands build on: the node moves to its next
 * position, then the velocity is set from the nose direction and the scaled speed. The orientation
 * is left alone, so a command that steers turns the node itself.
 */
#include "AICJustFly.h"

#include "AIFlightGeometry.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>

// Flight data is checked first, so the unit is asked for its node only when it is an aircraft.
Ogre::SceneNode* AICJustFly::flightNode() const
{
    const TLUnit* unit = getUnit();
    return AIFlightGeometry::planeOf(unit) != nullptr ? unit->getSceneNode() : nullptr;
}

TLPlaneUnitData* AICJustFly::flightData() const { return AIFlightGeometry::planeOf(getUnit()); }

bool AICJustFly::flyOn()
{
    Ogre::SceneNode* node = flightNode();
    TLPlaneUnitData* plane = flightData();
    if (node == nullptr || plane == nullptr)
        return false;
    node->setPosition(AIFlightGeometry::nextPosition(*node, *plane));
    const AIFlightGeometry::Vectors& v = AIFlightGeometry::compute(*node, AIFlightGeometry::FORWARD);
    // A command that turns the node after this call leaves the velocity on the old heading until
    // the next step.
    plane->rigidBody.velocity = v.forward * plane->getScaledLinSpeed();
    return true;
}

int AICJustFly::update()
{
    // A unit that cannot fly has nothing to wait for.
    return flyOn() ? RUNNING : FINISHED;
}

const std::string& AICJustFly::getName() const
{
    static const std::string NAME = "AICJustFly";
    return NAME;
}

// There are no fields to store, so the result only tells whether a node was given.
bool AICJustFly::save(const ObjectAttributeRef& node) const { return static_cast<bool>(node); }

bool AICJustFly::load(const ObjectAttributeRef& node) { return static_cast<bool>(node); }

bool AICJustFly::saveJustFlyPart(const ObjectAttributeRef& node)
{
    return static_cast<bool>(objectChild(node, "AICJustFly", true, "AICJustFly::save"));
}
