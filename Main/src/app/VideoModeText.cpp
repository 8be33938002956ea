/*
 * Reads three numbers out of a mode text that the caller's list must contain word for word. One
 * position runs through the text, so each search goes on where the previous number ended.
 */
#include "VideoModeText.h"

#include "OgreExt/Exception.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace
{
bool isDigit(char c)
{
    // A negative char would be undefined for isdigit.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The next run of digits from `pos`; false when there is none.  A run too
// long for an int saturates rather than overflowing.
bool nextNumber(const std::string& text, std::size_t& pos, int& number)
{
    while (pos < text.size() && !isDigit(text[pos]))
        ++pos;
    if (pos == text.size())
        return false;
    long long value = 0;
    while (pos < text.size() && isDigit(text[pos]))
    {
        // Capped at every digit, the value times ten always fits a long long.
        value = std::min<long long>(value * 10 + (text[pos] - '0'), INT_MAX);
        ++pos;
    }
    number = static_cast<int>(value);
    return true;
}
}

bool parseVideoMode(const std::string& mode, const std::vector<std::string>& offered, int& width, int& height,
                    int& depth)
{
    // An unlisted text leaves all three outputs as they were.
    if (std::find(offered.begin(), offered.end(), mode) == offered.end())
        return false;
    const char* source = "QuillmarApplication::getVideoParams";
    std::size_t pos = 0;
    if (!nextNumber(mode, pos, width))
        QM_THROW(9, "No width", source);
    if (!nextNumber(mode, pos, height))
        QM_THROW(9, "No height", source);
    if (!nextNumber(mode, pos, depth))
        QM_THROW(9, "No colour", source);
    return true;
}
