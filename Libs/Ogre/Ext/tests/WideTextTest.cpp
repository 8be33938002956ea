/*
 * Runs tables of UTF-8 and UTF-16 pairs through the conversions: well-formed text must survive
 * both directions and the display form, malformed text must yield U+FFFD.
 */
#include "OgreExt/WideText.h"

#include <gtest/gtest.h>

using namespace OgreExt;

TEST(WideText, convertsUtf8AndUtf16BothWays)
{
    struct Case
    {
        std::string narrow;
        std::u16string wide;
    };
    const Case cases[] = {
        {"", u""},
        {"Hello", u"Hello"},
        {"Grüße", u"Grüße"},
        {"\xE2\x82\xAC", u"\u20AC"},                 // three bytes
        {"\xF0\x9F\x98\x80", u"\U0001F600"},         // a surrogate pair
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.narrow);
        EXPECT_EQ(c.wide, WideText::toWide(c.narrow));
        EXPECT_EQ(c.narrow, WideText::toNarrow(c.wide));
        EXPECT_EQ(c.wide, WideText::fromDisplay(WideText::toDisplay(c.wide)));
    }
}

TEST(WideText, malformedInputBecomesReplacementCharacters)
{
    struct Case
    {
        std::string narrow;
        std::u16string wide;
    };
    // Checked towards UTF-16 only, as a replacement character no longer tells which bytes it stood
    // for. The count matters: ED A0 80 gives three, one per rejected byte, not one for the
    // sequence.
    const Case cases[] = {
        {"a\x80z", u"a\uFFFDz"},                     // stray continuation byte
        {"a\xC3", u"a\uFFFD"},                       // truncated at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},               // over-long form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},     // encoded surrogate
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.narrow);
        EXPECT_EQ(c.wide, WideText::toWide(c.narrow));
    }
    // D800 needs a low surrogate after it; 'x' is none, so it is kept and D800 alone becomes EF BF
    // BD.
    EXPECT_EQ("\xEF\xBF\xBD" "x", WideText::toNarrow(std::u16string{char16_t(0xD800), u'x'}));
}
