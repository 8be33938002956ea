/*
 * Changes an aircraft's speed at a constant rate. The start works out the acceleration from the
 * speed at that moment and from the time or distance allowed, and each update adds one step of it
 * until the target is within a step.
 */
#include "AICSpeedChange.h"

#include "AIFlightGeometry.h"
#include "TLPlaneUnitData.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>

int AICSpeedChange::onEvent(int event)
{
    if (event != EVENT_STARTED)
        return ANSWER_CONTINUE;
    // Neither a time nor a distance of 0 can be divided by.
    mTargetCondition = std::max(mTargetCondition, 1.0f);
    const TLPlaneUnitData* plane = AIFlightGeometry::planeOf(getUnit());
    if (plane == nullptr)
        return ANSWER_CONTINUE;
    const float v = plane->getLinSpeed();
    // Over a distance, the acceleration is the difference of the squared speeds over twice the
    // distance: from 60 to 100 within 160 units gives 160 * 40 / 320 = 20. Over a time it is the
    // plain difference, so 8 seconds give 5.
    if (mActivateType == WITHIN_DISTANCE)
        mAcceleration = (mTargetSpeed + v) * (mTargetSpeed - v) / (2.0f * mTargetCondition);
    else
        mAcceleration = (mTargetSpeed - v) / mTargetCondition;
    return ANSWER_CONTINUE;
}

int AICSpeedChange::update()
{
    TLPlaneUnitData* plane = AIFlightGeometry::planeOf(getUnit());
    if (plane == nullptr)
        return FINISHED;
    const float change = AIFlightGeometry::getCommandStep() * mAcceleration;
    const float speed = plane->getLinSpeed() + change;
    plane->setLinSpeed(speed, "AICSpeedChange::update");
    // Ends when what is left is no more than one step: at 99 of 100 with steps of 2 it stops, as
    // another step would pass the target. Equal speeds end at the first update.
    return std::fabs(change) >= std::fabs(speed - mTargetSpeed) ? FINISHED : RUNNING;
}

const std::string& AICSpeedChange::getName() const
{
    static const std::string NAME = "AICSpeedChange";
    return NAME;
}

bool AICSpeedChange::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<FloatAttribute>(node, "TargetSpeed", mTargetSpeed);
    writeChildValue<FloatAttribute>(node, "TargetCondition", mTargetCondition);
    writeChildValue<FloatAttribute>(node, "Acceleration", mAcceleration);
    writeChildValue<IntegerAttribute>(node, "ActivateType", mActivateType);
    return true;
}

bool AICSpeedChange::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICSpeedChange::load";
    mTargetSpeed = static_cast<float>(readChildValue<FloatAttribute>(node, "TargetSpeed", 0.0, false, where));
    mTargetCondition = static_cast<float>(readChildValue<FloatAttribute>(node, "TargetCondition", 0.0, false, where));
    // Restored as saved, because it was worked out from the speed at the start, which is not kept.
    mAcceleration = static_cast<float>(readChildValue<FloatAttribute>(node, "Acceleration", 0.0, false, where));
    mActivateType = readChildValue<IntegerAttribute>(node, "ActivateType", WITHIN_DISTANCE, false, where);
    return true;
}
