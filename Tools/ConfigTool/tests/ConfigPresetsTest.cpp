/*
 * Checks the arithmetic behind texture quality and multisample names, and the uniqueness of keys
 * in the preset table.
 */
#include "ConfigPresets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(ConfigPresets, textureQualityItemCountsHalvings)
{
    struct Case { int value; int item; };
    // The item is the base-2 logarithm rounded down: 3 gives 1 and 16 gives 4. Zero and negative
    // values give 0.
    const Case cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {8, 3}, {16, 4}, {0, 0}, {-4, 0}, {32, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(c.item, textureQualityItem(c.value)) << c.value;
    for (int item = 0; item < CONFIG_TEXTURE_QUALITY_COUNT; ++item)
        EXPECT_EQ(item, textureQualityItem(textureQualityValue(item)));
}

TEST(ConfigPresets, multisampleTextsNameTheSampleCount)
{
    // The level number is one less than the sample count.
    EXPECT_EQ("Level 1", multisampleLevelName(2));
    EXPECT_EQ("Level 3", multisampleLevelName(4));
    EXPECT_EQ("x3", multisampleShownText(3));
}

TEST(ConfigPresets, everyKeyIsSetOnce)
{
    std::set<std::string> keys;
    // insert reports false for a repeated section and key pair; the same key in two sections is
    // allowed.
    for (const PresetRow& row : CONFIG_PRESET_ROWS)
        EXPECT_TRUE(keys.insert(std::string(row.section) + "." + row.key).second) << row.key;
}
