/*
 * Forwards the conversions between text encodings to PlainText and builds decimal UTF-16 text
 * itself.
 */
#include "TextConvert.h"

#include <OgreExt/PlainText.h>

StringW utf8ToUtf16(const std::string& text)
{
    return OgreExt::PlainText::utf8ToUtf16(text);
}

std::string utf16ToUtf8(const StringW& text)
{
    return OgreExt::PlainText::utf16ToUtf8(text);
}

std::wstring utf16ToWide(const StringW& text)
{
    return OgreExt::PlainText::utf16ToWide(text);
}

StringW wideToUtf16(const std::wstring& text) { return OgreExt::PlainText::wideToUtf16(text); }

StringW intToStringW(std::int32_t value)
{
    // Digits and minus are ASCII, so widening each char gives its UTF-16 unit.
    const std::string digits = std::to_string(value);
    return StringW(digits.begin(), digits.end());
}
