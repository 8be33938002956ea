#include "StringUtils.h"

#include <gtest/gtest.h>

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

TEST(StringUtils, uintToStringWritesUnsignedDecimal)
{
    EXPECT_EQ("0", uintToString(0));
    EXPECT_EQ("1550728603", uintToString(1550728603u));
    EXPECT_EQ("4294967295", uintToString(0xFFFFFFFFu));
}
