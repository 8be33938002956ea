/*
 * Checks how a weather object moves and ages in its update, using clouds with a null view so that
 * no scene is needed. Where the wind field has angles, the cell under the object sets the
 * direction; otherwise the object keeps its own. An update makes one step and takes the minutes
 * off the life, and it returns false once the object is to be removed.
 */
#include "SLClouds.h"
#include "SLWeatherTestSupport.h"

#include <gtest/gtest.h>

TEST(SLWeatherObject, anUpdateMovesOnceByDirectionTimesSpeedWhateverTheMinutes)
{
    const SLWindField calm(1000, 1000);
    // Direction (3, 0, 4) is normalised to (0.6, 0, 0.8), so speed 2 adds 1.2 to x and 1.6 to map
    // y, which is scene z. The percentage comes from an integer division: 993 of 1000 left gives
    // 99.
    for (const std::int32_t minutes : {1, 7, 10})
    {
        SLClouds clouds(weatherStart(100, 200, Ogre::Vector3(3, 0, 4), 2.0f, 1000), nullptr);
        ASSERT_TRUE(clouds.update(minutes, false, calm, runningWeatherTime()));
        EXPECT_FLOAT_EQ(101.2f, clouds.getX()) << minutes;
        EXPECT_FLOAT_EQ(201.6f, clouds.getY()) << minutes;
        EXPECT_EQ(1000 - minutes, clouds.getRemainingLife());
        EXPECT_FLOAT_EQ(float((1000 - minutes) * 100 / 1000), clouds.getLifePercentage());
    }
}

TEST(SLWeatherObject, theWindOfTheCellReplacesTheDirection)
{
    SLWindField field(100, 100);
    field.setAngles({{0.0f, 90.0f}, {180.0f, 270.0f}});
    // Point (60, 10) lies in the second column of the first row, angle 90, so the step of 2 goes
    // towards negative z.
    SLClouds clouds(weatherStart(60, 10, Ogre::Vector3(1, 0, 0), 2.0f, 1000), nullptr);
    ASSERT_TRUE(clouds.update(1, false, field, runningWeatherTime()));
    EXPECT_NEAR(60.0f, clouds.getX(), 1e-4f);
    EXPECT_NEAR(8.0f, clouds.getY(), 1e-4f);
    EXPECT_NEAR(-1.0f, clouds.getDirection().z, 1e-5f);
}

TEST(SLWeatherObject, reachingTheRightEdgeEndsTheLife)
{
    SLWindField field(100, 100);
    field.setAngles({{0.0f}});
    SLClouds clouds(weatherStart(98.5f, 10, Ogre::Vector3(1, 0, 0), 1.5f, 1000), nullptr);
    EXPECT_FALSE(clouds.update(1, false, field, runningWeatherTime()));
    EXPECT_FLOAT_EQ(100.0f, clouds.getX());
    EXPECT_EQ(0, clouds.getRemainingLife());
}

TEST(SLWeatherObject, anObjectWithoutLifeIsRemovedAtItsFirstUpdate)
{
    const SLWindField calm(100, 100);
    SLClouds clouds(weatherStart(50, 50, Ogre::Vector3(1, 0, 0), 1.0f, 0), nullptr);
    EXPECT_FALSE(clouds.update(1, false, calm, runningWeatherTime()));
    EXPECT_FLOAT_EQ(50.0f, clouds.getX());
}

TEST(SLWeatherObject, theLifePercentageStartsAtOne)
{
    const SLClouds clouds(weatherStart(50, 50, Ogre::Vector3(0, 0, 2), 1.0f, 300), nullptr);
    EXPECT_FLOAT_EQ(1.0f, clouds.getLifePercentage());
    EXPECT_FLOAT_EQ(1.0f, clouds.getDirection().length());
}
