/*
 * Checks the byte grid's cell access, its file format and the picture made from it. The file tests
 * write bytes into a test environment, load them and compare the cells, or the bytes saved again,
 * with what went in. The refusal tests fill a grid beforehand, so that a load which fails halfway
 * and leaves changed cells or sizes behind would show.
 */
#include "ByteGrid.h"

#include <OgreImage.h>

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
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A grid whose every cell tells where it lies.
ByteGrid markedGrid(std::int32_t width, std::int32_t height)
{
    // The value encodes the position: cell (2, 1) holds 1 + 2 + 10 = 13. Values stay distinct only
    // up to ten columns, which the grids here keep to.
    ByteGrid grid(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            grid.setCell(x, y, std::uint8_t(1 + x + 10 * y));
    return grid;
}

void expectMarked(const ByteGrid& grid, std::int32_t width, std::int32_t height)
{
    // The sizes are asserted first, since a wrong size would make the cell loop meaningless. A
    // failed assertion leaves only this helper, not the calling test.
    ASSERT_EQ(width, grid.getWidth());
    ASSERT_EQ(height, grid.getHeight());
    std::uint8_t value = 0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
        {
            ASSERT_TRUE(grid.getCell(x, y, value));
            EXPECT_EQ(1 + x + 10 * y, value) << x << " " << y;
        }
}
}

TEST(ByteGrid, aNewGridHasEveryCellZeroAndNoCellOutside)
{
    const ByteGrid grid(3, 2);
    std::uint8_t value = 9;
    ASSERT_TRUE(grid.getCell(2, 1, value));
    EXPECT_EQ(0, value);
    // One step beyond each of the four sides; the negative coordinates would slip through a check
    // of the upper limits alone.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{3, 0}, {0, 2}, {-1, 0}, {0, -1}})
        EXPECT_FALSE(grid.getCell(x, y, value)) << x << " " << y;
    ByteGrid written(3, 2);
    EXPECT_FALSE(written.setCell(3, 0, 1));
    EXPECT_TRUE(written.setCell(2, 1, 7));
    ASSERT_TRUE(written.getCell(2, 1, value));
    EXPECT_EQ(7, value);
}

TEST(ByteGrid, aGoodFileLoadsCellsRowAfterRowAndSavesBackByteEqual)
{
    ScriptTestEnvironment env;
    // These six values are the position marks of a 3 x 2 grid, row after row, so the marked-cell
    // check also catches swapped rows and columns.
    const std::string file = mapGridFile(3, 2, {1, 2, 3, 11, 12, 13});
    env.writeFile("good.map", file);
    ByteGrid grid(1, 1);
    ASSERT_TRUE(grid.load(env.path("good.map")));
    expectMarked(grid, 3, 2);
    ASSERT_TRUE(grid.save(env.path("again.map")));
    EXPECT_EQ(file, readBytes(env.path("again.map")));
}

TEST(ByteGrid, aBadFileIsRefusedWithItsPathAndTheGridKeepsItsCells)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const std::string good = mapGridFile(3, 2, {1, 2, 3, 4, 5, 6});
    const Case cases[] = {
        {"an empty file", ""},
        {"a 4-byte file", std::string("\x03\x00\x00\x00", 4)},
        {"a negative width", mapGridFile(-1, 5, {1, 2, 3, 4, 5})},
        {"a zero height", mapGridFile(5, 0, {})},
        {"a cell count beyond 32 bits", mapGridFile(70000, 70000, {1, 2, 3})},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"one byte too many", good + "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptTestEnvironment env;
        env.writeFile("bad.map", c.bytes);
        // The 4 x 3 grid differs in size from the sizes in the bad files, so a size taken over
        // before the refusal is noticed too.
        ByteGrid grid = markedGrid(4, 3);
        EXPECT_FALSE(grid.load(env.path("bad.map")));
        expectMarked(grid, 4, 3);
        EXPECT_TRUE(env.log.contains("ERROR: In function ByteGrid::load: the grid file " + env.path("bad.map")));
    }
}

TEST(ByteGrid, aMissingFileLeavesTheGridAsItWas)
{
    ScriptTestEnvironment env;
    ByteGrid grid = markedGrid(2, 2);
    EXPECT_FALSE(grid.load(env.path("missing.map")));
    expectMarked(grid, 2, 2);
}

TEST(ByteGrid, aFileOfAnotherSizeThanTheGridIsRefusedWhereTheSizeIsFixed)
{
    ScriptTestEnvironment env;
    // The file itself is sound, 32 x 20 = 640 cells; only its size differs from the grid's. The
    // non-zero cells would betray a partial copy into the grid.
    env.writeFile("small.map", mapGridFile(32, 20, std::vector<std::uint8_t>(640, 7)));
    ByteGrid grid(64, 40);
    EXPECT_FALSE(grid.loadSameSize(env.path("small.map")));
    EXPECT_EQ(64, grid.getWidth());
    EXPECT_EQ(40, grid.getHeight());
    std::uint8_t value = 9;
    ASSERT_TRUE(grid.getCell(63, 39, value));
    EXPECT_EQ(0, value);
    ASSERT_TRUE(grid.getCell(0, 0, value));
    EXPECT_EQ(0, value);
    EXPECT_TRUE(env.log.contains("differs from the configured 64 x 40"));

    env.writeFile("same.map", mapGridFile(64, 40, std::vector<std::uint8_t>(2560, 7)));
    EXPECT_TRUE(grid.loadSameSize(env.path("same.map")));
    ASSERT_TRUE(grid.getCell(63, 39, value));
    EXPECT_EQ(7, value);
}

namespace
{
std::uint32_t gridPixel(const Ogre::Image& image, std::uint32_t x, std::uint32_t y)
{
    // Assumes four bytes per pixel and rows without padding: in a picture 512 wide, pixel (1, 2)
    // starts at byte (2 * 512 + 1) * 4 = 4100.
    return *reinterpret_cast<const std::uint32_t*>(image.getData() + (y * image.getWidth() + x) * 4);
}
}

TEST(ByteGrid, itsPictureHasPowerOfTwoSidesAndMarksEveryNonZeroCell)
{
    struct Case
    {
        std::int32_t width;
        std::int32_t height;
        std::uint32_t imageWidth;
        std::uint32_t imageHeight;
    };
    // Sides round up to a power of two, 300 to 512 and 3 to 4, but the 700 wide grid gets 512 and
    // not 1024.
    const Case cases[] = {{300, 200, 512, 256}, {64, 40, 64, 64}, {1, 1, 1, 1}, {700, 3, 512, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ByteGrid grid(c.width, c.height);
        grid.setCell(0, 0, 255);
        // In the 1 x 1 grid this overwrites the 255 just set, which is why the check of the first
        // pixel is left out there.
        grid.setCell(c.width - 1, c.height - 1, 7);
        Ogre::Image image;
        grid.fillImage(image);
        EXPECT_EQ(c.imageWidth, image.getWidth());
        EXPECT_EQ(c.imageHeight, image.getHeight());
        if (c.width > 1)
        {
            EXPECT_EQ(0x500000FFu, gridPixel(image, 0, 0));
        }
        // The last column of the 700 wide grid lies outside its 512 wide picture, so there is no
        // pixel to read. Elsewhere the low byte carries the cell's value, here 7.
        if (std::uint32_t(c.width) <= c.imageWidth)
        {
            EXPECT_EQ(0x50000007u, gridPixel(image, std::uint32_t(c.width - 1), std::uint32_t(c.height - 1)));
        }
        if (c.width > 1)
        {
            EXPECT_EQ(0u, gridPixel(image, 1, 0));
        }
    }
}
