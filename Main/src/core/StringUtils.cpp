#include "StringUtils.h"

#include <algorithm>
#include <cctype>
#include <locale>
#include <sstream>

bool compareNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string toLowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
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
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}
