#pragma once

#include "SLWeightGrid.h"

#include <cstdint>
#include <string>
#include <vector>

// A grid of signed 32-bit cells over the strategic map, row after row (cell
// (column, row) is number column + row × width), with the file form of the
// map's grids at four bytes a cell.  As a weight grid it can be laid over a
// route search.  Main thread only.
class SLGridMap : public SLWeightGrid
{
public:
    // Every cell 0; negative sizes count as 0.
    SLGridMap(std::int32_t width, std::int32_t height);
    ~SLGridMap() override = default;

    // A file that cannot be opened or whose sizes or length do not fit is
    // refused (false, logged) and the grid keeps its cells.
    virtual bool load(const std::string& path);
    virtual bool save(const std::string& path) const;
    // False outside the grid.
    virtual bool getValue(std::int32_t column, std::int32_t row, std::int32_t& value) const;
    virtual bool setValue(std::int32_t column, std::int32_t row, std::int32_t value);
    std::int32_t getWidth() const override { return mWidth; }
    std::int32_t getHeight() const override { return mHeight; }
    bool getWeight(std::int32_t column, std::int32_t row, std::int32_t& weight) const override
    {
        return getValue(column, row, weight);
    }

private:
    bool contains(std::int32_t column, std::int32_t row) const;
    std::size_t indexOf(std::int32_t column, std::int32_t row) const;

    std::int32_t mWidth;
    std::int32_t mHeight;
    std::vector<std::int32_t> mCells;
};

// A player's dangers: high cells are where its transports should not sail.
// Nothing raises a cell yet, so every route search sees it as safe water.
class SLDangerMap : public SLGridMap
{
public:
    SLDangerMap(std::int32_t width, std::int32_t height) : SLGridMap(width, height) {}
};
