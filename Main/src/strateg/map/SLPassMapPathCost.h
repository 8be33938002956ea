#pragma once

#include "SLPathCostModel.h"

// Ships: only cells whose pass class is at most 30 may be entered, and an
// overlaid danger grid above 50 closes a cell as well.
class SLPassMapPathCost : public SLPathCostModel
{
public:
    static constexpr std::uint8_t PASS_LIMIT = 30;
    static constexpr std::int32_t DANGER_LIMIT = 50;

    explicit SLPassMapPathCost(const ByteGrid* passMap) : SLPathCostModel(1, passMap) {}

    float getStepCost(const SLGridCell& from, const SLGridCell& to) const override;
    bool isPassable(std::int32_t x, std::int32_t y) const override;
};
