#pragma once

// How far apart two probed colours are, for picture checks: the sum of the
// channels' gaps where small shifts add up, the largest gap where one
// channel alone tells two surfaces apart.

#include <OgreColourValue.h>

#include <algorithm>
#include <cmath>

namespace colour_difference
{
inline float summed(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

inline float largest(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}
}
