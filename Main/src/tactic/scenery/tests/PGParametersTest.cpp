/*
 * Checks the table of typed values in PGParameters: its defaults, its setters and its conversions
 * on reading. Each entry has a fixed type; a setter of another type returns false and leaves the
 * entry alone, while a getter of another type converts. Indices outside the table are refused on
 * writing and read as zero.
 */
#include "PGParameters.h"

#include <gtest/gtest.h>

#include <limits>

TEST(PGParameters, startsWithTheSeaOfTheTacticalLevel)
{
    struct Case
    {
        int index;
        PGParameters::Type type;
        // Kept as a float for every type, because getFloat() also reads the integer and boolean
        // entries: 4 octaves read 4.0, true reads 1.0.
        float value;
    };
    using P = PGParameters;
    const Case cases[] = {
        {P::P_STRENGTH, P::TYPE_FLOAT, 9.0f},        {P::P_FALLOFF, P::TYPE_FLOAT, 0.607f},
        {P::P_SCALE, P::TYPE_FLOAT, 0.38f},          {P::P_REFLREFR_OFFSET, P::TYPE_FLOAT, 0.1f},
        {P::P_OCTAVES, P::TYPE_INT, 4.0f},           {P::P_LOD_BIAS, P::TYPE_FLOAT, 0.0f},
        {P::P_ANIM_SPEED, P::TYPE_FLOAT, 1.4f},      {P::P_TIME_MULTI, P::TYPE_FLOAT, 1.27f},
        {P::P_ELEVATION, P::TYPE_FLOAT, 7.0f},       {P::P_SUN_SHININESS, P::TYPE_FLOAT, 84.0f},
        {P::P_SUN_STRENGTH, P::TYPE_FLOAT, 12.0f},   {P::P_WATER_RED, P::TYPE_FLOAT, 0.17f},
        {P::P_WATER_GREEN, P::TYPE_FLOAT, 0.27f},    {P::P_WATER_BLUE, P::TYPE_FLOAT, 0.26f},
        {P::P_WATER_ALPHA, P::TYPE_FLOAT, 0.75f},    {P::P_DISPLACE, P::TYPE_BOOL, 1.0f},
    };
    // The table above has one row for each of the 16 entries, so a new entry stops the test here
    // until it gets a row.
    ASSERT_EQ(16, P::P_COUNT);
    const PGParameters parameters;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.type, parameters.getType(c.index));
        EXPECT_EQ(c.value, parameters.getFloat(c.index));
    }
    EXPECT_EQ(4, parameters.getInt(P::P_OCTAVES));
    EXPECT_TRUE(parameters.getBool(P::P_DISPLACE));
}

TEST(PGParameters, aValueKeepsItsEntrysTypeAndAnIndexOutOfRangeChangesNothing)
{
    using P = PGParameters;
    PGParameters parameters;
    EXPECT_TRUE(parameters.setFloat(P::P_STRENGTH, 2.5f));
    EXPECT_EQ(2.5f, parameters.getFloat(P::P_STRENGTH));
    EXPECT_TRUE(parameters.setInt(P::P_OCTAVES, 8));
    EXPECT_EQ(8, parameters.getInt(P::P_OCTAVES));
    EXPECT_TRUE(parameters.setBool(P::P_DISPLACE, false));
    EXPECT_FALSE(parameters.getBool(P::P_DISPLACE));

    // Writing does not convert, not even an integer into a float entry, so the values set above
    // must survive these calls.
    EXPECT_FALSE(parameters.setInt(P::P_STRENGTH, 3));
    EXPECT_FALSE(parameters.setFloat(P::P_OCTAVES, 3.5f));
    EXPECT_FALSE(parameters.setFloat(P::P_DISPLACE, 1.0f));
    EXPECT_EQ(P::TYPE_FLOAT, parameters.getType(P::P_STRENGTH));
    EXPECT_EQ(2.5f, parameters.getFloat(P::P_STRENGTH));
    EXPECT_EQ(8, parameters.getInt(P::P_OCTAVES));

    // Just below the table, the first index past its end, and one far beyond.
    for (int index : {-1, int(P::P_COUNT), 1 << 30})
    {
        SCOPED_TRACE(index);
        EXPECT_FALSE(parameters.setFloat(index, 1.0f));
        EXPECT_FALSE(parameters.setInt(index, 1));
        EXPECT_FALSE(parameters.setBool(index, true));
        EXPECT_EQ(0.0f, parameters.getFloat(index));
        EXPECT_EQ(0, parameters.getInt(index));
        EXPECT_FALSE(parameters.getBool(index));
    }
}

TEST(PGParameters, readsAnEntryAsAnotherTypeWithoutUndefinedConversions)
{
    using P = PGParameters;
    PGParameters parameters;
    parameters.setFloat(P::P_STRENGTH, 3.75f);
    // The fraction is cut off, not rounded: 3.75 reads 3.
    EXPECT_EQ(3, parameters.getInt(P::P_STRENGTH));
    EXPECT_TRUE(parameters.getBool(P::P_STRENGTH));
    EXPECT_EQ(4.0f, parameters.getFloat(P::P_OCTAVES));
    EXPECT_EQ(1.0f, parameters.getFloat(P::P_DISPLACE));
    // A script may set any float: one past the integers reads 0, not garbage.
    for (float huge : {3e9f, -3e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        parameters.setFloat(P::P_STRENGTH, huge);
        // On the first pass the 3.75 left in the entry would read 3, so a 0 also shows that the
        // huge value was stored.
        EXPECT_EQ(0, parameters.getInt(P::P_STRENGTH)) << huge;
    }
}
