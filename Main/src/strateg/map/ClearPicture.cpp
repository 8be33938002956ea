/*
 * Reads the alpha of pictures to find the parts that would change nothing when drawn. Where the
 * alpha cannot be read, both tests lean towards drawing: isClear answers false and coveredCells
 * marks every cell.
 */
#include "ClearPicture.h"

#include <OgreException.h>
#include <OgreImage.h>
#include <OgrePixelFormat.h>

#include <algorithm>

namespace
{

bool readable(const Ogre::Image& picture)
{
    const Ogre::PixelFormat format = picture.getFormat();
    return picture.getSize() != 0 && Ogre::PixelUtil::hasAlpha(format) && !Ogre::PixelUtil::isCompressed(format);
}

// Both corners are inclusive, so the caller clamps them to the last pixel; an index equal to the
// width would lie outside the picture.
bool anyAlpha(const Ogre::Image& picture, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (picture.getColourAt(std::size_t(x), std::size_t(y), 0).a > 0.0f)
                return true;
    return false;
}
}

bool ClearPicture::isClear(const Ogre::Image& picture)
{
    if (!readable(picture))
        return false;
    for (std::uint32_t z = 0; z < picture.getDepth(); ++z)
        for (std::uint32_t y = 0; y < picture.getHeight(); ++y)
            for (std::uint32_t x = 0; x < picture.getWidth(); ++x)
                if (picture.getColourAt(x, y, z).a > 0.0f)
                    return false;
    return true;
}

std::vector<bool> ClearPicture::coveredCells(const Ogre::Image& picture, int cells)
{
    const int count = std::max(cells, 0);
    std::vector<bool> covered(std::size_t(count * count), true);
    if (!readable(picture))
        return covered;
    const int width = int(picture.getWidth());
    const int height = int(picture.getHeight());
    // The divisor of at least 1 matters for zero cells, where the loops do not run and the result
    // is empty.
    const int reachX = width / std::max(count, 1) + 1;
    const int reachY = height / std::max(count, 1) + 1;
    for (int row = 0; row < count; ++row)
        for (int column = 0; column < count; ++column)
        {
            // The start rounds down and the end up, so a pixel split by a cell border counts for
            // both cells. With 100 pixels in 8 cells the reach is 13: column 1 starts at 12 - 13,
            // clamped to 0, and ends at 25 - 1 + 13 = 37.
            const int x0 = std::max(column * width / count - reachX, 0);
            const int x1 = std::min(((column + 1) * width + count - 1) / count - 1 + reachX, width - 1);
            const int y0 = std::max(row * height / count - reachY, 0);
            const int y1 = std::min(((row + 1) * height + count - 1) / count - 1 + reachY, height - 1);
            covered[std::size_t(row * count + column)] = anyAlpha(picture, x0, y0, x1, y1);
        }
    return covered;
}

bool ClearPicture::load(const std::string& name, const std::string& group, Ogre::Image& picture)
{
    try
    {
        // Loading goes into a local picture, so an exception halfway leaves the caller's one
        // untouched.
        Ogre::Image read;
        read.load(name, group);
        picture = read;
        return true;
    }
    catch (const Ogre::Exception&)
    {
        // The material's own loading reports the missing picture.
        return false;
    }
}
