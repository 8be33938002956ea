#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Ogre
{
class Image;
}

// A grid of one byte per cell, row after row (cell (x, y) is byte
// y × width + x), as the strategic map keeps its pass and zone grids.  The
// ".map" file is the two sizes as little-endian 32-bit integers followed by
// the cells.  Files come from outside: one whose sizes are not positive,
// whose cell count does not fit, or whose length is not exactly 8 + width ×
// height bytes is refused with a logged reason, and the grid keeps its cells.
// Main thread only.
class ByteGrid
{
public:
    // Every cell 0; negative sizes count as 0.
    ByteGrid(std::int32_t width, std::int32_t height);
    virtual ~ByteGrid() = default;

    virtual bool load(const std::string& path);
    virtual bool save(const std::string& path) const;
    // False outside the grid.
    virtual bool getCell(std::int32_t x, std::int32_t y, std::uint8_t& value) const;
    virtual bool setCell(std::int32_t x, std::int32_t y, std::uint8_t value);
    virtual std::int32_t getWidth() const { return mWidth; }
    virtual std::int32_t getHeight() const { return mHeight; }

    // The picture of the debug layers: sides rounded up to powers of two of
    // at most MAX_IMAGE_SIDE, 32-bit pixels 0x50000000 + byte for every cell
    // that is not 0, all others 0.  Cells beyond the picture's sides are
    // left out.
    static constexpr std::int32_t MAX_IMAGE_SIDE = 512;
    void fillImage(Ogre::Image& image) const;

    // `load` that also refuses a file of another size than the grid's own,
    // for grids whose size others have already been told.
    bool loadSameSize(const std::string& path);

private:
    bool readFile(const std::string& path, std::int32_t& width, std::int32_t& height,
                  std::vector<std::uint8_t>& cells) const;

    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::vector<std::uint8_t> mCells;
};
