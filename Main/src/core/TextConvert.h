#pragma once

#include <cstdint>
#include <string>

// Narrow text is UTF-8 everywhere (keys, paths, Lua strings, logs); what the
// player reads is UTF-16.  The core's names for the program's one conversion
// (the layer's PlainText, which the engine-free core links as well).
using StringW = std::u16string;

// Invalid input (broken sequences, overlong forms, lone surrogates) becomes
// U+FFFD for each faulty unit, so nothing is lost silently and nothing throws.
StringW utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const StringW& text);
std::wstring utf16ToWide(const StringW& text);
StringW wideToUtf16(const std::wstring& text);
// The integer in decimal, a minus sign for negative values, no grouping.
StringW intToStringW(std::int32_t value);
