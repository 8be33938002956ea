/*
 * Checks the triangle list pgGridIndices() builds for a grid of width by height vertices, numbered
 * row by row: its size, its first and last cells, and sizes too small for a cell.
 */
#include "PGGridIndices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

TEST(PGGridIndicesTest, everyCellIsTwoTrianglesOfTheSameWinding)
{
    const std::vector<std::uint32_t> indices = pgGridIndices(65, 33);
    ASSERT_EQ(indices.size(), 64u * 32u * 6u);
    const std::vector<std::uint32_t> firstCell(indices.begin(), indices.begin() + 6);
    // Both triangles run along the shared edge 1-65 in opposite directions, which gives them the
    // same winding.
    EXPECT_EQ(firstCell, (std::vector<std::uint32_t>{0, 1, 65, 65, 1, 66}));
    const std::vector<std::uint32_t> lastCell(indices.end() - 6, indices.end());
    // The last cell starts at row 31, column 63: 31 * 65 + 63 = 2078.
    EXPECT_EQ(lastCell, (std::vector<std::uint32_t>{2078, 2079, 2143, 2143, 2079, 2144}));
    // The second row of cells starts one whole row of vertices on.
    EXPECT_EQ(indices[64 * 6], 65u);
    std::set<std::uint32_t> used(indices.begin(), indices.end());
    EXPECT_EQ(used.size(), 65u * 33u);
    EXPECT_EQ(*used.rbegin(), 65u * 33u - 1u);
}

TEST(PGGridIndicesTest, gridsWithoutACellHaveNoTriangles)
{
    const int sizes[][2] = {{0, 0}, {1, 33}, {65, 1}, {-3, 5}};
    for (const auto& size : sizes)
        EXPECT_TRUE(pgGridIndices(size[0], size[1]).empty()) << size[0] << " x " << size[1];
    EXPECT_EQ(pgGridIndices(2, 2), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
}
