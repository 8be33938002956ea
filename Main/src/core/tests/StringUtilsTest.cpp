/*
 * Tests text helpers for case folding and for writing numbers, mostly through tables of input and
 * expected text. The float writer is also compared with a default output stream over many
 * generated values, which finds differences a short table would miss.
 */
#include "StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

TEST(StringUtils, compareNoCaseIsAnEqualityTestIgnoringCase)
{
    struct Case { const char* a; const char* b; bool equal; };
    const Case cases[] = {
        {"Profile", "pROFILE", true},
        {"", "", true},
        {"Profile", "Profiles", false},
        {"Profiles", "Profile", false},
        {"abc", "abd", false},
        {"a1_B", "A1_b", true},
        {"\xc3\x84", "\xc3\xa4", false},   // only ASCII letters fold
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(c.equal, compareNoCase(c.a, c.b));
    }
}

TEST(StringUtils, toLowerAsciiFoldsOnlyAsciiCapitals)
{
    struct Case { const char* text; const char* lower; };
    // '@' and '[' stand directly before 'A' and after 'Z' in ASCII, so they show a range check
    // that is off by one.
    const Case cases[] = {
        {"Sample_Cruiser", "sample_cruiser"},
        {"", ""},
        {"AZaz09@[", "azaz09@["},
        {"\xc3\x84X", "\xc3\x84x"},   // UTF-8 bytes stay as they are
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lower, toLowerAscii(c.text)) << c.text;
}

TEST(StringUtils, toUpperAsciiRaisesOnlyAsciiSmallLetters)
{
    struct Case { const char* text; const char* upper; };
    // Here '`' and '{' are the neighbours of 'a' and 'z' and must stay unchanged.
    const Case cases[] = {
        {"Japan", "JAPAN"},
        {"", ""},
        {"AZaz09@{`", "AZAZ09@{`"},
        {"\xc3\xa4x", "\xc3\xa4X"},   // UTF-8 bytes stay as they are
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.upper, toUpperAscii(c.text)) << c.text;
}

TEST(StringUtils, uintToStringWritesUnsignedDecimal)
{
    EXPECT_EQ("0", uintToString(0));
    EXPECT_EQ("1550728603", uintToString(1550728603u));
    EXPECT_EQ("4294967295", uintToString(0xFFFFFFFFu));
}

TEST(StringUtils, intToStringWritesSignedDecimal)
{
    EXPECT_EQ("0", intToString(0));
    EXPECT_EQ("-7", intToString(-7));
    // The smallest value has no positive counterpart in 32 bits, so a writer that simply negates
    // its input would overflow here.
    EXPECT_EQ("-2147483648", intToString(INT32_MIN));
    EXPECT_EQ("2147483647", intToString(INT32_MAX));
}

TEST(StringUtils, floatToStringKeepsSixSignificantDigits)
{
    struct Case { float value; const char* text; };
    // Six digits hold 123456 in full, but 1234567 has seven and becomes 1.23457e+06. At the small
    // end 0.0001 is still written plainly, and 0.00001 takes an exponent.
    const Case cases[] = {
        {1.5f, "1.5"}, {2.0f, "2"}, {1.0f / 3.0f, "0.333333"}, {-0.25f, "-0.25"},
        {123456.0f, "123456"}, {1234567.0f, "1.23457e+06"}, {0.0001f, "0.0001"}, {0.00001f, "1e-05"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, floatToString(c.value));
    }
}

TEST(StringUtils, floatToStringWritesWhatADefaultStreamWrites)
{
    // Edge values come first: both zeros, infinities, the smallest denormal, and 999999.5, which
    // rounds at six digits into the next power of ten, 1e+06.
    std::vector<float> values = {0.0f, -0.0f, 1e-38f, 3.4e38f, 999999.5f, 9999995.0f, 0.000123456789f,
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::denorm_min()};
    // A fixed start makes each run try the same values, so a failure can be repeated. The unsigned
    // multiplication below wraps by definition.
    std::uint32_t bits = 12345;
    for (int i = 0; i < 20000; ++i)
    {
        bits = bits * 1664525u + 1013904223u;
        float value = 0.0f;
        // Copying the bytes reads the bits as a float without breaking aliasing rules. Patterns
        // that are infinite or not a number are left out.
        std::memcpy(&value, &bits, sizeof(value));
        if (std::isfinite(value))
            values.push_back(value);
        // The remainder lies in 0 to 2000000, so this adds values from -1000 to 1000 in steps of a
        // thousandth, the sizes random bits seldom give.
        values.push_back(static_cast<float>(static_cast<std::int32_t>(bits % 2000001u) - 1000000) / 1000.0f);
    }
    for (const float value : values)
    {
        std::ostringstream stream;
        // Keeps the global locale from putting its own decimal sign or digit grouping into the
        // expected text.
        stream.imbue(std::locale::classic());
        stream << value;
        ASSERT_EQ(stream.str(), floatToString(value)) << value;
    }
}
