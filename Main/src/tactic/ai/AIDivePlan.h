#pragma once

#include <cstdint>
#include <initializer_list>

class AICommand;
class AIOrder;

// Pieces that the attack plans of aircraft are built of.
namespace AIDivePlan
{
// The dive's angle, degrees below the horizon.
constexpr float DIVE_ANGLE = 50.0f;
// Rolls the wings level, then the nose.
void queueLevel(AIOrder& order);
// A block whose commands run side by side until the first one finishes.
AICommand* either(AICommand* first, AICommand* second);
AICommand* either(AICommand* first, AICommand* second, AICommand* third);
AICommand* either(std::initializer_list<AICommand*> commands);
// Flies on while the bay doors move to `state` (1 open, 0 closed).
AICommand* moveBays(float state);
// After the release: level the nose, climb 200, close the bays and fly
// 500 on.
void queueGetaway(AIOrder& order);
// The attack is over: the unit keeps no target point or unit from it.
void forgetTarget(AIOrder& order);
// Counts a running delay down by one logic step; true at the step that
// ends it, which leaves it over and at 0.
bool delayEnds(bool& isDelayNow, std::int32_t& framesDelay);
// One of 0, 1, 2, 3 or 4 for a step of the attack height; one draw.
int drawHeightIndex();
// One of 0, 20, 40, 60 or 80 added to the attack height; one draw.
float drawHeightStep();
}
