#pragma once

#include <array>
#include <cstdint>

// One colour channel's gamma ramp for a display brightness (0 neutral) and
// contrast (1 neutral); the neutral settings give the identity, entry i being
// 257 × i.  Red, green and blue all get the same ramp.
std::array<std::uint16_t, 256> computeGammaRamp(float brightness, float contrast);
