/*
 * Keeps a grid of signed 32-bit cells in one flat vector and moves it to and from disk through
 * GridFile, four encoded bytes a cell. Reading and writing a cell share one bounds check and one
 * index formula, so a coordinate outside the grid is refused before the vector is touched. The
 * check looks at the sizes alone, so the vector's length must stay width × height.
 */
#include "SLGridMap.h"

#include "GridFile.h"

#include <algorithm>

namespace
{
const std::size_t GRID_MAP_CELL_BYTES = 4;
}

// The cells are sized from the clamped members, so mWidth and mHeight must stay declared before
// mCells.
SLGridMap::SLGridMap(std::int32_t width, std::int32_t height)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)),
      mCells(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0)
{
}

bool SLGridMap::load(const std::string& path)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<unsigned char> bytes;
    if (!GridFile::read(path, GRID_MAP_CELL_BYTES, "SLGridMap::load", width, height, bytes))
        return false;
    // Decoding goes into a local vector; the members change together, after the read has
    // succeeded.
    std::vector<std::int32_t> cells(bytes.size() / GRID_MAP_CELL_BYTES);
    for (std::size_t k = 0; k < cells.size(); ++k)
        cells[k] = GridFile::decodeInt32(bytes.data() + k * GRID_MAP_CELL_BYTES);
    mWidth = width;
    mHeight = height;
    mCells.swap(cells);
    return true;
}

bool SLGridMap::save(const std::string& path) const
{
    std::vector<unsigned char> bytes(mCells.size() * GRID_MAP_CELL_BYTES);
    for (std::size_t k = 0; k < mCells.size(); ++k)
        GridFile::encodeInt32(mCells[k], bytes.data() + k * GRID_MAP_CELL_BYTES);
    return GridFile::write(path, mWidth, mHeight, bytes.data(), bytes.size());
}

bool SLGridMap::contains(std::int32_t column, std::int32_t row) const
{
    return column >= 0 && row >= 0 && column < mWidth && row < mHeight;
}

// Needs a cell that contains() accepted: in a grid 10 wide, column 3 of row 2 is 2 × 10 + 3 = 23.
std::size_t SLGridMap::indexOf(std::int32_t column, std::int32_t row) const
{
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(column);
}

bool SLGridMap::getValue(std::int32_t column, std::int32_t row, std::int32_t& value) const
{
    if (!contains(column, row))
        return false;
    value = mCells[indexOf(column, row)];
    return true;
}

bool SLGridMap::setValue(std::int32_t column, std::int32_t row, std::int32_t value)
{
    if (!contains(column, row))
        return false;
    mCells[indexOf(column, row)] = value;
    return true;
}
