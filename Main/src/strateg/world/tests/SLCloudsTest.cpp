/*
 * Tests how clouds built with null particles move and age. An update moves them one unit along x
 * and costs one of their life, unless the calendar is paused and the update is not fast.
 */
#include "SLClouds.h"
#include "SLWeatherTestSupport.h"

#include <gtest/gtest.h>

TEST(SLClouds, standStillWhileTheCalendarIsPausedUnlessFast)
{
    const SLWindField calm(1000, 1000);
    const struct
    {
        bool paused;
        bool fast;
        bool moves;
    } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}, {false, true, true}};
    for (const auto& c : cases)
    {
        SLClouds clouds(weatherStart(100, 100, Ogre::Vector3(1, 0, 0), 1.0f, 500), nullptr);
        EXPECT_TRUE(clouds.update(1, c.fast, calm, weatherTime(c.paused, c.paused ? 0 : 1)));
        EXPECT_EQ(c.moves ? 101.0f : 100.0f, clouds.getX()) << c.paused << c.fast;
        EXPECT_EQ(c.moves ? 499 : 500, clouds.getRemainingLife()) << c.paused << c.fast;
    }
}

TEST(SLClouds, withoutParticlesTheyEndWithTheirLife)
{
    const SLWindField calm(1000, 1000);
    SLClouds clouds(weatherStart(100, 100, Ogre::Vector3(1, 0, 0), 1.0f, 2), nullptr);
    EXPECT_TRUE(clouds.update(1, false, calm, runningWeatherTime()));
    // The life of 2 runs out here: the first update leaves 1 and returns true, this one returns
    // false.
    EXPECT_FALSE(clouds.update(1, false, calm, runningWeatherTime()));
}
