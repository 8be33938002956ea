/*
 * Prices a step by testing the target cell alone, so the cell being left may itself be closed; a
 * passable diagonal neighbour costs about 1.41.
 */
#include "SLPassMapPathCost.h"

#include "ByteGrid.h"

float SLPassMapPathCost::getStepCost(const SLGridCell& from, const SLGridCell& to) const
{
    return isPassable(to.x, to.y) ? gridCellDistance(from, to) : 0.0f;
}

bool SLPassMapPathCost::isPassable(std::int32_t x, std::int32_t y) const
{
    std::uint8_t passClass = 0;
    const ByteGrid* passMap = getPassMap();
    // Without a pass map, or where it has no answer for the cell, the cell is closed.
    if (passMap == nullptr || !passMap->getCell(x, y, passClass) || passClass > PASS_LIMIT)
        return false;
    return isSafe(x, y, DANGER_LIMIT);
}
