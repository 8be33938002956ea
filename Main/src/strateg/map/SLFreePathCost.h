#pragma once

#include "SLPathCostModel.h"

// Every cell may be entered (aircraft); only an overlaid danger grid above
// 60 closes a cell.
class SLFreePathCost : public SLPathCostModel
{
public:
    static constexpr std::int32_t DANGER_LIMIT = 60;

    explicit SLFreePathCost(const ByteGrid* passMap) : SLPathCostModel(0, passMap) {}

    float getStepCost(const SLGridCell& from, const SLGridCell& to) const override;
    bool isPassable(std::int32_t x, std::int32_t y) const override;
};
