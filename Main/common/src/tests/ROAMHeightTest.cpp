/*
 * Checks how a grayscale image becomes a height map: land is smoothed, the coast keeps its
 * heights, and one extra sample on every side repeats the edge. The images are computed from a
 * function of x and z, so every expected height can be worked out by hand. The last test covers
 * the images that the constructor refuses.
 */
#include "ROAMHeight.h"

#include <OgreExt/Exception.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
// An n x n grayscale image whose sample (x, z) is value(x, z).
Ogre::Image grayImage(int n, const std::function<Ogre::uchar(int, int)>& value)
{
    Ogre::Image image(Ogre::PF_L8, Ogre::uint32(n), Ogre::uint32(n));
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            image.getData()[z * n + x] = value(x, z);
    return image;
}
}

TEST(ROAMHeightMap, smoothsLandAndKeepsTheCoastSharp)
{
    struct Case { const char* name; int x; int z; float expected; };
    // A field of 100 with a 200 at (4, 4), another 200 at (10, 10) beside a 0
    // at (11, 10), and the sea floor (0) along column 15.
    const Ogre::Image image = grayImage(16, [](int x, int z) -> Ogre::uchar {
        if ((x == 4 && z == 4) || (x == 10 && z == 10))
            return 200;
        if ((x == 11 && z == 10) || x == 15)
            return 0;
        return 100;
    });
    const ROAMHeightMap map(image);
    // A height becomes the mean of its 3 × 3 block unless the block holds a 0. At (4, 4) and its
    // neighbour (5, 4) that is 1000 / 9, about 111.1. At (10, 10) the mean would be 900 / 9 = 100,
    // but the 0 beside it keeps the 200; (12, 11) touches the same 0 diagonally and stays at 100
    // instead of 88.9.
    const Case cases[] = {
        {"200 among eight 100s", 4, 4, (200.0f + 800.0f) / 9.0f},
        {"100 beside the 200", 5, 4, (200.0f + 800.0f) / 9.0f},
        {"200 beside a single 0", 10, 10, 200.0f},
        {"100 beside the 0", 12, 11, 100.0f},
        {"sea floor", 15, 3, 0.0f},
        {"plain field", 8, 1, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.expected, map.at(c.x, c.z), 1e-4f);
    }
}

TEST(ROAMHeightMap, zeroImageGivesZeroEverywhereIncludingTheBorder)
{
    const ROAMHeightMap map(grayImage(8, [](int, int) { return Ogre::uchar(0); }));
    ASSERT_EQ(8, map.size);
    // Valid coordinates run from -1 to the size itself, one beyond the image on each side.
    for (int z = -1; z <= 8; ++z)
        for (int x = -1; x <= 8; ++x)
            ASSERT_EQ(0.0f, map.at(x, z)) << x << ", " << z;
}

TEST(ROAMHeightMap, borderRepeatsTheNearestEdgeSample)
{
    // With 8 samples a side the largest value is 10 + 7 + 20 × 7 = 157, which fits in a byte, and
    // x stays below the row step of 20, so no two samples coincide.
    const int n = 8;
    // Every sample distinct and non-zero, so that any mix-up shows.
    const ROAMHeightMap map(grayImage(n, [](int x, int z) { return Ogre::uchar(10 + x + 20 * z); }));
    for (int i = 0; i < n; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(map.at(0, i), map.at(-1, i));
        EXPECT_EQ(map.at(n - 1, i), map.at(n, i));
        EXPECT_EQ(map.at(i, 0), map.at(i, -1));
        EXPECT_EQ(map.at(i, n - 1), map.at(i, n));
    }
    // Outside a corner both coordinates are held to the edge, so the corner sample itself is
    // repeated.
    EXPECT_EQ(map.at(n - 1, n - 1), map.at(n, n));
    EXPECT_EQ(map.at(0, 0), map.at(-1, -1));
    EXPECT_EQ(map.at(n - 1, 0), map.at(n, -1));
    EXPECT_EQ(map.at(0, n - 1), map.at(-1, n));
    // The view of a cell reads the same grid.
    const ROAMHeightView view = map.getPatchView(4, 2);
    // A view adds its origin (4, 2) to the coordinates asked for: (1, 1) reads the map at (5, 3),
    // and negative ones reach the samples before the origin.
    EXPECT_EQ(map.at(5, 3), view.at(1, 1));
    EXPECT_EQ(map.at(3, 1), view.at(-1, -1));
}

TEST(ROAMHeightMap, refusesImagesThatAreNotSquareGrayscale)
{
    struct Case { const char* name; Ogre::PixelFormat format; int width; int height; const char* message; };
    // Each row has a single fault, so its message can be tied to it: the first two are square, and
    // the last has the right format. Gray with 16 bits is refused with the same message as colour.
    const Case cases[] = {
        {"colour", Ogre::PF_BYTE_RGB, 16, 16, "Error: Heightmap image is not a grayscale image."},
        {"16-bit", Ogre::PF_L16, 16, 16, "Error: Heightmap image is not a grayscale image."},
        {"not square", Ogre::PF_L8, 16, 8, "ERROR: Invalid heightmap dimensions."},
    };
    OgreExt::ScopedSilentMode quiet;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ogre::Image image(c.format, Ogre::uint32(c.width), Ogre::uint32(c.height));
        try
        {
            ROAMHeightMap map(image);
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        }
        catch (const OgreExt::Exception& e)
        {
            EXPECT_EQ(4, e.getNumber());
            EXPECT_EQ(c.message, e.getDescription());
        }
    }
}
