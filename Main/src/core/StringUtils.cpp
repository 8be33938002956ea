#include "StringUtils.h"

#include <OgreExt/PlainText.h>

#include <algorithm>
#include <cctype>
#include <locale>
#include <sstream>

bool compareNoCase(const std::string& a, const std::string& b)
{
    return OgreExt::PlainText::equalsNoCase(a, b);
}

std::string uintToString(std::uint32_t value)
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
