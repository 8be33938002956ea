#pragma once

// The draws of the synchronised stream a landing makes, worked out ahead.

#include <OgreExt/Math.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The crash chance (percent) of each unit landing in order, a negative one
// for a unit busy elsewhere; the positions of the units the stream seeded
// with `seed` makes crash.  The stream is seeded again afterwards, so the
// landing draws the same numbers.
inline std::vector<std::size_t> expectedCrashes(std::uint32_t seed, const std::vector<float>& chances)
{
    OgreExt::Math::buildRandTable(seed);
    std::vector<std::size_t> crashed;
    for (std::size_t i = 0; i < chances.size(); ++i)
    {
        if (OgreExt::Math::UnitRandom() < 0.5f || chances[i] < 0.0f)
            continue;
        if (OgreExt::Math::UnitRandom() < chances[i] * 0.01f)
            crashed.push_back(i);
    }
    OgreExt::Math::buildRandTable(seed);
    return crashed;
}

// The first seed from `first` on whose stream the landing loses as many
// units as `wanted` says (-1: at least one); the stream is left seeded.
inline std::uint32_t seedLosing(const std::vector<float>& chances, int wanted, std::uint32_t first = 1)
{
    for (std::uint32_t seed = first;; ++seed)
    {
        const std::size_t lost = expectedCrashes(seed, chances).size();
        if (wanted < 0 ? lost > 0 : lost == static_cast<std::size_t>(wanted))
            return seed;
    }
}

// The first seed on whose stream `count` units of the chance lose others
// than they would with a chance `margin` lower or higher: a landing that
// gets its chance wrong by that much is caught.
inline std::uint32_t seedSeparating(std::size_t count, float chance, float margin)
{
    for (std::uint32_t seed = 1;; ++seed)
    {
        const std::vector<std::size_t> exact = expectedCrashes(seed, std::vector<float>(count, chance));
        if (exact != expectedCrashes(seed, std::vector<float>(count, chance - margin))
            && exact != expectedCrashes(seed, std::vector<float>(count, chance + margin)))
            return seed;
    }
}
