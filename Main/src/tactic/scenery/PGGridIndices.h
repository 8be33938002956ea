#pragma once

#include <cstdint>
#include <vector>

// The triangle list of a water grid of sizeX x sizeY vertices, row after
// row: each cell as (top left, top right, bottom left) and (bottom left, top
// right, bottom right), so both triangles of a cell wind the same way.
std::vector<std::uint32_t> pgGridIndices(int sizeX, int sizeY);
