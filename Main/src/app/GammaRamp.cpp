#include "GammaRamp.h"

#include <algorithm>

std::array<std::uint16_t, 256> computeGammaRamp(float brightness, float contrast)
{
    // Single precision throughout, as the settings are stored: the neutral
    // ramp must come out as the exact identity.
    const float step = 1.0f / 255.0f;
    std::array<std::uint16_t, 256> ramp{};
    for (int i = 0; i < 256; ++i)
    {
        const float x = static_cast<float>(i) * step;
        float v = (((x - 0.5f) * contrast + 0.5f) + (x + brightness)) * 0.5f;
        v = std::clamp(v, 0.0f, 1.0f);
        ramp[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(v * 65535.0f);
    }
    return ramp;
}
