/*
 * Splits a text into lines for display, storing index ranges and widths instead of copied strings.
 * layout() cuts the text at break characters and hands each paragraph to a ParagraphBreaker, which
 * appends one or more lines to a shared list. The caller supplies the character widths through the
 * advance function, while blanks take their width from the settings.
 */
#include "OgreExt/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace OgreExt
{
namespace
{
bool isBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0085;
}

class ParagraphBreaker
{
public:
    ParagraphBreaker(const StringW& text, const TextLayout::Settings& settings, const TextLayout::Advance& advance,
                     std::vector<TextLayout::Line>& out)
        : mText(text), mSettings(settings), mAdvance(advance), mOut(out)
    {
    }

    // Takes blanks plus the following word as one step. With wrap width 100 and 10 per character
    // or blank, "aaaa bbbb cc" reaches 90 after the second word; the third would make 120, so the
    // first line is units 0 to 8 and the next starts at unit 10.
    void run(std::size_t begin, std::size_t end)
    {
        startLine(begin, mSettings.paragraphIndent);
        if (!wraps())
        {
            for (std::size_t i = begin; i < end; ++i)
                mLine.width += unitAdvance(mText[i]);
            mLine.end = end;
            mOut.push_back(mLine);
            return;
        }
        std::size_t i = begin;
        while (i < end)
        {
            std::size_t spacesEnd = i;
            while (spacesEnd < end && mText[spacesEnd] == u' ')
                ++spacesEnd;
            std::size_t wordEnd = spacesEnd;
            while (wordEnd < end && mText[wordEnd] != u' ')
                ++wordEnd;
            const float spaces = float(spacesEnd - i) * mSettings.spaceWidth;
            float word = 0;
            for (std::size_t k = spacesEnd; k < wordEnd; ++k)
                word += unitAdvance(mText[k]);
            if (mLine.width + spaces + word <= mSettings.wrapWidth)
            {
                mLine.width += spaces + word;
                mLine.end = wordEnd;
            }
            else if (wordEnd == spacesEnd)
            {
                break;   // blanks at the end of the paragraph: nothing left to show
            }
            else if (mLine.end > mLine.begin)
            {
                // The word goes to the next line; the blanks before it vanish.
                mOut.push_back(mLine);
                startLine(spacesEnd, 0);
                placeWord(spacesEnd, wordEnd);
            }
            else
            {
                // The line is still empty, so the paragraph's leading blanks are placed along with
                // the word and not dropped.
                placeWord(i, wordEnd);
            }
            i = wordEnd;
        }
        mOut.push_back(mLine);
    }

private:
    bool wraps() const { return mSettings.wordWrap && mSettings.wrapWidth > 0; }

    float unitAdvance(char16_t c) const { return c == u' ' ? mSettings.spaceWidth : mAdvance(c); }

    void startLine(std::size_t at, float indent)
    {
        mLine = TextLayout::Line();
        mLine.begin = at;
        mLine.end = at;
        mLine.indent = indent;
        // The indent counts as used width, so an indented first line has less room for words.
        mLine.width = indent;
    }

    // Puts a word on the current (possibly empty) line, cutting it between
    // characters where it does not fit; at least one character per line.
    void placeWord(std::size_t begin, std::size_t end)
    {
        for (std::size_t k = begin; k < end; ++k)
        {
            const float w = unitAdvance(mText[k]);
            // The second test lets an empty line take a character wider than the wrap width;
            // without it the loop would emit an empty line first.
            if (mLine.width + w > mSettings.wrapWidth && mLine.end > mLine.begin)
            {
                mOut.push_back(mLine);
                startLine(k, 0);
            }
            mLine.width += w;
            mLine.end = k + 1;
        }
    }

    const StringW& mText;
    const TextLayout::Settings& mSettings;
    const TextLayout::Advance& mAdvance;
    std::vector<TextLayout::Line>& mOut;
    TextLayout::Line mLine;
};
}

std::vector<TextLayout::Line> TextLayout::layout(const StringW& text, const Settings& settings, const Advance& advance)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i <= n; ++i)
    {
        // The end of the text counts as a break, so an empty text gives one empty line and a
        // trailing break adds another.
        if (i < n && !isBreak(text[i]))
            continue;
        ParagraphBreaker(text, settings, advance, lines).run(start, i);
        // Skips the second half of a CR LF pair: "a\r\nb" gives two paragraphs, with the second
        // starting at index 3.
        if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

float TextLayout::widestLine(const std::vector<Line>& lines)
{
    float widest = 0;
    for (const Line& line : lines)
        widest = std::max(widest, line.width);
    return widest;
}

std::size_t TextLayout::fittingLines(float height, float charHeight, std::size_t totalLines)
{
    // If not even one line fits, or the height is unusable, nothing is cut off and the full count
    // is returned.
    if (charHeight <= 0 || height < charHeight)
        return totalLines;
    // The small addition absorbs rounding: 59.999 / 20 is just under 3 but still counts as 3
    // lines.
    const std::size_t fit = static_cast<std::size_t>(std::floor(height / charHeight + 1e-4f));
    return std::min(fit, totalLines);
}
}
