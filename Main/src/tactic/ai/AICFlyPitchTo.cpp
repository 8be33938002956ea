/*
 * Joins two behaviours in one update: first a step of pitch, then a step of flight with the new
 * attitude. The update in which the pitch finishes does not fly.
 */
#include "AICFlyPitchTo.h"

#include "TreeValues.h"

int AICFlyPitchTo::onEvent(int event) { return AICPitchTo::onEvent(event); }

int AICFlyPitchTo::update()
{
    if (pitchStep() == FINISHED)
        return FINISHED;
    flyOn();
    return RUNNING;
}

const std::string& AICFlyPitchTo::getName() const
{
    static const std::string NAME = "AICFlyPitchTo";
    return NAME;
}

bool AICFlyPitchTo::save(const ObjectAttributeRef& node) const
{
    if (!node || !saveJustFlyPart(node))
        return false;
    return AICPitchTo::save(objectChild(node, "AICPitchTo", true, "AICFlyPitchTo::save"));
}

bool AICFlyPitchTo::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    // Only the pitch part is read back; save() also writes the flying part.
    return AICPitchTo::load(objectChild(node, "AICPitchTo", false, "AICFlyPitchTo::load"));
}
