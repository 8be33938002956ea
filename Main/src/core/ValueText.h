#pragma once

#include <string>
#include <vector>

// The game's own text forms of numbers.  Files and network peers depend on
// them, so they never follow the C locale or the C library's defaults.

// "%d".
std::string formatInt(int value);
// C atoi: leading blanks, optional sign, digits up to the first other
// character; 0 when there are none.  Values past the range are clamped.
int parseInt(const std::string& text);
// The whole text is one decimal integer that fits 32 bits, with an optional
// "-": true and `value` set.  Otherwise false and `value` untouched, where
// parseInt would have read "x" as 0 and "3a" as 3.
bool parseIntExact(const std::string& text, int& value);

// "%g" with the given significant digits and a three-digit exponent:
// 0.1, 2.5, 1e+006, 1.23457e+008, 1e-005.
std::string formatFloat(double value, int significantDigits = 6);
// formatFloat with the fewest digits, from six up, that parseFloat reads back
// to the same value: 6 to 9 for a value a 32-bit float holds exactly
// (compared as floats, so 0.1f gives "0.1"), 6 to 17 for any other double.
// A float written this way reads back bit-equal as a float, with six digits
// where they suffice: the form for texts a player reads.
std::string formatFloatExact(double value);
// formatFloat with the fewest digits, from six up, that parseFloat reads back
// to the same double, whether or not a float holds the value: a double member
// that happens to hold a float's value ("311.91937255859375") must not come
// back as the float's shortest text read as a double ("311.91937").
std::string formatDoubleExact(double value);
// C atof after every "," became ".": the leading number, 0.0 when there is none.
double parseFloat(const std::string& text);

// The pieces of a list such as "3_7_12_" between its separators; empty pieces
// (doubled or trailing separators) are no pieces.
std::vector<std::string> splitList(const std::string& text, char separator = '_');
