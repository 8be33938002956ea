/*
 * Costs a step its plain distance, or 0, which forbids it, into an unsafe cell.
 */
#include "SLFreePathCost.h"

float SLFreePathCost::getStepCost(const SLGridCell& from, const SLGridCell& to) const
{
    return isSafe(to.x, to.y, DANGER_LIMIT) ? gridCellDistance(from, to) : 0.0f;
}

bool SLFreePathCost::isPassable(std::int32_t x, std::int32_t y) const
{
    return isSafe(x, y, DANGER_LIMIT);
}
