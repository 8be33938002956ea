/*
 * Hands a target state to the unit's component manager and polls the current state until the two
 * agree. The set's name and the target are all that the command keeps, so a loaded one simply asks
 * again.
 */
#include "AICComponentMove.h"

#include "TLUnit.h"
#include "TLUnitMovableComponentManager.h"
#include "TreeValues.h"

#include <cmath>

int AICComponentMove::update()
{
    const TLUnit* unit = getUnit();
    TLUnitMovableComponentManager* sets = unit != nullptr ? unit->MovableComponents : nullptr;
    if (sets == nullptr || !sets->hasComponentSet(mComponentName))
        return FINISHED;
    // The target is sent again at each update, so another value set in between is replaced while
    // this command runs.
    sets->setTargetState(mComponentName, mTargetValue);
    // The states are floats, so they are compared within a millionth instead of for equality.
    return std::fabs(sets->getCurrentState(mComponentName) - mTargetValue) < 0.000001f ? FINISHED : RUNNING;
}

const std::string& AICComponentMove::getName() const
{
    static const std::string NAME = "AICComponentMove";
    return NAME;
}

bool AICComponentMove::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<StringAttribute>(node, "ComponentName", mComponentName);
    writeChildValue<FloatAttribute>(node, "TargetValue", mTargetValue);
    return true;
}

bool AICComponentMove::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICComponentMove::load";
    mComponentName = readChildValue<StringAttribute>(node, "ComponentName", std::string(), false, where);
    mTargetValue = static_cast<float>(readChildValue<FloatAttribute>(node, "TargetValue", 0.0, false, where));
    return true;
}
