#pragma once

#include <OgreOverlayElement.h>

#include <string>

namespace OgreExt
{
// What the player sees is UTF-16 (`std::u16string`, as in the game's core);
// narrow text is UTF-8 everywhere.  Element captions, tooltips and scripts go
// through these names for the program's one conversion (PlainText.h).
using StringW = std::u16string;

namespace WideText
{
// Malformed UTF-8 becomes U+FFFD (see PlainText::utf8ToUtf16); nothing is dropped.
StringW toWide(const std::string& utf8);
// Unpaired surrogates become U+FFFD.
std::string toNarrow(const StringW& utf16);

// Engine captions hold the same UTF-16 units.
Ogre::DisplayString toDisplay(const StringW& text);
StringW fromDisplay(const Ogre::DisplayString& text);
}
}
