/*
 * Checks how a text is broken into lines and how wide and how many of them fit, with made-up glyph
 * widths in place of a font so that each result can be added up by hand. The layout returns index
 * ranges into the text, which lineTexts cuts out again for comparison. Settings come from wrapAt,
 * with one text height and blank width throughout.
 */
#include "OgreExt/TextLayout.h"

#include <gtest/gtest.h>

using namespace OgreExt;

namespace
{
// Every glyph is 10 px wide, "W" 20 px; blanks 5 px.
float fakeAdvance(char16_t c)
{
    return c == u'W' ? 20.0f : 10.0f;
}

TextLayout::Settings wrapAt(float width, float indent = 0)
{
    TextLayout::Settings s;
    s.charHeight = 16;
    s.spaceWidth = 5;
    // A width of 0 turns wrapping off, so the cases need no separate flag.
    s.wordWrap = width > 0;
    s.wrapWidth = width;
    s.paragraphIndent = indent;
    return s;
}

std::vector<std::u16string> lineTexts(const std::u16string& text, const TextLayout::Settings& settings)
{
    std::vector<std::u16string> out;
    // The end index is exclusive and leaves out the line break or the blanks dropped at a wrap.
    for (const TextLayout::Line& line : TextLayout::layout(text, settings, fakeAdvance))
        out.push_back(text.substr(line.begin, line.end - line.begin));
    return out;
}
}

TEST(TextLayout, breaksLinesAsDrawn)
{
    struct Case
    {
        const char* what;
        std::u16string text;
        float width;
        float indent;
        std::vector<std::u16string> lines;
    };
    // A carriage return followed by a line feed counts as one break, while either alone counts
    // too. In the case of vanishing blanks, 40 + 4 × 5 + 40 = 100 exceeds 50, so the second word
    // moves down and the four blanks belong to neither line.
    const Case cases[] = {
        {"empty text is one empty line", u"", 0, 0, {u""}},
        {"line breaks without wrap", u"ab\ncd\r\nef\rg", 0, 0, {u"ab", u"cd", u"ef", u"g"}},
        {"trailing break gives an empty last line", u"ab\n", 0, 0, {u"ab", u""}},
        {"no wrap keeps long lines", u"aaaa bbbb cccc", 0, 0, {u"aaaa bbbb cccc"}},
        // "aaaa bbbb" = 40 + 5 + 40 = 85 fits 90; + " cccc" = 130 does not.
        {"wraps at word boundaries", u"aaaa bbbb cccc", 90, 0, {u"aaaa bbbb", u"cccc"}},
        {"exact fit stays on the line", u"aaaa bbbb", 85, 0, {u"aaaa bbbb"}},
        {"blanks at a wrap point vanish", u"aaaa    bbbb", 50, 0, {u"aaaa", u"bbbb"}},
        {"a word longer than the line is cut", u"aaaaaaa", 30, 0, {u"aaa", u"aaa", u"a"}},
        {"a glyph wider than the line still gets a line", u"WW", 15, 0, {u"W", u"W"}},
        // Indent 20: "aaaa" ends at 60, " bb" would end at 85 > 80.
        {"indent shortens the first line of each paragraph", u"aaaa bb\ncccc dd", 80, 20,
         {u"aaaa", u"bb", u"cccc", u"dd"}},
        {"trailing blanks that do not fit add no line", u"aaaa   ", 42, 0, {u"aaaa"}},
    };
    // Each line takes at least one glyph even if that is too wide, as with "W" of 20 px in 15 px.
    // Otherwise the layout could never move forward.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.lines, lineTexts(c.text, wrapAt(c.width, c.indent)));
    }
}

TEST(TextLayout, measuresLineWidthsWithIndentAndBlanks)
{
    const std::u16string text = u"ab W\nx";
    const auto lines = TextLayout::layout(text, wrapAt(0, 7), fakeAdvance);
    ASSERT_EQ(2u, lines.size());
    EXPECT_FLOAT_EQ(7 + 10 + 10 + 5 + 20, lines[0].width);
    // The "x" follows a line break and so starts a new paragraph, which gets the indent again: 7 +
    // 10 = 17.
    EXPECT_FLOAT_EQ(7, lines[1].indent);
    EXPECT_FLOAT_EQ(17, lines[1].width);
    EXPECT_FLOAT_EQ(52, TextLayout::widestLine(lines));
}

TEST(TextLayout, fittingLinesFloorsAndTreatsTinyHeightsAsUnclipped)
{
    struct Case
    {
        float height;
        std::size_t total;
        std::size_t fit;
    };
    // With lines of 16 px, 48 holds three and 47.9 only two, and the result never exceeds the
    // total. A height below one line, such as 0 or 15, does not clip at all and gives all 5.
    const Case cases[] = {{48, 5, 3}, {47.9f, 5, 2}, {48, 2, 2}, {0, 5, 5}, {15, 5, 5}, {16, 5, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(c.fit, TextLayout::fittingLines(c.height, 16, c.total));
    }
}
