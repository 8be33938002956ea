/*
 * Checks the search for a setting by dotted path and the typed readers that turn the found
 * attribute into a value or into the caller's default. Each test parses its own small tree,
 * searches it with findConfigValue and hands the outcome to a reader. A failed search gives a null
 * reference, which the readers accept, so the two calls can be chained without a test between
 * them.
 */
#include "ConfigValues.h"

#include "ObjectAttribute.h"
#include "QMCC.h"

#include <gtest/gtest.h>

namespace
{
AttributeRef sampleConfig()
{
    // The outer object has an empty name and is what the parser hands back, so paths start at its
    // children, as in "Loader.Media".
    return QMCC::parseText(R"(<root><object name="">
  <object name="Loader"><object name="Media"><object name="SoundFX">
    <float name="CriticalDistance" value="12.5" />
  </object></object></object>
  <integer name="Depth" value="32" />
  <string name="Joystick" value="Pad" />
  <boolean name="Windowed" value="true" />
</object></root>)");
}
}

TEST(ConfigValues, findConfigValueCases)
{
    const AttributeRef config = sampleConfig();
    ASSERT_TRUE(config);
    struct Case
    {
        const char* path;
        const char* expectedName;   // null: the null reference
    };
    // A path may end at an object as well as at a value. Two dots in a row ask for a child with an
    // empty name, which Loader does not have.
    const Case cases[] = {
        {"Loader.Media.SoundFX.CriticalDistance", "CriticalDistance"},
        {"Loader.Media", "Media"},
        {"Loader.Media.Missing", nullptr},
        {"", nullptr},
        {"Depth.Inner", nullptr},   // a component before the last is no object
        {"Loader..Media", nullptr},
    };
    for (const Case& c : cases)
    {
        const AttributeRef& found = findConfigValue(config, c.path);
        if (c.expectedName)
        {
            ASSERT_TRUE(found) << c.path;
            EXPECT_EQ(found->getName(), c.expectedName) << c.path;
        }
        else
            EXPECT_TRUE(found.isNull()) << c.path;
    }
    EXPECT_TRUE(findConfigValue(AttributeRef(), "Depth").isNull());
}

TEST(ConfigValues, returnsTheStoredAttributeNotACopy)
{
    const AttributeRef config = sampleConfig();
    // The change goes through the found reference, and a second search must see 16. With a copy it
    // would still find 32.
    findConfigValue(config, "Depth")->fromString("16");
    EXPECT_EQ(getIntValue(findConfigValue(config, "Depth"), 0), 16);
}

TEST(ConfigValues, typedReadersGiveValueOrDefault)
{
    const AttributeRef config = sampleConfig();
    // The default differs from the stored value, so the result shows which of the two was
    // returned.
    EXPECT_EQ(getIntValue(findConfigValue(config, "Depth"), -7), 32);
    EXPECT_EQ(getIntValue(AttributeRef(), -7), -7);
    EXPECT_EQ(getIntValue(AttributeRef(), 123456), 123456);
    EXPECT_EQ(getStringValue(findConfigValue(config, "Joystick"), "None"), "Pad");
    EXPECT_EQ(getStringValue(findConfigValue(config, "NoJoystick"), "None"), "None");
    EXPECT_DOUBLE_EQ(getFloatValue(findConfigValue(config, "Loader.Media.SoundFX.CriticalDistance"), 1.0), 12.5);
    EXPECT_DOUBLE_EQ(getFloatValue(AttributeRef(), 2.5), 2.5);
    EXPECT_TRUE(getBoolValue(findConfigValue(config, "Windowed"), false));
    EXPECT_FALSE(getBoolValue(AttributeRef(), false));
}

TEST(ConfigValues, wrongTypeGivesDefaultWithoutConverting)
{
    const AttributeRef config = sampleConfig();
    // Type must match exactly: the integer 32 is given neither as the text "32" nor as the float
    // 32.0.
    EXPECT_EQ(getIntValue(findConfigValue(config, "Joystick"), 5), 5);
    EXPECT_EQ(getStringValue(findConfigValue(config, "Depth"), "x"), "x");
    EXPECT_DOUBLE_EQ(getFloatValue(findConfigValue(config, "Depth"), 0.5), 0.5);
}
