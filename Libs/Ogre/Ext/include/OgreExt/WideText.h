#pragma once

#include <OgreOverlayElement.h>

#include <string>

namespace OgreExt
{
// What the player sees is UTF-16 (`std::u16string`, as in the game's core);
// narrow text is UTF-8 everywhere.  The layer cannot link the game's core, so it
// keeps its own small conversion here: it is what element captions, tooltips and
// scripts go through.
using StringW = std::u16string;

namespace WideText
{
// Malformed UTF-8 (a stray continuation byte, a truncated or over-long
// sequence, a surrogate) becomes U+FFFD for each bad byte; nothing is dropped.
StringW toWide(const std::string& utf8);
// Unpaired surrogates become U+FFFD.
std::string toNarrow(const StringW& utf16);

// Engine captions hold the same UTF-16 units.
Ogre::DisplayString toDisplay(const StringW& text);
StringW fromDisplay(const Ogre::DisplayString& text);
}
}
