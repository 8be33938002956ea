#pragma once

#include "TLUIAccess.h"

#include <string>

// How the unit bar reads a unit's levels (health, fuel, ammunition) and its
// experience, the same on a button and on the information panel.
namespace unitlevel
{
// A level as its hint reads it: never below `lowest` while something is
// left, and full a little before it is (then the red background goes).
struct Shown
{
    int percent;
    bool full;
};
inline Shown read(float fraction, int lowest)
{
    const int percent = static_cast<int>(fraction * 100.0f);
    if (percent < lowest)
        return {lowest, false};
    if (percent > 98)
        return {100, true};
    return {percent, false};
}

inline StringW hint(const char* textId, int percent)
{
    return TLUIAccess::text(textId) + u" " + utf8ToUtf16(std::to_string(percent)) + u"%";
}

// Empty below a quarter of the full experience.
inline const char* starMaterial(float experience)
{
    if (experience > 0.75f)
        return "SL/FishIcons_HStar3";
    if (experience > 0.5f)
        return "SL/FishIcons_HStar2";
    if (experience > 0.25f)
        return "SL/FishIcons_HStar1";
    return "";
}
} // namespace unitlevel
