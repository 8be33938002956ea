/*
 * Converts text between UTF-8, UTF-16 and wide strings and checks both valid text and broken
 * sequences. Valid text must survive the way there and back. Broken input must not stop a
 * conversion: it yields U+FFFD in its place, so those cases are checked in one direction only.
 */
#include "TextConvert.h"

#include <gtest/gtest.h>

TEST(TextConvert, roundTrips)
{
    struct Case { std::string utf8; StringW utf16; };
    // U+1F6A2 takes four UTF-8 bytes but two UTF-16 units, D83D and DEA2. U+10FFFF is the highest
    // code point there is, set between letters to show that its neighbours stay intact.
    const Case cases[] = {
        {"", u""},
        {"Midway", u"Midway"},
        {"\xc3\xa4\xc3\xb6\xc3\xbc", u"\u00e4\u00f6\u00fc"},
        {"\xe6\x9d\xb1\xe4\xba\xac", u"\u6771\u4eac"},
        {"\xf0\x9f\x9a\xa2", u"\U0001F6A2"},                   // outside the basic plane
        {"a\xf4\x8f\xbf\xbfz", u"a\U0010FFFFz"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(c.utf16, utf8ToUtf16(c.utf8));
        EXPECT_EQ(c.utf8, utf16ToUtf8(c.utf16));
    }
}

TEST(TextConvert, invalidInputBecomesReplacementCharacters)
{
    struct Case { std::string utf8; StringW utf16; };
    // The number of replacements matters. A sequence cut short gives one for all its bytes, as E6
    // 9D before 'A' does, while the overlong form and the encoded surrogate give one per byte. The
    // literal is split after \xff because the hex escape would otherwise take in the 'b'.
    const Case cases[] = {
        {"a\xff" "b", u"a\uFFFDb"},
        {"\xc3", u"\uFFFD"},                  // truncated sequence
        {"\xc0\xaf", u"\uFFFD\uFFFD"},        // overlong form
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xe6\x9d" "A", u"\uFFFDA"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(c.utf16, utf8ToUtf16(c.utf8));
    }
    const StringW loneHigh{u'a', char16_t(0xD800), u'b'};
    const StringW loneLow{char16_t(0xDC00)};
    EXPECT_EQ("a\xef\xbf\xbd" "b", utf16ToUtf8(loneHigh));
    EXPECT_EQ("\xef\xbf\xbd", utf16ToUtf8(loneLow));
}

TEST(TextConvert, wideTextHoldsOneCharacterPerCodePoint)
{
    struct Case { StringW utf16; std::wstring wide; };
    // These expectations need a wchar_t of 32 bits: the pair D83D DEA2 becomes one wide character,
    // so the text with '!' has length two.
    const Case cases[] = {
        {u"", L""},
        {u"Gun \u00e4", L"Gun \u00e4"},
        {u"\U0001F6A2!", L"\U0001F6A2!"},                       // a surrogate pair is one character
        {StringW{u'a', char16_t(0xD800), u'b'}, L"a\uFFFDb"},   // lone high surrogate
        {StringW{char16_t(0xDC00)}, L"\uFFFD"},                 // lone low surrogate
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(utf16ToUtf8(c.utf16));
        EXPECT_EQ(c.wide, utf16ToWide(c.utf16));
    }
}

TEST(TextConvert, wideToUtf16PairsHighCodePointsAndReplacesStrays)
{
    struct Case { std::wstring wide; StringW utf16; };
    // 0x110000 is one past the last code point, and 0xD800 is a surrogate, which is no character
    // by itself. Both become U+FFFD.
    const Case cases[] = {
        {L"", u""},
        {L"Ship \u00e9", u"Ship \u00e9"},
        {std::wstring(1, static_cast<wchar_t>(0x1F6A2)), u"\U0001F6A2"},
        {std::wstring(1, static_cast<wchar_t>(0xD800)), u"\uFFFD"},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), u"\uFFFD"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.utf16, wideToUtf16(c.wide));
        // A replaced character cannot come back: 0xD800 turns into U+FFFD and stays so. Only the
        // other cases are sent round.
        if (c.utf16 != u"\uFFFD")
        {
            EXPECT_EQ(c.wide, utf16ToWide(wideToUtf16(c.wide)));
        }
    }
}

TEST(TextConvert, intToStringWWritesPlainDecimal)
{
    struct Case { std::int32_t value; StringW text; };
    const Case cases[] = {
        {-12, u"-12"},
        {0, u"0"},
        {2147483647, u"2147483647"},
        {-2147483647 - 1, u"-2147483648"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.text, intToStringW(c.value));
    }
}
