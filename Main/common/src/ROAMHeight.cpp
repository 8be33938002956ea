#include "ROAMHeight.h"

#include "MemoryStats.h"

#include <OgreExt/Exception.h>

#include <cstdint>

namespace
{
// The failures keep the location the logs have always shown for them, so that
// reports from players still match.
const char* const LOCATION_FILE = "Main/common/src/ROAMHeight";
const char* const LOCATION = "Main/common/src/ROAMHeight - ROAMHeightMap::ROAMHeightMap";

// Repeats the edge of an n x n block stored at offset (1, 1) of an (n+2)^2
// grid into its one-sample border, corners included.
template <class T>
void fillBorder(std::vector<T>& grid, int n)
{
    const int stride = n + 2;
    for (int r = 1; r <= n; ++r)
    {
        grid[r * stride] = grid[r * stride + 1];
        grid[r * stride + n + 1] = grid[r * stride + n];
    }
    for (int c = 0; c < stride; ++c)
    {
        grid[c] = grid[stride + c];
        grid[(n + 1) * stride + c] = grid[n * stride + c];
    }
}
}

ROAMHeightMap::ROAMHeightMap(Ogre::Image image)
{
    MemoryStats timer;
    if (image.getFormat() != Ogre::PF_L8)
        OgreExt::throwEngineException(4, "Error: Heightmap image is not a grayscale image.", LOCATION,
                                      LOCATION_FILE, 23);
    const int n = int(image.getWidth());
    if (int(image.getHeight()) != n)
        OgreExt::throwEngineException(4, "ERROR: Invalid heightmap dimensions.", LOCATION, LOCATION_FILE, 34);

    const int stride = n + 2;
    std::vector<std::uint8_t> bytes(std::size_t(stride) * std::size_t(stride), 0);
    const std::size_t rowSpan = image.getRowSpan();
    const std::uint8_t* pixels = image.getData();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            bytes[(r + 1) * stride + c + 1] = pixels[std::size_t(r) * rowSpan + std::size_t(c)];
    fillBorder(bytes, n);

    // Land is smoothed over its 3x3 neighbourhood; a sample that touches the
    // sea floor (0) keeps its own value so that the coast stays sharp.
    mGrid.assign(std::size_t(stride) * std::size_t(stride), 0.0f);
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c)
        {
            int sum = 0;
            bool touchesZero = false;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                {
                    const std::uint8_t b = bytes[(r + dr) * stride + c + dc];
                    sum += b;
                    touchesZero = touchesZero || b == 0;
                }
            mGrid[r * stride + c] =
                touchesZero ? float(bytes[r * stride + c]) : float(double(sum) * 0.1111111111111111);
        }
    fillBorder(mGrid, n);
    size = n;
    heights = &mGrid[stride + 1];
    timer.report("ROAMHeightMap::ROAMHeightMap");
}
