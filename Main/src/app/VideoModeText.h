#pragma once

#include <string>
#include <vector>

// Width, height and colour depth of a mode text of the render system
// ("800 x 600 @ 32-bit colour"): the first three runs of digits, whatever
// stands between them.  False when `offered` does not list the text exactly;
// the engine exception 9 ("No width", "No height", "No colour") for a listed
// text that lacks one of the numbers.
bool parseVideoMode(const std::string& mode, const std::vector<std::string>& offered, int& width, int& height,
                    int& depth);
