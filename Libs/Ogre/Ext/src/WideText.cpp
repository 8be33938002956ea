/*
 * Converts text between UTF-8, UTF-16 and the overlay's display strings; PlainText does the UTF-8
 * work, and display strings are copied unit by unit.
 */
#include "OgreExt/WideText.h"

#include "OgreExt/PlainText.h"

namespace OgreExt
{
namespace WideText
{
StringW toWide(const std::string& utf8)
{
    return PlainText::utf8ToUtf16(utf8);
}

std::string toNarrow(const StringW& utf16)
{
    return PlainText::utf16ToUtf8(utf16);
}

Ogre::DisplayString toDisplay(const StringW& text)
{
    Ogre::DisplayString out;
    // A surrogate pair passes through as its two units; nothing is decoded or checked.
    for (char16_t unit : text)
        out.push_back(static_cast<Ogre::UTFString::code_point>(unit));
    return out;
}

StringW fromDisplay(const Ogre::DisplayString& text)
{
    const Ogre::UTFString::code_point* units = text.data();
    StringW out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out.push_back(static_cast<char16_t>(units[i]));
    return out;
}
}
}
