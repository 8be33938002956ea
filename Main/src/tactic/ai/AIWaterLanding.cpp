/*
 * Flies an aircraft down to the water beside its target by means of a queue of commands. Being
 * added to a unit starts the delay and builds the first plan; update() then runs the queue, builds
 * again when the delay ends, and plans a new approach when the queue runs empty. The order is
 * finished when the aircraft is nearly still inside the area named after the target, and it also
 * stops when the target is missing or dead. The target's kind decides from which end and on which
 * side the approach is flown.
 */
#include "AIWaterLanding.h"

#include "AICDiveClimb.h"
#include "AICFlyPitchTo.h"
#include "AICFlyRollTo.h"
#include "AICFlyStraight.h"
#include "AICFlyStraightCorrecting.h"
#include "AICMoveToOrientation.h"
#include "AICPassToOrder.h"
#include "AICSpeedChange.h"
#include "AIDivePlan.h"
#include "AIOrderFunctionRegistry.h"
#include "TLAirstripUnit.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"

#include <OgreMath.h>

namespace
{
// The side point: this far behind the airstrip, this far off its side and
// this high above it.
constexpr float SIDE_BEHIND = 800.0f;
constexpr float SIDE_ASIDE = 100.0f;
constexpr float SIDE_ABOVE = 100.0f;
// Just above the water, where the aircraft sheds its speed.
constexpr float SKIM_HEIGHT = 5.0f;
// Below this linear speed the aircraft rests on the water.
constexpr float AT_REST_SPEED = 1.0f;

// Each call makes a new command, which is why the plan can queue the same step twice by calling a
// helper twice.
AICommand* slowTo(float speed) { return new AICSpeedChange(speed, 10.0f, 0.0f, AICSpeedChange::WITHIN_SECONDS); }

AICommand* descendTo(float height)
{
    return new AICDiveClimb(height, AICDiveClimb::ABSOLUTE_HEIGHT, true);
}

// The side factor flips only the x offset: 1 gives (100, 5, 100) and -1 gives (-100, 5, 100),
// relative to the unit's heading.
AICommand* alongside(const TLUnit& unit, float side)
{
    return new AICFlyStraightCorrecting(Ogre::Vector3(side * 100.0f, SKIM_HEIGHT, 100.0f), &unit,
                                        AICFlyStraight::RELATIVE_TO_HEADING, 0.0f);
}

// A station on the ground is approached from its other side, and the
// aircraft keeps to the opposite side of it than of a ship.
bool isGroundStation(TLUnit& target)
{
    auto* airstrip = dynamic_cast<TLAirstripUnit*>(&target);
    return airstrip != nullptr && airstrip->getBasingType() == TLAirstripUnit::AS_WATER;
}
}

bool AIWaterLanding::registerStates()
{
    return AIOrderFunctionRegistry::instance().registerOrderFunction("AIWaterLanding::addPlaneToCatapult",
                                                                     &addPlaneToCatapult);
}

// The base class handles the event first and its answer is dropped. The delay is started before
// the plan is built, because buildPlan() may stop at its delay check.
int AIWaterLanding::onEvent(int event)
{
    AIOShipTracking::onEvent(event);
    if (event == EVENT_ADDED)
    {
        startDelay();
        buildPlan();
    }
    return ANSWER_GO_ON;
}

// Clears the queue first, so a rebuild replaces the old plan and never adds to it. Without a
// target the queue stays empty, which makes update() return 0.
void AIWaterLanding::buildPlan()
{
    getCommands().clear();
    TLUnit* target = getTarget();
    if (target == nullptr)
        return;
    // The run alongside is measured from the parent when there is one, and from the target itself
    // otherwise.
    TLUnit& carrier = target->Parent != nullptr ? *target->Parent : *target;
    const bool ground = isGroundStation(*target);
    const float side = ground ? 1.0f : -1.0f;
    Ogre::Quaternion heading = headingOf(*target);
    // Half a turn about the vertical axis puts the side point at the other end of the station.
    if (ground)
        heading = heading * Ogre::Quaternion(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_Y);
    const Ogre::Quaternion beam = heading * Ogre::Quaternion(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Y);
    // With an unturned heading, "behind" is (-800, 0, 0) and the beam's x axis points to (0, 0,
    // -1), so the point lies at (-800, 0, +100) from the target. For a ground station both offsets
    // change sign: (800, 0, -100).
    Ogre::Vector3 sidePoint = target->getPosition() + heading * Ogre::Vector3(-SIDE_BEHIND, 0.0f, 0.0f)
                              - SIDE_ASIDE * (beam * Ogre::Vector3::UNIT_X);
    // Set outright, so a pitched target cannot shift the approach height.
    sidePoint.y = target->getPosition().y + SIDE_ABOVE;
    // The approach is left out for now; update() calls buildPlan() again once delayEnds() reports
    // true.
    if (queueLevelAndDelay())
        return;
    AIDivePlan::queueLevel(*this);
    addCommand(descendTo(sidePoint.y));
    addCommand(new AICMoveToOrientation(sidePoint, heading));
    AIDivePlan::queueLevel(*this);
    // From here on each stage is queued paired with a speed change and then once more by itself.
    // The speeds asked for run 30, 30, 20 and 0, while the height goes from 5 to 0.
    addCommand(AIDivePlan::either(descendTo(SKIM_HEIGHT), slowTo(30.0f)));
    addCommand(descendTo(SKIM_HEIGHT));
    addCommand(new AICFlyRollTo(0.0f, 0));
    addCommand(AIDivePlan::either(new AICFlyPitchTo(0.0f, AICPitchTo::ABSOLUTE), slowTo(30.0f)));
    addCommand(new AICFlyPitchTo(0.0f, AICPitchTo::ABSOLUTE));
    addCommand(AIDivePlan::either(alongside(carrier, side), slowTo(20.0f)));
    addCommand(alongside(carrier, side));
    addCommand(AIDivePlan::either(descendTo(0.0f), slowTo(0.0f)));
    addCommand(descendTo(0.0f));
    addCommand(new AICPassToOrder(&addPlaneToCatapult));
}

// Needs a target, plane data and the area manager; if one is absent, or no area has the right
// name, the answer is false. A target called "Kat1" is looked up as "Kat1_CatapultArea".
bool AIWaterLanding::restsInCatapultArea() const
{
    const TLUnit* target = getTarget();
    const TLUnit* unit = getUnit();
    const TLPlaneUnitData* plane = unit != nullptr ? unit->getPlaneData() : nullptr;
    if (target == nullptr || plane == nullptr || theTLAreaManager == nullptr)
        return false;
    const TLArea* area = theTLAreaManager->getArea(target->getName() + "_CatapultArea");
    return area != nullptr && plane->getLinSpeed() < AT_REST_SPEED && area->isInside(unit->getPosition());
}

// Returns 1 while there are commands left to run, and 0 when the target is gone, the aircraft has
// arrived or no plan could be made.
int AIWaterLanding::update()
{
    const TLUnit* target = getTarget();
    if (target == nullptr || target->isDead())
        return 0;
    if (delayEnds())
        buildPlan();
    // Tested before the commands run, so an aircraft that has arrived does not begin another
    // approach.
    if (restsInCatapultArea())
        return 0;
    getCommands().update();
    // Come to rest anywhere else: another approach.
    if (getCommands().getSize() == 0)
        buildPlan();
    return getCommands().getSize() > 0 ? 1 : 0;
}

const std::string& AIWaterLanding::getName() const
{
    static const std::string NAME = "AIWaterLanding";
    return NAME;
}

bool AIWaterLanding::addPlaneToCatapult(AIOrder*) { return true; }
