/*
 * Re-aims the inherited autopilot at a moving target. The target is looked up by name at every
 * update, so no pointer to it is kept between updates. The command ends when the lookup finds
 * nothing or the steering returns false.
 */
#include "AICAttackPlane.h"

#include "AIUnitLookup.h"
#include "TLUnit.h"
#include "TreeValues.h"

int AICAttackPlane::update()
{
    const TLUnit* target = AIUnitLookup::findActive(mTargetName);
    if (target == nullptr)
        return FINISHED;
    // This comes before steer(), which would otherwise work with the position from the update
    // before.
    setTargetPos(target->getPosition());
    return steer() ? RUNNING : FINISHED;
}

const std::string& AICAttackPlane::getName() const
{
    static const std::string NAME = "AICAttackPlane";
    return NAME;
}

bool AICAttackPlane::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<StringAttribute>(node, "TargetPlane", mTargetName);
    return AICMoveTo::save(objectChild(node, "AICMoveTo", true, "AICAttackPlane::save"));
}

bool AICAttackPlane::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICAttackPlane::load";
    mTargetName = readChildValue<StringAttribute>(node, "TargetPlane", std::string(), false, where);
    return AICMoveTo::load(objectChild(node, "AICMoveTo", false, where));
}
