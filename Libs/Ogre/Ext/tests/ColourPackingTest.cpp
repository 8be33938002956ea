/*
 * Checks the byte layout of a packed colour against a live GL render system, and skips without a
 * display.
 */
#include "OgreExt/ColourPacking.h"

#include "GlWindowEngine.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ColourPacking, packsInTheByteOrderOfTheRunningRenderSystem)
{
    GlWindowEngine engine;
    if (!engine.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // GL reads red, green, blue, alpha from consecutive bytes.
    const std::uint32_t packed = OgreExt::ColourPacking::pack(Ogre::ColourValue(1.0f, 0.0f, 0.5f, 1.0f));
    // Copying the bytes out shows their order in memory, which depends on the machine's
    // endianness.
    unsigned char bytes[4];
    std::memcpy(bytes, &packed, 4);
    EXPECT_EQ(255, bytes[0]);
    EXPECT_EQ(0, bytes[1]);
    // 0.5 * 255 is 127.5, so 127 and 128 both pass.
    EXPECT_NEAR(127.5, bytes[2], 1.0);
    EXPECT_EQ(255, bytes[3]);
}
