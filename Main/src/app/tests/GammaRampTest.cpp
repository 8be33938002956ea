/*
 * Checks the 256-entry gamma ramp at its neutral setting, at saturated and clamped extremes, and
 * for entries that never fall.
 */
#include "GammaRamp.h"

#include <gtest/gtest.h>

TEST(GammaRamp, neutralSettingsGiveIdentity)
{
    const auto ramp = computeGammaRamp(0.0f, 1.0f);
    // The factor 257 spreads 0 to 255 over the full 16-bit range: 255 * 257 = 65535.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(ramp[static_cast<std::size_t>(i)], 257 * i) << i;
}

TEST(GammaRamp, settingCases)
{
    struct Case
    {
        float brightness;
        float contrast;
        int index;
        int expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 128, 65535},   // full brightness saturates the upper half
        {1.0f, 1.0f, 255, 65535},
        {1.0f, 1.0f, 0, 32767},
        {0.0f, 0.0f, 0, 16383},     // no contrast: a quarter to three quarters
        {0.0f, 0.0f, 255, 49151},
        {-1.0f, 1.0f, 100, 0},      // clamped below
    };
    for (const Case& c : cases)
        EXPECT_EQ(computeGammaRamp(c.brightness, c.contrast)[static_cast<std::size_t>(c.index)], c.expected)
            << c.brightness << " " << c.contrast << " " << c.index;
}

TEST(GammaRamp, risesMonotonically)
{
    const auto ramp = computeGammaRamp(0.2f, 0.7f);
    // Equal neighbours are allowed, because clamping can make the ends of a ramp flat.
    for (std::size_t i = 1; i < ramp.size(); ++i)
        EXPECT_LE(ramp[i - 1], ramp[i]) << i;
}
