#pragma once

#include <string>

// The game's own text forms of numbers.  Files and network peers depend on
// them, so they never follow the C locale or the C library's defaults.

// "%d".
std::string formatInt(int value);
// C atoi: leading blanks, optional sign, digits up to the first other
// character; 0 when there are none.  Values past the range are clamped.
int parseInt(const std::string& text);

// "%g" with the given significant digits and a three-digit exponent:
// 0.1, 2.5, 1e+006, 1.23457e+008, 1e-005.
std::string formatFloat(double value, int significantDigits = 6);
// C atof after every "," became ".": the leading number, 0.0 when there is none.
double parseFloat(const std::string& text);
