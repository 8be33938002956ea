#pragma once

// Where two battle digests part: the first line that differs, with the
// line of each, or nothing when they are equal.

#include <sstream>
#include <string>

inline std::string firstDifference(const std::string& a, const std::string& b)
{
    std::istringstream left(a);
    std::istringstream right(b);
    std::string l;
    std::string r;
    while (true)
    {
        const bool moreLeft = static_cast<bool>(std::getline(left, l));
        const bool moreRight = static_cast<bool>(std::getline(right, r));
        if (!moreLeft && !moreRight)
            return std::string();
        if (!moreLeft || !moreRight || l != r)
            return "\n  " + (moreLeft ? l : "<end>") + "\n  " + (moreRight ? r : "<end>");
    }
}
