/*
 * When the order starts, it queues commands that level the aircraft, roll it to 180 or -180
 * degrees and then bring it to 0 again.
 */
#include "AIOBarrelRoll.h"

#include "AICFlyPitchTo.h"
#include "AICFlyRollTo.h"
#include "OgreExt/Math.h"

int AIOBarrelRoll::onEvent(int event)
{
    if (event != EVENT_STARTED)
        return ANSWER_GO_ON;
    addCommand(new AICFlyPitchTo(0.0f, AICPitchTo::ABSOLUTE))->addCommand(new AICFlyRollTo(0.0f, 0));
    // One draw is taken whichever side wins, so both branches advance the random sequence equally.
    if (OgreExt::Math::UnitRandom() < 0.5f)
        addCommand(new AICFlyRollTo(180.0f, 0))->addCommand(new AICFlyRollTo(0.0f, 1));
    else
        addCommand(new AICFlyRollTo(-180.0f, 0))->addCommand(new AICFlyRollTo(0.0f, 2));
    return ANSWER_GO_ON;
}

const std::string& AIOBarrelRoll::getName() const
{
    static const std::string NAME = "AIOBarrelRoll";
    return NAME;
}
