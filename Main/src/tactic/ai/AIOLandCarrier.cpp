/*
 * Lands a plane on a moving ship by queueing a stepped approach, and builds it again when the ship
 * turns too far. Being added to a unit sets the speed and makes the first plan; with a delay that
 * plan only flies on, and update() plans the real approach at the step that ends the delay.
 * update() compares the ship's heading with the stored one before it runs the commands, and ends
 * the order when the ship is lost or the commands have run out.
 */
#include "AIOLandCarrier.h"

#include "AICComponentMove.h"
#include "AICDiveClimb.h"
#include "AICDropBomb.h"
#include "AICFlyStraight.h"
#include "AICFlyStraightCorrecting.h"
#include "AICJustFly.h"
#include "AICMoveToOrientation.h"
#include "AICPassToOrder.h"
#include "AICommandBlockAND.h"
#include "AIDivePlan.h"
#include "AIOrderFunctionRegistry.h"
#include "TLAirstripUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TreeValues.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Where the approach begins: behind the ship and above its deck.
const Ogre::Vector3 APPROACH_POINT(-900.0f, 200.0f, 0.0f);

AICommand* descendTo(float height)
{
    return new AICDiveClimb(height, AICDiveClimb::ABSOLUTE_HEIGHT, true);
}

AICommand* followShip(const TLUnit& ship, const Ogre::Vector3& offset)
{
    return new AICFlyStraightCorrecting(offset, &ship, AICFlyStraight::WORLD_POINT, 0.0f);
}

// The angle in degrees between the x axes turned by the two headings.
float turnBetween(const Ogre::Quaternion& before, const Ogre::Quaternion& now)
{
    const float cosine = (before * Ogre::Vector3::UNIT_X).dotProduct(now * Ogre::Vector3::UNIT_X);
    // Rounding can push the product of two unit vectors just past 1, where acos gives no number
    // and the comparison in update() would be false. Perpendicular headings give a cosine of 0 and
    // so 90 degrees.
    return Ogre::Radian(std::acos(std::clamp(cosine, -1.0f, 1.0f))).valueDegrees();
}
}

AIOLandCarrier::AIOLandCarrier(const TLUnit* target, std::int32_t framesDelay)
    : AIOShipTracking(target), mFramesDelay(framesDelay)
{
}

bool AIOLandCarrier::registerStates()
{
    AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
    return registry.registerOrderFunction("AIOLandCarrier::addPlaneToAirstrip", &addPlaneToAirstrip)
           && registry.registerOrderFunction("AIOLandCarrier::isAmmoExists", &isAmmoExists);
}

int AIOLandCarrier::onEvent(int event)
{
    // The tracking part's answer is dropped: a ship that cannot be found does not refuse the order
    // here, update() ends it.
    AIOShipTracking::onEvent(event);
    if (event != EVENT_ADDED)
        return ANSWER_GO_ON;
    startDelay();
    if (TLUnit* unit = getUnit(); unit != nullptr && unit->getPlaneData() != nullptr)
        unit->getPlaneData()->setLinSpeed(APPROACH_SPEED, "AIOLandCarrier::onEvent");
    buildPlan();
    return ANSWER_GO_ON;
}

bool AIOLandCarrier::queueLevelAndDelay()
{
    AIDivePlan::queueLevel(*this);
    // The remaining count decides, not mIsDelayNow, so the approach is queued only once the count
    // stands at zero.
    if (mFramesDelay == 0)
        return false;
    addCommand(new AICJustFly());
    return true;
}

