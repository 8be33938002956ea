#pragma once

#include <cstdint>

// A grid of weights over the map (the computer player's path grid), as the
// map's danger display reads it.
class SLWeightGrid
{
public:
    virtual ~SLWeightGrid() = default;

    virtual std::int32_t getWidth() const = 0;
    virtual std::int32_t getHeight() const = 0;
    // The weight of the cell in `column`, `row`; false for a cell the grid
    // does not deliver.
    virtual bool getWeight(std::int32_t column, std::int32_t row, std::int32_t& weight) const = 0;
};
