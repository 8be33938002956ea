/*
 * Checks small helpers for log levels, parsing, splitting, formatting, trigonometry and the limits
 * on coordinates and scales. Bad input does not throw: the parsers return a default, and the limit
 * checks answer false.
 */
#include "OgreExt/EngineUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

TEST(EngineUtil, logLevelsMapToTrivialNormalCritical)
{
    EXPECT_EQ(Ogre::LML_TRIVIAL, OgreExt::toEngineLogLevel(1));
    EXPECT_EQ(Ogre::LML_NORMAL, OgreExt::toEngineLogLevel(2));
    EXPECT_EQ(Ogre::LML_CRITICAL, OgreExt::toEngineLogLevel(3));
    // Levels outside 1 to 3 go to the nearest end: 0 becomes trivial and 4 critical.
    EXPECT_EQ(Ogre::LML_TRIVIAL, OgreExt::toEngineLogLevel(0));
    EXPECT_EQ(Ogre::LML_CRITICAL, OgreExt::toEngineLogLevel(4));
}

TEST(EngineUtil, parseIntIsDecimal)
{
    struct Case { const char* text; int expected; };
    // A leading zero does not mean octal, and 0x10 stops at the x, giving 0. The default of -99
    // comes back only when no digit is found; numbers too large for an int stop at its limits.
    const Case cases[] = {
        {"010", 10}, {"0x10", 0}, {"  -42", -42}, {"+7", 7}, {"12abc", 12}, {"abc", -99}, {"", -99},
        {"-", -99}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, OgreExt::parseInt(c.text, -99));
    }
}

TEST(EngineUtil, splitTakesADelimiterSetAndDropsEmptyPieces)
{
    // Each character of the second argument separates by itself; the gap between the two commas
    // and the end after the last semicolon yield no piece.
    EXPECT_EQ((Ogre::StringVector{"a", "b", "c"}), OgreExt::split("a,,b;c;", ",;"));
    EXPECT_EQ((Ogre::StringVector{"x", "y"}), OgreExt::split("  x\t\ny "));
    EXPECT_TRUE(OgreExt::split("", ",").empty());
}

TEST(EngineUtil, coloursFallBackToBlack)
{
    // Three numbers leave alpha at 1. Two numbers, or a word, give black as a whole rather than a
    // partly filled colour.
    EXPECT_EQ(Ogre::ColourValue(1, 0.5f, 0, 1), OgreExt::parseColourValue("1 0.5 0"));
    EXPECT_EQ(Ogre::ColourValue(1, 0.5f, 0, 0.25f), OgreExt::parseColourValue("1 0.5 0 0.25"));
    EXPECT_EQ(Ogre::ColourValue::Black, OgreExt::parseColourValue("1 0.5"));
    EXPECT_EQ(Ogre::ColourValue::Black, OgreExt::parseColourValue("red"));
}

TEST(EngineUtil, floatsHaveSixSignificantDigits)
{
    EXPECT_EQ("3.14159", OgreExt::toString(3.14159265f));
    EXPECT_EQ("0.5", OgreExt::toString(0.5f));
}

TEST(EngineUtil, tableTrigonometryIsCloseToTheExactValues)
{
    Ogre::Math tables;   // builds the engine's tables
    // The angles include a negative one and one past two full turns, 725 = 2 * 360 + 5, so the
    // table index must wrap both ways.
    for (float degrees : {0.0f, 30.0f, 90.0f, 181.0f, -45.0f, 725.0f})
    {
        SCOPED_TRACE(degrees);
        const Ogre::Radian angle = Ogre::Degree(degrees);
        // Ogre's default table has 4096 entries, about 0.0015 radians apart, so taking a
        // neighbouring entry stays within 2e-3.
        EXPECT_NEAR(std::sin(angle.valueRadians()), OgreExt::tableSin(angle), 2e-3);
        EXPECT_NEAR(std::cos(angle.valueRadians()), OgreExt::tableCos(angle), 2e-3);
    }
    EXPECT_TRUE(OgreExt::realEqual(1.0f, 1.0f + 1e-8f));
    EXPECT_FALSE(OgreExt::realEqual(1.0f, 1.001f));
    EXPECT_TRUE(OgreExt::realEqual(1.0f, 1.001f, 0.01f));
}

TEST(EngineUtil, worldAndScaleLimitsTakeTheirBoundsAndRefuseWhatLiesPastOrIsNoNumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float world = OgreExt::MAX_WORLD_COORDINATE;
    const float scale = OgreExt::MAX_NODE_SCALE;
    struct Case
    {
        Ogre::Vector3 value;
        bool withinWorld;
        bool usableScale;
    };
    // The limits themselves pass and the next float beyond them fails, which tells <= from <. The
    // scale limit is the tighter one: a value just past it still lies within the world. 3e38f is
    // finite, so testing for infinity alone would let it through. NaN compares false with
    // everything, so a test that only refuses values above the limit would accept it.
    const Case cases[] = {
        {{0, 0, 0}, true, true},
        {{-scale, scale, 1}, true, true},
        {{world, -world, 0}, true, false},
        {{0, std::nextafter(world, inf), 0}, false, false},
        {{std::nextafter(-scale, -inf), 1, 1}, true, false},
        {{3e38f, 0, 0}, false, false},
        {{0, 0, nan}, false, false},
        {{-inf, 0, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value.x << " " << c.value.y << " " << c.value.z);
        EXPECT_EQ(c.withinWorld, OgreExt::isWithinWorld(c.value));
        EXPECT_EQ(c.usableScale, OgreExt::isUsableScale(c.value));
    }
}
