/*
 * Renders short texts with FontRaster into textures, reads the pixels back and measures where the
 * opaque texels lie. The result gives the texture's name and the shares u and v of it that the
 * text fills; multiplied by the image size they become texels, which is the form the tests
 * compare. A real window and font are needed, so the tests are skipped without a display.
 */
#include "OgreExt/FontRaster.h"

#include "GuiTestWindow.h"

#include <OgreHardwarePixelBuffer.h>

#include <gtest/gtest.h>

using OgreExt::FontRaster;

namespace
{
class FontRasterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so font is not used while it is
        // still null.
        if (!window.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        window.loadFont();
        // Not owned: the font manager keeps the font alive as long as the window's engine exists.
        font = Ogre::FontManager::getSingleton().getByName("Test/Sans").get();
    }

    // The texture of a raster, read back from the render system.
    static Ogre::Image readBack(const FontRaster::Result& raster)
    {
        Ogre::Image image;
        Ogre::TextureManager::getSingleton().getByName(raster.textureName)->convertToImage(image);
        return image;
    }

    // The box [left, right) × [top, bottom) of the texels that are not
    // transparent; left > right when there are none.
    struct Extent
    {
        std::size_t left = SIZE_MAX, top = SIZE_MAX, right = 0, bottom = 0;
    };
    // The starting values are the reverse of a box, so the first opaque texel sets all four sides.
    // The + 1 makes right and bottom exclusive: a lone texel at x = 5 gives left 5, right 6. Rows
    // are counted from the top of the image even when fromRow skips some.
    static Extent opaqueExtent(const Ogre::Image& image, std::size_t fromRow = 0)
    {
        Extent extent;
        for (std::size_t y = fromRow; y < image.getHeight(); ++y)
            for (std::size_t x = 0; x < image.getWidth(); ++x)
                if (image.getColourAt(x, y, 0).a > 0)
                {
                    extent.left = std::min(extent.left, x);
                    extent.top = std::min(extent.top, y);
                    extent.right = std::max(extent.right, x + 1);
                    extent.bottom = std::max(extent.bottom, y + 1);
                }
        return extent;
    }

    GuiTestWindow window;
    Ogre::Font* font = nullptr;
};
}

TEST_F(FontRasterTest, theTextLiesInsideTheReturnedShareOfAPowerOfTwoTexture)
{
    const FontRaster::Result raster = FontRaster::convertToRaster(*font, u"AB", Ogre::GHA_LEFT, 2);
    const Ogre::Image image = readBack(raster);
    // A power of two has a single bit set: 64 & 63 is 0, while 96 & 95 leaves 64.
    const auto isPowerOfTwo = [](std::size_t n) { return n != 0 && (n & (n - 1)) == 0; };
    EXPECT_TRUE(isPowerOfTwo(image.getWidth()));
    EXPECT_TRUE(isPowerOfTwo(image.getHeight()));
    ASSERT_GT(raster.u, 0);
    ASSERT_GT(raster.v, 0);
    EXPECT_LE(raster.u, 1);
    EXPECT_LE(raster.v, 1);

    const Extent extent = opaqueExtent(image);
    // Has to stop the test: with nothing drawn the extent holds SIZE_MAX, which is no index for
    // getColourAt below.
    ASSERT_LT(extent.left, extent.right) << "nothing was drawn";
    // Rounded because a share times the width may fall just short of a whole number. 100 texels of
    // 128 give u = 0.78125 and come back as 100.
    EXPECT_LE(extent.right, std::size_t(std::lround(raster.u * image.getWidth())));
    EXPECT_LE(extent.bottom, std::size_t(std::lround(raster.v * image.getHeight())));
    // Drawn in white: the tint comes from whoever draws the texture.
    const Ogre::ColourValue texel = image.getColourAt((extent.left + extent.right) / 2, (extent.top + extent.bottom) / 2, 0);
    // The middle of the extent may fall in a gap between or inside letters, so a transparent texel
    // is accepted.
    EXPECT_TRUE(texel.a == 0 || (texel.r > 0.99f && texel.g > 0.99f && texel.b > 0.99f));
}

TEST_F(FontRasterTest, longerTextsCoverMoreAndLinesStackDownwards)
{
    const FontRaster::Result two = FontRaster::convertToRaster(*font, u"AB", Ogre::GHA_LEFT, 2);
    const FontRaster::Result four = FontRaster::convertToRaster(*font, u"ABAB", Ogre::GHA_LEFT, 2);
    const FontRaster::Result lines = FontRaster::convertToRaster(*font, u"AB\nAB", Ogre::GHA_LEFT, 2);
    const Ogre::Image twoImage = readBack(two);
    const Ogre::Image fourImage = readBack(four);
    const Ogre::Image linesImage = readBack(lines);
    // Compared in texels, since the two textures may differ in size and their shares then mean
    // different lengths. The factor 1.5 instead of 2 leaves room for margins.
    EXPECT_GT(four.u * fourImage.getWidth(), two.u * twoImage.getWidth() * 1.5f);
    EXPECT_FLOAT_EQ(two.u * twoImage.getWidth(), lines.u * linesImage.getWidth());
    // Two lines are exactly twice as high as one, so the height comes from the number of lines and
    // not from the letters drawn.
    EXPECT_FLOAT_EQ(2 * two.v * twoImage.getHeight(), lines.v * linesImage.getHeight());
}

TEST_F(FontRasterTest, eachLineIsAlignedWithinTheWidest)
{
    // The second line is the short one; where it starts shows the alignment.
    struct Case { Ogre::GuiHorizontalAlignment alignment; const char* name; };
    const Case cases[] = {{Ogre::GHA_LEFT, "left"}, {Ogre::GHA_CENTER, "centre"}, {Ogre::GHA_RIGHT, "right"}};
    std::vector<std::size_t> starts;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FontRaster::Result raster = FontRaster::convertToRaster(*font, u"AAAA\nA", c.alignment, 2);
        const Ogre::Image image = readBack(raster);
        // Half the text height is where the second line begins: with 64 rows of text the search
        // starts at row 32 and misses the long first line.
        const std::size_t secondLine = std::size_t(raster.v * image.getHeight() / 2);
        const Extent extent = opaqueExtent(image, secondLine);
        ASSERT_LT(extent.left, extent.right);
        starts.push_back(extent.left);
        const std::size_t textWidth = std::size_t(std::lround(raster.u * image.getWidth()));
        if (c.alignment == Ogre::GHA_RIGHT)
        {
            // A right-aligned line has to end in the last quarter of the text width.
            EXPECT_GT(extent.right, textWidth * 3 / 4);
        }
    }
    // The short line is about a quarter of the long one, so for a width W it starts near 0, 3W/8
    // and 3W/4.
    EXPECT_LT(starts[0], starts[1]);
    EXPECT_LT(starts[1], starts[2]);
}
