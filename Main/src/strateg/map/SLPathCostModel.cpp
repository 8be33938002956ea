/*
 * Tests a cell against the danger overlay; a danger equal to the limit still passes.
 */
#include "SLPathCostModel.h"

#include "SLWeightGrid.h"

bool SLPathCostModel::isSafe(std::int32_t x, std::int32_t y, std::int32_t limit) const
{
    if (mOverlay == nullptr)
        return true;
    std::int32_t danger = 0;
    return mOverlay->getWeight(x, y, danger) && danger <= limit;
}
