/*
 * Tests a cyclone's movement at the different time factors and its opacity over a whole life of
 * 5000 minutes.
 */
#include "SLCyclone.h"
#include "SLWeatherTestSupport.h"

#include <gtest/gtest.h>

TEST(SLCyclone, holdsStillAtTimeFactorZeroOnly)
{
    const SLWindField calm(1000, 1000);
    for (const std::int32_t factor : {0, 1, 10, 60, 720})
    {
        SLCyclone cyclone(weatherStart(100, 100, Ogre::Vector3(1, 0, 0), 1.0f, 500), nullptr);
        EXPECT_TRUE(cyclone.update(1, false, calm, weatherTime(factor == 0, factor)));
        EXPECT_EQ(factor == 0 ? 100.0f : 101.0f, cyclone.getX()) << factor;
    }
}

TEST(SLCyclone, fadesInOverItsFirst450MinutesAndOutBelowTenPercent)
{
    const SLWindField calm(100000, 100000);
    SLCyclone cyclone(weatherStart(100, 100, Ogre::Vector3(1, 0, 0), 0.01f, 5000), nullptr);
    float opacity = 0.0f;
    for (int minute = 1; minute <= 5000; ++minute)
    {
        ASSERT_EQ(minute < 5000, cyclone.update(1, false, calm, runningWeatherTime())) << minute;
        // Opacity rises for 450 minutes, holds up to minute 4500 and falls in the last 500. It
        // ends near -0.05, as there are 50 more falling steps than rising ones. Summing floats
        // step by step keeps the rounding comparable.
        if (minute <= 450)
            opacity += SLCyclone::OPACITY_STEP;
        else if (5000 - minute < 500)
            opacity -= SLCyclone::OPACITY_STEP;
        ASSERT_FLOAT_EQ(opacity, cyclone.getOpacity()) << minute;
    }
    EXPECT_NEAR(0.45f - 0.5f, cyclone.getOpacity(), 1e-4f);
}
