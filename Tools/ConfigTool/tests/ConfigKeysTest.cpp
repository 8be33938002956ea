/*
 * Checks the conversion between slider positions and stored values, and the lookup, reading and
 * writing of configuration keys. The key tests build small trees with the put helpers, act through
 * the section functions, then inspect the tree itself to see what changed and what did not.
 */
#include "ConfigKeys.h"

#include "ConfigTestSupport.h"

#include <cmath>
#include <limits>

TEST(ConfigKeys, sliderPositionRoundsToTheNearestStep)
{
    struct Case { double value; double steps; int position; };
    // Besides rounding, the table fixes the edge cases: 1e12 times 10000 is 1e16, beyond int, and
    // is held at the largest int, while NaN and infinity both give 0.
    const Case cases[] = {
        {0.57, 10000.0, 5700},   // 5699.99… in binary: truncation would give 5699
        {0.25, 1000.0, 250},
        {1.0, 10.0, 10},
        {0.75, 10000.0, 7500},
        {-0.5, 10.0, -5},
        {1e12, 10000.0, std::numeric_limits<int>::max()},
        {std::numeric_limits<double>::quiet_NaN(), 10.0, 0},
        {std::numeric_limits<double>::infinity(), 10.0, 0},
    };
    for (const Case& c : cases)
    {
        // Names the input value in a failure message, since all cases share one expectation.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.position, sliderPositionFromValue(c.value, c.steps));
    }
}

TEST(ConfigKeys, untouchedSliderWritesBackTheValueItShows)
{
    // The value the file's text form reads back as must survive position and back.
    for (const double value : {0.57, 0.5, 0.75, 1.0, 0.25, 0.3, 1.23})
    {
        SCOPED_TRACE(value);
        // EXPECT_EQ compares doubles exactly, so a result off by one last bit fails. With 10000
        // steps 0.57 goes to position 5700 and back to 0.57; with 1000 steps it goes through 570.
        // Every listed value has at most two decimals, so it falls on a step in both scales.
        EXPECT_EQ(value, sliderValueFromPosition(sliderPositionFromValue(value, 10000.0), 10000.0));
        EXPECT_EQ(value, sliderValueFromPosition(sliderPositionFromValue(value, 1000.0), 1000.0));
    }
}

TEST(ConfigKeys, findsSectionsByNameAndByDottedPath)
{
    const ObjectAttributeRef root = makeObjectAttribute();
    putBool(root, "TLevel.ShowTrees", true);
    putString(root, "Loader.Release.Direct3D9.RendererOptions.VSync", "Yes");
    putInt(root, "Plain", 3);
    EXPECT_TRUE(findConfigSection(root, "TLevel"));
    EXPECT_TRUE(findConfigSection(root, "Loader.Release.Direct3D9.RendererOptions"));
    EXPECT_FALSE(findConfigSection(root, "MainMenu"));
    EXPECT_FALSE(findConfigSection(root, "Plain"));   // not an object
    // A null root gives a null section instead of a crash, so callers can chain lookups without
    // checking first.
    EXPECT_FALSE(findConfigSection(ObjectAttributeRef(), "TLevel"));
}

TEST(ConfigKeys, missingOrRetypedKeysAreNeitherReadNorWritten)
{
    const ObjectAttributeRef root = makeObjectAttribute();
    putInt(root, "TLevel.ShowTrees", 1);   // a boolean key held as an integer
    const ObjectAttributeRef tLevel = findConfigSection(root, "TLevel");
    // Starts as true so that a failed read that cleared its output would be noticed below.
    bool flag = true;
    EXPECT_FALSE(readConfigBool(tLevel, "ShowTrees", flag));
    EXPECT_FALSE(readConfigBool(tLevel, "Missing", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(writeConfigBool(tLevel, "ShowTrees", false));
    EXPECT_FALSE(writeConfigBool(tLevel, "Missing", false));
    // Writing to a null section is also refused with false, which lets the result of a failed
    // lookup be passed straight on.
    EXPECT_FALSE(writeConfigFloat(ObjectAttributeRef(), "Missing", 1.0));
    EXPECT_EQ(1, intAt(root, "TLevel.ShowTrees"));
    EXPECT_EQ(1u, tLevel->childCount());   // nothing created
}

TEST(ConfigKeys, writesIntoTheExistingAttribute)
{
    const ObjectAttributeRef root = makeObjectAttribute();
    putFloat(root, "TLevel.LODFactor", 1.0);
    const AttributeRef before = root->findByPath(AttributePath("TLevel.LODFactor"));
    EXPECT_TRUE(writeConfigFloat(findConfigSection(root, "TLevel"), "LODFactor", 2.5));
    // Comparing addresses proves that the attribute was changed in place. Replacing it would leave
    // holders of the old reference with a stale value.
    EXPECT_EQ(before.get(), root->findByPath(AttributePath("TLevel.LODFactor")).get());
    EXPECT_EQ(2.5, floatAt(root, "TLevel.LODFactor"));
}
