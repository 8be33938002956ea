/*
 * Turns a mask into file names with snprintf, using the caller's text as the format string. A
 * scanner first proves that the text holds exactly one integer conversion, and both producing
 * functions depend on that check. A refused mask comes back as an empty string, so callers have to
 * test for that.
 */
#include "ScreenshotMask.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Position of the one conversion and its end, or false.
bool findConversion(const std::string& mask, std::size_t& begin, std::size_t& end)
{
    int conversions = 0;
    for (std::size_t i = 0; i < mask.size(); ++i)
    {
        if (mask[i] != '%')
            continue;
        // Skipping the second sign keeps "%%d" a literal percent and a letter, not a conversion.
        if (i + 1 < mask.size() && mask[i + 1] == '%')
        {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < mask.size() && std::strchr("-+ 0#", mask[j]) != nullptr)
            ++j;
        std::size_t widthDigits = 0;
        while (j < mask.size() && mask[j] >= '0' && mask[j] <= '9' && widthDigits < 3)
            ++j, ++widthDigits;
        // A trailing percent sign, "%s", "%.2d" and the fourth width digit of "%1000d" all stop
        // here and refuse the whole mask.
        if (j >= mask.size() || (mask[j] != 'd' && mask[j] != 'i'))
            return false;
        begin = i;
        end = j + 1;
        ++conversions;
        i = j;
    }
    return conversions == 1;
}
}

bool ScreenshotMask::isValid(const std::string& mask)
{
    std::size_t begin = 0;
    std::size_t end = 0;
    return findConversion(mask, begin, end);
}

std::string ScreenshotMask::format(const std::string& mask, int counter)
{
    if (!isValid(mask))
        return std::string();
    // The mask was checked to hold exactly one integer conversion.
    const int length = std::snprintf(nullptr, 0, mask.c_str(), counter);
    if (length < 0)
        return std::string();
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::snprintf(text.data(), text.size(), mask.c_str(), counter);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

std::string ScreenshotMask::overflowMask(const std::string& mask, int counter)
{
    const std::size_t slash = mask.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = mask.rfind('.');
    // In "../shots/a%d" the last dot belongs to the folder, so the name counts as having no
    // extension.
    if (dot == std::string::npos || dot < nameStart)
        dot = mask.size();
    const std::string base = format(mask.substr(0, dot), counter);
    if (base.empty())
        return std::string();
    // The extension keeps its own escapes; the formatted base needs new ones.
    const std::string extension = mask.substr(dot);
    std::string escapedBase;
    for (char c : base)
        escapedBase += c == '%' ? std::string("%%") : std::string(1, c);
    // With "shot%04d.png" and 9999 this gives "shot9999_%d.png".
    const std::string overflow = escapedBase + "_%d" + extension;
    return isValid(overflow) ? overflow : std::string();
}
