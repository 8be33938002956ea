/*
 * Queues the same glide on a start and on a check, first bringing nose and wings level and then
 * lowering the nose, and lets no event drop the order.
 */
#include "AIOFallFuelOut.h"

#include "AICFlyPitchTo.h"
#include "AICFlyRollTo.h"
#include "AICJustFly.h"

int AIOFallFuelOut::onEvent(int event)
{
    if (event != EVENT_STARTED && event != EVENT_CHECK)
        return ANSWER_GO_ON;
    getCommands().clear();
    addCommand(new AICFlyPitchTo(0.0f, AICPitchTo::ABSOLUTE))->addCommand(new AICFlyRollTo(0.0f, 0));
    addCommand(new AICFlyPitchTo(-20.0f, AICPitchTo::ABSOLUTE))->addCommand(new AICJustFly());
    return ANSWER_GO_ON;
}

const std::string& AIOFallFuelOut::getName() const
{
    static const std::string NAME = "AIOFallFuelOut";
    return NAME;
}
