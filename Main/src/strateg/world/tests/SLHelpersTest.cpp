/*
 * Checks the free helpers that round floats by chance, pad a label to a width and read typed
 * values from an attribute tree. The tests mostly walk a table of cases, and SCOPED_TRACE names
 * the case in a failure. The rounding tests build the random table of OgreExt::Math themselves
 * before they draw, so they do not depend on another test having done it.
 */
#include "SLHelpers.h"

#include <OgreExt/Math.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

TEST(SLHelpers, randomRoundKeepsWholeAndNegativeValues)
{
    OgreExt::Math::buildRandTable(11);
    struct Case { float value; int result; };
    // A negative value loses its fraction towards zero: -1.5 gives -1 and -0.25 gives 0. Chance
    // plays no part here, so one result has to hold over 1000 repeats.
    const Case cases[] = {{2.0f, 2}, {-1.5f, -1}, {0.0f, 0}, {-0.25f, 0}, {7.0f, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(c.result, randomRound(c.value));
    }
}

TEST(SLHelpers, randomRoundRoundsUpWithTheFractionsProbability)
{
    OgreExt::Math::buildRandTable(5);
    struct Case { float value; int low; int lowestUps; int mostUps; };
    // The bounds apply to 10000 draws. 2.25 has the fraction 0.25, so about 2500 round-ups are
    // expected and 2300 to 2700 pass; 0.999 should give about 9990.
    const Case cases[] = {{2.25f, 2, 2300, 2700}, {0.999f, 0, 9950, 10000}, {5.5f, 5, 4750, 5250}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        int ups = 0;
        for (int i = 0; i < 10000; ++i)
        {
            const int rounded = randomRound(c.value);
            ASSERT_TRUE(rounded == c.low || rounded == c.low + 1);
            ups += rounded == c.low + 1 ? 1 : 0;
        }
        EXPECT_GE(ups, c.lowestUps);
        EXPECT_LE(ups, c.mostUps);
    }
}

TEST(SLHelpers, randomRoundDrawsExactlyOneNumberPerCall)
{
    OgreExt::Math::buildRandTable(3);
    // Whole, negative and out-of-range values must draw a number too, so the random sequence that
    // later callers see does not depend on the values rounded.
    const float values[] = {2.0f, -1.5f, 2.25f, 1e20f, -1e20f};
    for (float value : values)
    {
        SCOPED_TRACE(value);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        randomRound(value);
        // The sum is cast back to 16 bits because the position wraps: after 65535 comes 0, while
        // before + 1 is computed as the int 65536.
        EXPECT_EQ(static_cast<std::uint16_t>(before + 1), OgreExt::Math::GetRandomPos());
    }
}

TEST(SLHelpers, padString)
{
    struct Case { const char* text; const char* suffix; const char* fill; int width; const char* result; };
    // The fill covers the width less both texts: "Name" and "12" leave 10 - 6 = 4 dots. A width
    // too small for the texts, even a negative one, just joins them.
    const Case cases[] = {
        {"Name", "12", ".", 10, "Name....12"},
        {"LongName", "123", ".", 5, "LongName123"},   // too long for any fill
        {"Name", "1", "..", 10, "Name....1"},         // a two-character fill ends one short
        {"Name", "12", "", 10, "Name12"},             // no fill to repeat
        {"", "", "-", 3, "---"},
        {"A", "B", ".", -4, "AB"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(c.result, padString(c.text, c.suffix, c.fill, c.width));
    }
}

TEST(SLHelpers, getStringAttribute)
{
    const ObjectAttributeRef object = makeObjectAttribute("Node");
    object->createChild(ATTR_INTEGER, "Count")->fromString("42");
    object->createChild(ATTR_STRING, "Name")->fromString("Flagship");
    struct Case { const char* name; const char* result; };
    const Case cases[] = {{"Count", "42"}, {"Name", "Flagship"}, {"Missing", "none"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, getStringAttribute(object, c.name, "none"));
    }
    EXPECT_EQ("none", getStringAttribute(ObjectAttributeRef(), "Count", "none"));
}

TEST(SLHelpers, numericAttributesReadEveryTypeAndTheirDefaults)
{
    struct Case
    {
        const char* name;
        float asFloat;
        int asInt;
        bool asBool;
    };
    const ObjectAttributeRef object = makeObjectAttribute("Model");
    object->addChild(AttributeRef(new FloatAttribute("Speed", 30.5)));
    object->addChild(AttributeRef(new IntegerAttribute("Crew", 800)));
    object->addChild(AttributeRef(new StringAttribute("Text", "12.5")));
    object->addChild(AttributeRef(new BooleanAttribute("Flag", true)));
    object->addChild(AttributeRef(new FloatAttribute("Huge", 1e30)));
    // The default 7 is for a missing child only. A boolean child exists but reads as 0 through
    // both number getters, and 1e30 is held at INT_MAX as an int.
    const Case cases[] = {
        {"Speed", 30.5f, 30, true}, {"Crew", 800.0f, 800, true},     {"Text", 12.5f, 12, true},
        {"Flag", 0.0f, 0, true},    {"Missing", 7.0f, 7, false},      {"Huge", 1e30f, INT_MAX, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.asFloat, getFloatAttribute(object, c.name, 7.0f));
        EXPECT_EQ(c.asInt, getIntAttribute(object, c.name, 7));
        EXPECT_EQ(c.asBool, getBoolAttribute(object, c.name, false));
    }
}
