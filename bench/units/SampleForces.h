#pragma once

// The sample battle's two forces as the benchmarks place them: copies of
// them on a square, far enough apart that no unit's own search for targets
// reaches another copy.  Each unit goes in as missions place theirs, through
// a new AI root of the scene.

#include "ShippedSampleScene.h"

#include <cmath>
#include <string>

namespace SampleForces
{
constexpr float COPY_SPACING = 40000.0f;

struct Placed
{
    const char* type;
    int side;
    Ogre::Vector3 offset;
};
// Player 0's cruiser and destroyer with two fighters at 600 and two bombers
// at 1200, against player 1's two destroyers with two fighters and two dive
// bombers at 700, the fleets 6 km apart.
inline const Placed FORCES[] = {
    {"SampleCruiser", 0, {0, 0, -3000}},        {"SampleDestroyer", 0, {800, 0, -3000}},
    {"SampleFighter", 0, {-300, 600, -2000}},   {"SampleFighter", 0, {300, 600, -2000}},
    {"SampleBomber", 0, {-300, 1200, -2500}},   {"SampleBomber", 0, {300, 1200, -2500}},
    {"SampleDestroyer", 1, {-400, 0, 3000}},    {"SampleDestroyer", 1, {400, 0, 3000}},
    {"SampleFighter", 1, {-300, 700, 2000}},    {"SampleFighter", 1, {300, 700, 2000}},
    {"SampleDivebomber", 1, {-600, 700, 2500}}, {"SampleDivebomber", 1, {600, 700, 2500}},
};

inline std::string unitName(int copy, std::size_t index)
{
    return "c" + std::to_string(copy) + "_" + std::to_string(index);
}

// Copy `copy` of the forces, on its place of a square `side` copies wide;
// the type of a unit that could not be made, else empty.
inline std::string placeCopy(ShippedSampleScene& scene, int copy, int side)
{
    const Ogre::Vector3 centre(static_cast<float>(copy % side) * COPY_SPACING, 0.0f,
                               static_cast<float>(copy / side) * COPY_SPACING);
    std::size_t i = 0;
    for (const Placed& p : FORCES)
    {
        if (scene.shippedUnit(unitName(copy, i++), p.type, p.side, centre + p.offset) == nullptr)
            return p.type;
    }
    return std::string();
}

// How many copies wide the square of `copies` is.
inline int squareSide(int copies) { return static_cast<int>(std::ceil(std::sqrt(static_cast<float>(copies)))); }

// `copies` of the forces; the type of a unit that could not be made, else empty.
inline std::string place(ShippedSampleScene& scene, int copies)
{
    for (int copy = 0; copy < copies; ++copy)
    {
        const std::string missing = placeCopy(scene, copy, squareSide(copies));
        if (!missing.empty())
            return missing;
    }
    return std::string();
}
} // namespace SampleForces
