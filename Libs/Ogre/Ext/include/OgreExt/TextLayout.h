#pragma once

#include "OgreExt/WideText.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace OgreExt
{
// Breaks a caption into lines: one routine for drawing and measuring, so that a
// measured size always matches what the text area draws.  Everything is in
// pixels.  Line breaks ("\n", "\r\n", "\r") start paragraphs; with word wrap on,
// words wrap at the width (a word longer than a line is cut between
// characters); the first line of each paragraph starts after the paragraph
// indent.  Spaces at a wrap point belong to no line.
class TextLayout
{
public:
    struct Settings
    {
        float charHeight = 0;       // line height
        float spaceWidth = 0;       // advance of a blank
        float wrapWidth = 0;        // used when wordWrap is on and it is > 0
        bool wordWrap = false;
        float paragraphIndent = 0;
    };

    struct Line
    {
        std::size_t begin = 0;    // first UTF-16 unit of the line
        std::size_t end = 0;      // one past the last unit drawn
        float indent = 0;         // where the line starts
        float width = 0;          // indent + the glyphs' advances
    };

    // The advance of one UTF-16 unit other than a blank, in pixels.
    using Advance = std::function<float(char16_t)>;

    static std::vector<Line> layout(const StringW& text, const Settings& settings, const Advance& advance);
    static float widestLine(const std::vector<Line>& lines);

    // How many whole lines fit into a height; heights below one line mean the
    // area is not clipped (all lines fit).
    static std::size_t fittingLines(float height, float charHeight, std::size_t totalLines);
};
}
