/*
 * Keeps a grid of bytes in memory, moves it to and from disk through GridFile and paints it into
 * an image. Both loaders read into locals and swap them in only after the checks have passed, so a
 * refused file leaves the sizes and cells as they were. The vector's length stays mWidth × mHeight
 * through construction and loading, which is why the accessors need to check only the coordinates
 * before indexing it.
 */
#include "ByteGrid.h"

#include "GridFile.h"
#include "Log.h"

#include "OgreExt/EngineCodes.h"

#include <OgreImage.h>

#include <algorithm>

namespace
{
const char* const GRID_LOAD = "ByteGrid::load";
}

// The sizes are clamped before the cells are allocated from them: -3 x 5 becomes 0 x 5 with no
// cells, and getCell and setCell then refuse every coordinate.
ByteGrid::ByteGrid(std::int32_t width, std::int32_t height)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)),
      mCells(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0)
{
}

bool ByteGrid::readFile(const std::string& path, std::int32_t& width, std::int32_t& height,
                        std::vector<std::uint8_t>& cells) const
{
    // The 1 is the bytes per cell, so a 4 x 6 grid takes 24 bytes after the header. Both loaders
    // log under the same source name.
    return GridFile::read(path, 1, GRID_LOAD, width, height, cells);
}

bool ByteGrid::load(const std::string& path)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> cells;
    if (!readFile(path, width, height, cells))
        return false;
    mWidth = width;
    mHeight = height;
    mCells.swap(cells);
    return true;
}

bool ByteGrid::loadSameSize(const std::string& path)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> cells;
    if (!readFile(path, width, height, cells))
        return false;
    // Each side is compared, not the product: a 4 x 6 file holds as many cells as a 6 x 4 grid,
    // but they would land in the wrong rows.
    if (width != mWidth || height != mHeight)
    {
        logError(GRID_LOAD, "the grid file " + path + " is refused: its size " + std::to_string(width) + " x "
                                + std::to_string(height) + " differs from the configured " + std::to_string(mWidth)
                                + " x " + std::to_string(mHeight));
        return false;
    }
    mCells.swap(cells);
    return true;
}

bool ByteGrid::save(const std::string& path) const
{
    return GridFile::write(path, mWidth, mHeight, mCells.data(), mCells.size());
}

bool ByteGrid::getCell(std::int32_t x, std::int32_t y, std::uint8_t& value) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return false;
    value = mCells[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x)];
    return true;
}

bool ByteGrid::setCell(std::int32_t x, std::int32_t y, std::uint8_t value)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return false;
    // In a grid 10 wide, cell (3, 2) is byte 2 × 10 + 3 = 23.
    mCells[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x)] = value;
    return true;
}

namespace
{
std::int32_t imageSideFor(std::int32_t cells)
{
    // Doubling from 1 gives 512 for 300 cells and 1 for an empty side; 600 cells also stop at 512.
    std::int32_t side = 1;
    while (side < cells && side < ByteGrid::MAX_IMAGE_SIDE)
        side *= 2;
    return side;
}
}

void ByteGrid::fillImage(Ogre::Image& image) const
{
    const std::int32_t width = imageSideFor(mWidth);
    const std::int32_t height = imageSideFor(mHeight);
    const std::size_t pixelCount = std::size_t(width) * std::size_t(height);
    // The image takes the buffer and frees it with the engine's allocator.
    auto* pixels = OGRE_ALLOC_T(std::uint32_t, pixelCount, Ogre::MEMCATEGORY_GENERAL);
    // The allocation is raw memory, so the padding and the zero cells, which the loop skips, get
    // their 0 here.
    std::fill(pixels, pixels + pixelCount, 0u);
    for (std::int32_t y = 0; y < std::min(mHeight, height); ++y)
        for (std::int32_t x = 0; x < std::min(mWidth, width); ++x)
        {
            // The two strides differ: for a grid 300 wide, cell (0, 1) is byte 300 but pixel 512.
            const std::uint8_t value = mCells[std::size_t(y) * std::size_t(mWidth) + std::size_t(x)];
            if (value != 0)
                pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 0x50000000u + value;
        }
    image.loadDynamicImage(reinterpret_cast<Ogre::uchar*>(pixels), std::uint32_t(width), std::uint32_t(height), 1,
                           OgreExt::EngineCodes::pixelFormat(11), true);
}
