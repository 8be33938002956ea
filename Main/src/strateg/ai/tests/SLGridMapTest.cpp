/*
 * Checks cell access on a grid map, the exact bytes it writes and its refusal of damaged files.
 * The expected file is put together here independently of save, so save is compared with it byte
 * by byte and load is fed both good and broken versions. One set of six marked cells in a 3 by 2
 * grid runs through these tests.
 */
#include "SLGridMap.h"

#include "SLMapTestSupport.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The file of a grid of 32-bit cells, as the game writes it.
std::string wideGridFile(std::int32_t width, std::int32_t height, const std::vector<std::int32_t>& cells)
{
    // Each cell is split with its lowest byte first: 70000 is hexadecimal 11170 and becomes 70 11
    // 01 00. Going through the unsigned type keeps the bit pattern of negative cells, so -2
    // becomes FE FF FF FF.
    std::vector<std::uint8_t> bytes;
    for (std::int32_t cell : cells)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(std::uint8_t((std::uint32_t(cell) >> shift) & 0xFF));
    return mapGridFile(width, height, bytes);
}

std::string readBytes(const std::string& path)
{
    // Binary mode keeps line-end bytes as they are. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cells are listed row after row, so index 4, the -500000, is column 1 of row 1. Negative and
// large values would expose a lost sign or a dropped upper byte.
const std::vector<std::int32_t> MARKED = {1, -2, 3, 70000, -500000, 2147483647};

void expectMarked(const SLGridMap& grid)
{
    // A failed ASSERT leaves only this helper. The calling test goes on, but is still marked as
    // failed.
    ASSERT_EQ(3, grid.getWidth());
    ASSERT_EQ(2, grid.getHeight());
    std::int32_t value = 0;
    for (std::int32_t row = 0; row < 2; ++row)
        for (std::int32_t column = 0; column < 3; ++column)
        {
            ASSERT_TRUE(grid.getValue(column, row, value));
            EXPECT_EQ(MARKED[std::size_t(column + 3 * row)], value) << column << " " << row;
        }
}
}

TEST(SLGridMap, aNewDangerMapIsZeroAndAnswersOnlyInside)
{
    SLDangerMap grid(3, 2);
    // Starts at 9 so that the zero expected below must have come from the grid.
    std::int32_t value = 9;
    ASSERT_TRUE(grid.getWeight(2, 1, value));
    EXPECT_EQ(0, value);
    for (const auto& [column, row] : std::vector<std::pair<int, int>>{{3, 0}, {0, 2}, {-1, 0}, {0, -1}})
    {
        EXPECT_FALSE(grid.getValue(column, row, value)) << column << " " << row;
        EXPECT_FALSE(grid.setValue(column, row, 4)) << column << " " << row;
    }
    EXPECT_TRUE(grid.setValue(1, 1, -7));
    ASSERT_TRUE(grid.getWeight(1, 1, value));
    EXPECT_EQ(-7, value);
    // A negative width gives an empty grid of width 0.
    EXPECT_EQ(0, SLDangerMap(-4, 5).getWidth());
}

TEST(SLGridMap, aThreeByTwoGridSavesAndLoadsBackEqual)
{
    ScriptTestEnvironment env;
    SLGridMap written(3, 2);
    for (std::size_t k = 0; k < MARKED.size(); ++k)
        ASSERT_TRUE(written.setValue(std::int32_t(k % 3), std::int32_t(k / 3), MARKED[k]));
    ASSERT_TRUE(written.save(env.path("danger.map")));
    // Little-endian, row after row, whatever the machine.
    EXPECT_EQ(wideGridFile(3, 2, MARKED), readBytes(env.path("danger.map")));

    // Starts at a different size, so loading has to take the size from the file as well.
    SLGridMap loaded(1, 1);
    ASSERT_TRUE(loaded.load(env.path("danger.map")));
    expectMarked(loaded);
}

TEST(SLGridMap, aBadFileIsRefusedAndTheGridKeepsItsCells)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const std::string good = wideGridFile(3, 2, MARKED);
    // The size must match exactly: 3 x 2 cells need 24 bytes after the header, so 20, 25 and 6 are
    // all refused. A header of 70000 x 70000 asks for 4.9 billion cells, more than 32 bits can
    // count.
    const Case cases[] = {
        {"an empty file", ""},
        {"a header of 0 x 5", wideGridFile(0, 5, {})},
        {"a negative width", wideGridFile(-3, 2, MARKED)},
        {"a header of 70000 x 70000", wideGridFile(70000, 70000, {1, 2})},
        {"a file four bytes short", good.substr(0, good.size() - 4)},
        {"a file one byte long", good + "x"},
        {"cells of one byte", mapGridFile(3, 2, {1, 2, 3, 4, 5, 6})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptTestEnvironment env;
        env.writeFile("bad.map", c.bytes);
        env.writeFile("good.map", good);
        SLGridMap grid(1, 1);
        // A good file is loaded first, so that a failed load has cells it could damage.
        ASSERT_TRUE(grid.load(env.path("good.map")));

        EXPECT_FALSE(grid.load(env.path("bad.map")));
        expectMarked(grid);
        EXPECT_TRUE(env.log.contains("In function SLGridMap::load: the grid file " + env.path("bad.map")));
    }
    SLGridMap grid(2, 2);
    EXPECT_FALSE(grid.load("/nonexistent/folder/danger.map"));
    // A file that cannot be opened also leaves the grid at its old size.
    EXPECT_EQ(2, grid.getWidth());
}
