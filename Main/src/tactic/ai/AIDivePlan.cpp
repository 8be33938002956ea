/*
 * Queues the stretches of flight that attack plans share into an order's command list, and
 * supplies the countdown and the random heights that go with them. The shorter forms of either
 * pass their commands to the list form, and moveBays builds its block from the same helper.
 * Commands are appended in flying order, so a caller queues the pieces in the sequence it wants
 * flown.
 */
#include "AIDivePlan.h"

#include "AICComponentMove.h"
#include "AICDiveClimb.h"
#include "AICFlyPitchTo.h"
#include "AICFlyRollTo.h"
#include "AICFlyStraight.h"
#include "AICJustFly.h"
#include "AICommandBlockOR.h"
#include "AIOrder.h"
#include "OgreExt/Math.h"
#include "TLUnit.h"

namespace AIDivePlan
{
void queueLevel(AIOrder& order)
{
    order.addCommand(new AICFlyRollTo(0.0f, 0));
    order.addCommand(new AICFlyPitchTo(0.0f, AICPitchTo::ABSOLUTE));
}

AICommand* either(AICommand* first, AICommand* second) { return either({first, second}); }

AICommand* either(AICommand* first, AICommand* second, AICommand* third) { return either({first, second, third}); }

AICommand* either(std::initializer_list<AICommand*> commands)
{
    auto* block = new AICommandBlockOR();
    for (AICommand* command : commands)
        block->addCommand(command);
    return block;
}

AICommand* moveBays(float state) { return either(new AICJustFly(), new AICComponentMove("bays", state)); }

void queueGetaway(AIOrder& order)
{
    order.addCommand(new AICFlyPitchTo(0.0f, AICPitchTo::ABSOLUTE));
    order.addCommand(new AICDiveClimb(200.0f, AICDiveClimb::RELATIVE_TO_START));
    order.addCommand(moveBays(0.0f));
    order.addCommand(new AICFlyStraight(Ogre::Vector3(500.0f, 0.0f, 0.0f), AICFlyStraight::RELATIVE_TO_HEADING));
}

void forgetTarget(AIOrder& order)
{
    if (TLUnit* unit = order.getUnit())
    {
        unit->setTargetPosition(Ogre::Vector3::ZERO);
        unit->setTargetUnit(nullptr);
    }
}

// A delay of 3 answers false, false, true on three calls. Without a running delay the count is
// left untouched.
bool delayEnds(bool& isDelayNow, std::int32_t& framesDelay)
{
    if (!isDelayNow || framesDelay-- > 1)
        return false;
    framesDelay = 0;
    isDelayNow = false;
    return true;
}

// The remainder folds a draw of exactly 1.0, which would give 5, back to 0; a draw of 0.5 gives 2.
int drawHeightIndex() { return static_cast<int>(OgreExt::Math::UnitRandom() * 5.0f) % 5; }

float drawHeightStep() { return 20.0f * static_cast<float>(drawHeightIndex()); }
}
