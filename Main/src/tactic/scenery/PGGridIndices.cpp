/*
 * Lists six indices for each grid cell, with vertices numbered row by row so that adding the width
 * moves one row down.
 */
#include "PGGridIndices.h"

#include <cstddef>

std::vector<std::uint32_t> pgGridIndices(int sizeX, int sizeY)
{
    std::vector<std::uint32_t> indices;
    if (sizeX < 2 || sizeY < 2)
        return indices;
    indices.reserve(static_cast<std::size_t>(sizeX - 1) * (sizeY - 1) * 6);
    const auto width = static_cast<std::uint32_t>(sizeX);
    for (int i = 0; i < sizeY - 1; ++i)
        for (int j = 0; j < sizeX - 1; ++j)
        {
            // A 3 x 2 grid has cells at k = 0 and 1, giving 0 1 3, 3 1 4 and 1 2 4, 4 2 5.
            const std::uint32_t k = static_cast<std::uint32_t>(i) * width + static_cast<std::uint32_t>(j);
            indices.insert(indices.end(), {k, k + 1, k + width, k + width, k + 1, k + width + 1});
        }
    return indices;
}
