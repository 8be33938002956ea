#include "GammaRamp.h"

#include <algorithm>

std::array<std::uint16_t, 256> computeGammaRamp(float brightness, float contrast)
{
    // The step is 1/255 rounded to a 32-bit float, which is a hair below 1/255:
    // truncating v × 65535 would then give 256 for index 1 instead of 257, so
    // the neutral settings would not be the identity they are meant to be.
    // The small tolerance restores it without moving any other entry.
    const double step = static_cast<double>(1.0f / 255.0f);
    const double tolerance = 1e-3;
    std::array<std::uint16_t, 256> ramp{};
    for (int i = 0; i < 256; ++i)
    {
        const double x = i * step;
        double v = (((x - 0.5) * contrast + 0.5) + (x + brightness)) * 0.5;
        v = std::clamp(v, 0.0, 1.0);
        ramp[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::min(v * 65535.0 + tolerance, 65535.0));
    }
    return ramp;
}
