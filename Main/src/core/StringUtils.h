#pragma once

#include <cstdint>
#include <string>

// Small text helpers shared by many subsystems.

// An equality test, not an ordering: same length and the same bytes after
// tolower on each (ASCII letters only; UTF-8 bytes compare as they are).
bool compareNoCase(const std::string& a, const std::string& b);
// A-Z become a-z; every other byte stays, whatever the process's locale.
std::string toLowerAscii(const std::string& text);
// a-z become A-Z, the same way.
std::string toUpperAscii(const std::string& text);

// Decimal text of an unsigned 32-bit value.
std::string uintToString(std::uint32_t value);
std::string intToString(std::int32_t value);

// A float as a default-formatted output stream writes it: six significant
// digits, the shorter of fixed and exponent notation ("1.5", "0.333333",
// "1e+06"), whatever the process's locale.
std::string floatToString(float value);
