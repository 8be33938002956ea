#include "ByteGrid.h"

#include "Log.h"

#include "OgreExt/EngineCodes.h"

#include <OgreImage.h>

#include <algorithm>
#include <fstream>
#include <limits>

namespace
{
const char* const GRID_LOAD = "ByteGrid::load";
const std::int64_t GRID_HEADER_BYTES = 8;

std::int32_t readGridInt32(const unsigned char* bytes)
{
    const std::uint32_t value = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8)
                                | (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
    return static_cast<std::int32_t>(value);
}

void writeGridInt32(std::ofstream& out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    const char bytes[4] = {char(bits & 0xFF), char((bits >> 8) & 0xFF), char((bits >> 16) & 0xFF),
                           char((bits >> 24) & 0xFF)};
    out.write(bytes, 4);
}

void refuseGridFile(const std::string& path, const std::string& reason)
{
    logError(GRID_LOAD, "the grid file " + path + " is refused: " + reason);
}
}

ByteGrid::ByteGrid(std::int32_t width, std::int32_t height)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)),
      mCells(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0)
{
}

bool ByteGrid::readFile(const std::string& path, std::int32_t& width, std::int32_t& height,
                        std::vector<std::uint8_t>& cells) const
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
    {
        logWarning(GRID_LOAD, "cannot open the grid file " + path);
        return false;
    }
    const std::int64_t length = static_cast<std::int64_t>(in.tellg());
    in.seekg(0);
    unsigned char header[GRID_HEADER_BYTES] = {};
    if (length < GRID_HEADER_BYTES || !in.read(reinterpret_cast<char*>(header), GRID_HEADER_BYTES))
    {
        refuseGridFile(path, "it is shorter than its 8-byte header");
        return false;
    }
    width = readGridInt32(header);
    height = readGridInt32(header + 4);
    if (width <= 0 || height <= 0)
    {
        refuseGridFile(path, "its size " + std::to_string(width) + " x " + std::to_string(height) + " is not positive");
        return false;
    }
    const std::int64_t count = std::int64_t(width) * std::int64_t(height);
    if (count > std::numeric_limits<std::int32_t>::max())
    {
        refuseGridFile(path, "its size " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
        return false;
    }
    if (length != GRID_HEADER_BYTES + count)
    {
        refuseGridFile(path, "it holds " + std::to_string(length) + " bytes where its size asks for "
                                 + std::to_string(GRID_HEADER_BYTES + count));
        return false;
    }
    cells.resize(static_cast<std::size_t>(count));
    if (!in.read(reinterpret_cast<char*>(cells.data()), static_cast<std::streamsize>(count)))
    {
        refuseGridFile(path, "its cells cannot be read");
        return false;
    }
    return true;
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
    if (width != mWidth || height != mHeight)
    {
        refuseGridFile(path, "its size " + std::to_string(width) + " x " + std::to_string(height)
                                 + " differs from the configured " + std::to_string(mWidth) + " x "
                                 + std::to_string(mHeight));
        return false;
    }
    mCells.swap(cells);
    return true;
}

bool ByteGrid::save(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    writeGridInt32(out, mWidth);
    writeGridInt32(out, mHeight);
    out.write(reinterpret_cast<const char*>(mCells.data()), static_cast<std::streamsize>(mCells.size()));
    return static_cast<bool>(out);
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
    mCells[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x)] = value;
    return true;
}

namespace
{
std::int32_t imageSideFor(std::int32_t cells)
{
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
    std::fill(pixels, pixels + pixelCount, 0u);
    for (std::int32_t y = 0; y < std::min(mHeight, height); ++y)
        for (std::int32_t x = 0; x < std::min(mWidth, width); ++x)
        {
            const std::uint8_t value = mCells[std::size_t(y) * std::size_t(mWidth) + std::size_t(x)];
            if (value != 0)
                pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 0x50000000u + value;
        }
    image.loadDynamicImage(reinterpret_cast<Ogre::uchar*>(pixels), std::uint32_t(width), std::uint32_t(height), 1,
                           OgreExt::EngineCodes::pixelFormat(11), true);
}
