/*
 * Checks the arithmetic behind a scroll bar without any GUI: keeping the top row within its
 * limits, turning rows into thumb length and offset, and turning pixels back into rows. Limits are
 * set first in each case, because the other results depend on them.
 */
#include "OgreExt/ScrollRange.h"

#include <gtest/gtest.h>

using namespace OgreExt;

TEST(ScrollRange, clampsTheTopBetweenZeroAndTotalMinusRange)
{
    struct Case
    {
        unsigned top, range, total;
        long set;
        unsigned stored;      // after setLimits
        unsigned afterSet;    // after setTop(set)
    };
    // The top may go up to total minus range, here 5480 - 480 = 5000. Where the range exceeds the
    // total, as with 10 and 5, the unsigned difference would wrap to a huge number, so the limit
    // has to be 0 instead.
    const Case cases[] = {
        {0, 480, 5480, 5000, 0, 5000},
        {0, 480, 5480, 5001, 0, 5000},
        {7000, 480, 5480, -3, 5000, 0},
        {0, 0, 0, 1, 0, 0},          // nothing to scroll
        {3, 10, 5, 2, 0, 0},         // everything fits
        {100, 10, 110, 101, 100, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.top << "," << c.range << "," << c.total << " set " << c.set);
        ScrollRange range;
        range.setLimits(c.top, c.range, c.total);
        EXPECT_EQ(c.stored, range.getTop());
        range.setTop(c.set);
        EXPECT_EQ(c.afterSet, range.getTop());
    }
}

TEST(ScrollRange, setTopReportsChangesOnly)
{
    ScrollRange range;
    range.setLimits(0, 10, 100);
    // The result compares the top after clamping with the one before. -1 becomes 0, which it was
    // already. Further down 1000 becomes 90, and 91 also becomes 90, so the last call changes
    // nothing.
    EXPECT_FALSE(range.setTop(-1));
    EXPECT_TRUE(range.setTop(5));
    EXPECT_FALSE(range.setTop(5));
    EXPECT_TRUE(range.setTop(1000));
    EXPECT_FALSE(range.setTop(91));
}

TEST(ScrollRange, thumbFollowsRangeAndTop)
{
    struct Case
    {
        unsigned top, range, total;
        float length, offset;
    };
    // Track 200, smallest thumb 10.
    const Case cases[] = {
        {0, 50, 200, 50, 0},
        {150, 50, 200, 50, 150},
        {75, 50, 200, 50, 75},
        {0, 10, 10, 200, 0},       // fits: whole track
        {0, 0, 0, 200, 0},
        {500, 1, 1000, 10, 95.0951f},   // never below the smallest thumb: (200 − 10) × 500 / 999
    };
    // With 50 of 200 rows visible the thumb is 200 × 50 / 200 = 50 px long and has 150 px to
    // travel for 150 possible tops, so top 75 gives offset 75.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.top << "," << c.range << "," << c.total);
        ScrollRange range;
        range.setLimits(c.top, c.range, c.total);
        EXPECT_FLOAT_EQ(c.length, range.thumbLength(200, 10));
        EXPECT_NEAR(c.offset, range.thumbOffset(200, 10), 1e-3f);
    }
}

TEST(ScrollRange, dragAndTrackClicksMapBackToRows)
{
    ScrollRange range;
    range.setLimits(0, 50, 200);   // thumb 50 of track 200; 150 px for 150 rows
    EXPECT_EQ(0, range.topForThumbOffset(0, 200, 10));
    EXPECT_EQ(150, range.topForThumbOffset(150, 200, 10));
    EXPECT_EQ(75, range.topForThumbOffset(75.4f, 200, 10));

    range.setTop(75);              // thumb at 75..125
    // A click above the thumb goes back by one range, 75 - 50 = 25, and one below it goes forward
    // to 125. Pixel 100 is on the thumb itself and keeps the top.
    EXPECT_EQ(25, range.pageTowards(10, 200, 10));
    EXPECT_EQ(125, range.pageTowards(190, 200, 10));
    EXPECT_EQ(75, range.pageTowards(100, 200, 10));
}