void AIOLandCarrier::buildPlan()
{
    getCommands().clear();
    const TLUnit* ship = getTarget();
    // Without a ship there is nothing to land on; the next update ends it.
    if (ship == nullptr)
        return;
    const Ogre::Quaternion heading = headingOf(*ship);
    // A fixed point in the world, taken from where the ship is now: for a ship at (1000, 0, 500)
    // heading along x it is (100, 200, 500).
    const Ogre::Vector3 approach = ship->getPosition() + heading * APPROACH_POINT;
    if (queueLevelAndDelay())
        return;
    addCommand(descendTo(APPROACH_POINT.y));
    addCommand(new AICMoveToOrientation(approach, heading));
    AIDivePlan::queueLevel(*this);
    addCommand(new AICFlyStraight(Ogre::Vector3(50.0f, 0.0f, 0.0f), AICFlyStraight::RELATIVE_TO_HEADING));
    addCommand(descendTo(50.0f));
    addCommand(new AICDropBomb(1, 30, 0));
    // A climb, despite the helper's name: the step before brought the plane down to 50.
    addCommand(descendTo(100.0f));
    addCommand(new AICFlyStraight(Ogre::Vector3(100.0f, 0.0f, 0.0f), AICFlyStraight::RELATIVE_TO_HEADING));
    addCommand(descendTo(50.0f));
    // From here on the plane steers by the ship itself, with x offsets of -400, -130 and finally
    // 41. The height of each leg matches the descent queued just before it: 50, 23 and 15.
    auto* finals = new AICommandBlockAND();
    finals->addCommand(followShip(*ship, Ogre::Vector3(-400.0f, 50.0f, 0.0f)))
        .addCommand(new AICComponentMove("wheels", 1.0f))
        .addCommand(new AICComponentMove("flaps", 1.0f));
    addCommand(finals);
    addCommand(descendTo(23.0f));
    addCommand(followShip(*ship, Ogre::Vector3(-130.0f, 23.0f, 0.0f)));
    addCommand(descendTo(15.0f));
    addCommand(followShip(*ship, Ogre::Vector3(41.0f, 15.0f, 0.0f)));
    addCommand(new AICPassToOrder(&addPlaneToAirstrip));
}

bool AIOLandCarrier::delayEnds() { return AIDivePlan::delayEnds(mIsDelayNow, mFramesDelay); }

int AIOLandCarrier::update()
{
    const TLUnit* ship = getTarget();
    if (ship == nullptr || ship->isDead())
        return 0;
    const Ogre::Quaternion heading = headingOf(*ship);
    // The stored heading moves on only with a replan for turning, not at every update, so a slow
    // turn adds up: 20 degrees and later 15 more make 35 and restart the approach.
    const float turn = turnBetween(getPreviousTargetOrientation(), heading);
    if (delayEnds())
        buildPlan();
    if (turn > REPLAN_TURN_DEGREES)
    {
        // Without this the same turn would be found again at the next update, and the approach
        // would restart at every step.
        setPreviousTargetOrientation(heading);
        buildPlan();
    }
    getCommands().update();
    return getCommands().getSize() > 0 ? 1 : 0;
}

const std::string& AIOLandCarrier::getName() const
{
    static const std::string NAME = "AIOLandCarrier";
    return NAME;
}

bool AIOLandCarrier::save(const ObjectAttributeRef& node) const
{
    if (!saveTrackingPart(node))
        return false;
    writeChildValue<IntegerAttribute>(node, "FramesDelay", mFramesDelay);
    writeChildValue<BooleanAttribute>(node, "IsDelayNow", mIsDelayNow);
    return true;
}

bool AIOLandCarrier::load(const ObjectAttributeRef& node)
{
    if (!loadTrackingPart(node))
        return false;
    const char* where = "AIOLandCarrier::load";
    mFramesDelay = readChildValue<IntegerAttribute>(node, "FramesDelay", 0, false, where);
    mIsDelayNow = readChildValue<BooleanAttribute>(node, "IsDelayNow", false, false, where);
    return true;
}

bool AIOLandCarrier::addPlaneToAirstrip(AIOrder* order)
{
    const auto* self = dynamic_cast<const AIOLandCarrier*>(order);
    TLUnit* ship = self != nullptr ? self->getTarget() : nullptr;
    TLUnit* plane = order != nullptr ? order->getUnit() : nullptr;
    if (ship == nullptr || plane == nullptr)
        return true;
    const std::vector<TLUnit*> airstrips = ship->getAirstrips();
    // An empty list must be ruled out before front() is called. A first entry that is no
    // TLAirstripUnit parks nothing, and later entries are not tried.
    if (auto* airstrip = airstrips.empty() ? nullptr : dynamic_cast<TLAirstripUnit*>(airstrips.front()))
        airstrip->addAirplane(plane);
    return true;
}

bool AIOLandCarrier::isAmmoExists(AIOrder* order)
{
    const TLUnit* unit = order != nullptr ? order->getUnit() : nullptr;
    const TLUnitAmmo* ammo = unit != nullptr ? unit->findAmmo() : nullptr;
    return ammo != nullptr && ammo->getAmmoCount(std::string()) != 0;
}
