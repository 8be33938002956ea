#include "StringUtils.h"

#include <OgreExt/PlainText.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <locale>
#include <sstream>

bool compareNoCase(const std::string& a, const std::string& b)
{
    return OgreExt::PlainText::equalsNoCase(a, b);
}

std::string toLowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string toUpperAscii(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::string uintToString(std::uint32_t value)
{
    return std::to_string(value);
}

std::string intToString(std::int32_t value)
{
    return std::to_string(value);
}

std::string floatToString(float value)
{
    // The stream's default format is printf's "%.6g" in the classic locale,
    // which to_chars writes without a stream or a locale: the synchronisation
    // strings format thirty floats after every network command.
    char text[32];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6);
    return std::string(text, written.ptr);
}
