#include "AIOShipTracking.h"

#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
// Replaces the child of the value's name by the value.
void putChild(const ObjectAttributeRef& node, const ObjectAttributeRef& value)
{
    node->removeChild(value->getName());
    node->addChild(value);
}
}

AIOShipTracking::AIOShipTracking(const TLUnit* target) : mTargetName(target != nullptr ? target->getName() : "") {}

TLUnit* AIOShipTracking::getTarget() const
{
    // An empty name follows no unit, even one registered without a name.
    if (theTLUnitManager == nullptr || mTargetName.empty())
        return nullptr;
    return theTLUnitManager->getUnit(mTargetName).get();
}

Ogre::Quaternion AIOShipTracking::headingOf(const TLUnit& unit)
{
    const Ogre::SceneNode* node = unit.mRootUnitNode;
    return horizontalHeading(node != nullptr ? node->_getDerivedOrientation() : unit.getOrientation());
}

bool AIOShipTracking::noteTarget()
{
    const TLUnit* target = getTarget();
    if (target == nullptr)
        return false;
    mPreviousTargetOrientation = headingOf(*target);
    mPreviousTargetPosition = target->getPosition();
    return true;
}

int AIOShipTracking::onEvent(int event)
{
    if (event != EVENT_STARTED && event != EVENT_CHECK)
        return ANSWER_GO_ON;
    return noteTarget() ? ANSWER_GO_ON : ANSWER_DROP;
}

Ogre::Quaternion AIOShipTracking::horizontalHeading(const Ogre::Quaternion& orientation)
{
    Ogre::Vector3 direction = orientation * Ogre::Vector3::UNIT_X;
    direction.y = 0.0f;
    direction.normalise();
    // The engine turns a half turn about an axis of its choosing, which
    // would tilt the heading; straight back counts as no turn at all.
    if (direction.dotProduct(Ogre::Vector3::UNIT_X) < 1e-6f - 1.0f)
        return Ogre::Quaternion::IDENTITY;
    Ogre::Quaternion heading = Ogre::Vector3::UNIT_X.getRotationTo(direction);
    heading.normalise();
    return heading;
}

bool AIOShipTracking::save(const ObjectAttributeRef& node) const
{
    if (!AIOrderEx::save(node))
        return false;
    writeChildValue<StringAttribute>(node, "TargetName", mTargetName);
    putChild(node, writeVector3("PreviousTargetPosition", mPreviousTargetPosition));
    putChild(node, writeQuaternion("PreviousTargetOrientation", mPreviousTargetOrientation));
    return true;
}

bool AIOShipTracking::load(const ObjectAttributeRef& node)
{
    if (!AIOrderEx::load(node))
        return false;
    const char* const function = "AIOShipTracking::load";
    mTargetName = readChildValue<StringAttribute>(node, "TargetName", std::string(), false, function);
    mPreviousTargetPosition = readVector3(getChildObject(node, "PreviousTargetPosition", false), Ogre::Vector3::ZERO);
    mPreviousTargetOrientation = readQuaternion(getChildObject(node, "PreviousTargetOrientation", false),
                                                Ogre::Quaternion::IDENTITY);
    return true;
}

bool AIOShipTracking::postLoad()
{
    // The target is found by name at each use; nothing is kept to refresh.
    return AIOrderEx::postLoad();
}

bool AIOShipTracking::saveTrackingPart(const ObjectAttributeRef& node) const
{
    return AIOShipTracking::save(getChildObject(node, "AIOShipTracking", true));
}

bool AIOShipTracking::loadTrackingPart(const ObjectAttributeRef& node)
{
    return AIOShipTracking::load(getChildObject(node, "AIOShipTracking", false));
}

bool AIOShipTracking::pullOutReached(AIOrder* order, const std::string& reason)
{
    TLUnit* unit = order != nullptr ? order->getUnit() : nullptr;
    TLPlaneUnitData* plane = unit != nullptr ? unit->getPlaneData() : nullptr;
    if (plane == nullptr)
        return false;
    const float v = plane->getScaledLinSpeed();
    const float pitchRate = plane->staticValues.handling.z;
    // Without speed or pitch rate there is no circle to measure.
    if (v <= 0.0f || pitchRate <= 0.0f)
        return false;
    const float radius = v / pitchRate;
    const Ogre::Vector3 centre = unit->getPosition() + (unit->getOrientation() * Ogre::Vector3::UNIT_Y) * radius;
    const TLUnitHost* host = TLUnitHost::get();
    const float terrain = host != nullptr ? host->getTerrainHeight(centre.x, centre.z) : 0.0f;
    const float clearance = centre.y - std::max(terrain, 0.0f) - 20.0f;
    if (radius < clearance)
        return false;
    // Below the margin already: the slowest turn is no speed at all, never
    // a speed backwards.
    plane->setLinSpeed(std::max(0.0f, clearance * pitchRate * plane->getLinSpeed() / v), reason);
    return true;
}

bool AIOShipTracking::checkHeightOut(AIOrder* order) { return pullOutReached(order, "AIOShipTracking::checkHeightOut"); }
