#pragma once

#include <string>

// Screenshot file names from a script's mask such as "../screenshots/shot%04d.png".
// The mask reaches a formatter, so it is checked first: exactly one integer
// conversion ("%d" or "%i" with optional flags "-+ 0#" and a width), "%%" for
// a literal percent sign, and no other conversion.  Anything else would read
// arguments that were never passed.
class ScreenshotMask
{
public:
    // False for a mask that breaks the rule above.
    static bool isValid(const std::string& mask);
    // The mask with `counter` in place of its conversion; empty for an
    // invalid mask.
    static std::string format(const std::string& mask, int counter);
    // The mask for numbers past 9999: the base name formatted with `counter`,
    // then "_%d", then the extension (from the last dot after the last slash
    // or backslash), so the new mask again holds exactly one conversion.
    // Empty when the mask is invalid or its conversion lies in the extension.
    static std::string overflowMask(const std::string& mask, int counter);
};
