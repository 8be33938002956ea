/*
 * Rolls first and flies second in each update, until the roll step reports its end; that last
 * update does not move the aircraft on.
 */
#include "AICFlyRollTo.h"

#include "TreeValues.h"

int AICFlyRollTo::onEvent(int event) { return AICRollTo::onEvent(event); }

int AICFlyRollTo::update()
{
    if (rollStep() == FINISHED)
        return FINISHED;
    flyOn();
    return RUNNING;
}

const std::string& AICFlyRollTo::getName() const
{
    static const std::string NAME = "AICFlyRollTo";
    return NAME;
}

bool AICFlyRollTo::save(const ObjectAttributeRef& node) const
{
    // The null test has to stand first, because the flying part is written straight to this node.
    if (!node || !saveJustFlyPart(node))
        return false;
    return AICRollTo::save(objectChild(node, "AICRollTo", true, "AICFlyRollTo::save"));
}

bool AICFlyRollTo::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    return AICRollTo::load(objectChild(node, "AICRollTo", false, "AICFlyRollTo::load"));
}
