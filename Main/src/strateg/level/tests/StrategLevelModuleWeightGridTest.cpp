/*
 * Checks how StrategLevelModule::makeWeightGridPicture turns a weight grid into an image: the
 * picture's sides and format, the scaling of weights to pixel values, and the handling of grids
 * wider than the picture. Each test feeds it a grid whose weights come from a lambda, then
 * inspects the image's size or reads single pixels back as 32-bit values.
 */
#include "SLWeightGrid.h"
#include "StrategLevelModule.h"

#include "HeadlessEngine.h"

#include <OgreImage.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// A grid whose every cell holds the weight a function gives.
class FunctionGrid : public SLWeightGrid
{
public:
    FunctionGrid(std::int32_t width, std::int32_t height, std::function<std::int32_t(std::int32_t, std::int32_t)> weight)
        : mWidth(width), mHeight(height), mWeight(std::move(weight))
    {
    }
    std::int32_t getWidth() const override { return mWidth; }
    std::int32_t getHeight() const override { return mHeight; }
    bool getWeight(std::int32_t column, std::int32_t row, std::int32_t& weight) const override
    {
        // Coordinates are not checked against the width and height, so the function must accept
        // whatever cell is asked for.
        weight = mWeight(column, row);
        return true;
    }

private:
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::function<std::int32_t(std::int32_t, std::int32_t)> mWeight;
};

Ogre::uint32 pixel(const Ogre::Image& image, std::int32_t column, std::int32_t row)
{
    Ogre::uint32 value = 0;
    // Rows are packed with no padding, 4 bytes a pixel, so the stride is the picture's width, not
    // the grid's. Nothing guards the range: the caller must pass a place inside the picture.
    std::memcpy(&value, image.getData() + (static_cast<std::size_t>(row) * image.getWidth() + column) * 4, 4);
    return value;
}
}

TEST(StrategLevelModuleWeightGrid, pictureSidesArePowersOfTwoUpTo512)
{
    struct Case
    {
        std::int32_t width, height;
        std::uint32_t pictureWidth, pictureHeight;
    };
    // Sides round up to a power of two (300 gives 512, 3 gives 4), stop at 512 (700 gives 512),
    // and an empty side still gives 1.
    const Case cases[] = {{300, 100, 512, 128}, {1, 1, 1, 1}, {600, 10, 512, 16}, {0, 3, 1, 4}, {513, 700, 512, 512}};
    HeadlessEngine engine;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Ogre::Image image;
        StrategLevelModule::makeWeightGridPicture(FunctionGrid(c.width, c.height, [](auto, auto) { return 1; }),
                                                  image);
        EXPECT_EQ(c.pictureWidth, image.getWidth());
        EXPECT_EQ(c.pictureHeight, image.getHeight());
        EXPECT_EQ(Ogre::PF_A8R8G8B8, image.getFormat());
    }
}

TEST(StrategLevelModuleWeightGrid, weightsScaleByTheLargestIntoTheLowestByte)
{
    struct Case
    {
        std::int32_t maximum;
        std::int32_t weight;
        Ogre::uint32 expected;
    };
    // With a maximum of 510, weight 255 gives 255 * 255 / 510 = 127.5, cut to 0x7F. Zero and
    // negative weights leave the whole pixel 0, alpha included.
    const Case cases[] = {
        {1000, 800, 0x500000FFu},   // the maximum is capped at 765
        {1000, 0, 0u},
        {1000, -5, 0u},
        {1000, 765, 0x500000FFu},
        {510, 255, 0x5000007Fu},
        {0, 0, 0u},                 // no positive weight: nothing drawn
    };
    HeadlessEngine engine;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.maximum) + " " + std::to_string(c.weight));
        Ogre::Image image;
        // Column 0 sets the grid's largest weight, while the other columns carry the weight under
        // test, read back at (1, 1).
        const FunctionGrid grid(4, 2, [&c](std::int32_t column, std::int32_t) {
            return column == 0 ? c.maximum : c.weight;
        });
        StrategLevelModule::makeWeightGridPicture(grid, image);
        EXPECT_EQ(c.expected, pixel(image, 1, 1));
    }
}

TEST(StrategLevelModuleWeightGrid, cellsBeyondThePictureAreNotWritten)
{
    HeadlessEngine engine;
    Ogre::Image image;
    // Under AddressSanitizer a write past the 512 x 16 picture stops the test.
    StrategLevelModule::makeWeightGridPicture(FunctionGrid(600, 10, [](auto, auto) { return 9; }), image);
    ASSERT_EQ(512u * 16u * 4u, image.getSize());
    EXPECT_EQ(0x500000FFu, pixel(image, 511, 9));
    // Row 10 lies below the grid but inside the picture. Cell (512, 9), if written unclipped,
    // would land exactly here, as 9 * 512 + 512 = 10 * 512.
    EXPECT_EQ(0u, pixel(image, 0, 10));
}
