#pragma once

#include <string>

namespace OgreExt
{
// The text helpers that need no engine, shared by the layer and by the game's
// OGRE-free core: the one UTF-8 ⇄ UTF-16 conversion of the whole program and
// the ASCII case helpers.  Narrow text is UTF-8 everywhere (keys, paths, Lua
// strings, logs); what the player reads is UTF-16.  Any thread.
namespace PlainText
{
// Invalid input (a stray or missing continuation byte, an over-long form, an
// encoded surrogate) becomes U+FFFD: one for a sequence cut short, one for
// each byte of any other fault.  Nothing is dropped and nothing throws.
std::u16string utf8ToUtf16(const std::string& text);
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const std::u16string& text);
// One wide character per code point (wchar_t holds 32 bits here); unpaired
// surrogates become U+FFFD.
std::wstring utf16ToWide(const std::u16string& text);
// Lone surrogates and values past Unicode become U+FFFD.
std::u16string wideToUtf16(const std::wstring& text);

// ASCII letters lowered; other bytes (UTF-8 included) as they are.
std::string lowered(std::string text);
// Same length and the same bytes after lowering ASCII letters.
bool equalsNoCase(const std::string& a, const std::string& b);
}
}
