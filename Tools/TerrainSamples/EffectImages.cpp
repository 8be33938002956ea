#include "EffectImages.h"

#include "SampleImages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace
{
constexpr int EFFECT_SIZE = 64;

// An RGBA picture from `texel`, which gets the point in -1..1 across the
// square (y down) and gives the light (0..1) and the alpha (0..1).
std::vector<unsigned char> effectImage(const std::function<std::array<float, 2>(float, float)>& texel)
{
    std::vector<unsigned char> pixels;
    pixels.reserve(std::size_t(EFFECT_SIZE) * EFFECT_SIZE * 4);
    for (int y = 0; y < EFFECT_SIZE; ++y)
        for (int x = 0; x < EFFECT_SIZE; ++x)
        {
            const float u = (float(x) + 0.5f) / float(EFFECT_SIZE) * 2.0f - 1.0f;
            const float v = (float(y) + 0.5f) / float(EFFECT_SIZE) * 2.0f - 1.0f;
            const std::array<float, 2> lightAlpha = texel(u, v);
            const unsigned char light = toChannel(lightAlpha[0]);
            pixels.insert(pixels.end(), {light, light, light, toChannel(lightAlpha[1])});
        }
    return pixels;
}

float smoothStep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A puff of smoke: a lumpy round cloud, lit from above, thinning to its rim.
std::array<float, 2> smoke(float u, float v)
{
    const float r = std::hypot(u, v);
    const float lumps = smoothNoise(u * 3.0f + 7.0f, v * 3.0f + 7.0f, 1) - 0.5f;
    const float rim = 0.78f + 0.18f * lumps;
    const float body = 1.0f - smoothStep(0.15f, rim, r);
    const float grain = 0.8f + 0.2f * smoothNoise(u * 8.0f, v * 8.0f, 2);
    const float light = 0.78f + 0.22f * std::clamp(0.5f - 0.5f * v - 0.2f * u, 0.0f, 1.0f);
    return {light, body * grain};
}

// A flame: a bright core in the flame's full colour whose light and cover
// fall off together towards a ragged rim.
std::array<float, 2> flame(float u, float v)
{
    const float r = std::hypot(u, v * (v < 0.0f ? 0.8f : 1.1f));
    const float ragged = 0.12f * (smoothNoise(u * 5.0f, v * 5.0f, 3) - 0.5f);
    const float cover = 1.0f - smoothStep(0.5f, 0.95f, r + ragged);
    return {0.75f + 0.25f * cover, cover * cover * (3.0f - 2.0f * cover)};
}

// Spray: a soft column of water with drops flung round it.
std::array<float, 2> spray(float u, float v)
{
    float cover = 1.0f - smoothStep(0.1f, 0.6f, std::hypot(u * 1.3f, v));
    for (int k = 0; k < 12; ++k)
    {
        const float angle = 6.2831853f * (float(k) / 12.0f + 0.13f * smoothNoise(float(k), 0.5f, 4));
        const float reach = 0.4f + 0.38f * smoothNoise(float(k) + 0.5f, 2.5f, 5);
        const float du = u - reach * std::cos(angle);
        const float dv = v - reach * std::sin(angle);
        cover = std::max(cover, 1.0f - smoothStep(0.02f, 0.12f, std::hypot(du, dv)));
    }
    cover *= 1.0f - smoothStep(0.8f, 0.95f, std::hypot(u, v));
    return {0.9f + 0.1f * cover, cover};
}

// The glow of a flash, added to the picture: its light itself falls off
// from the middle, since an added texel's alpha changes nothing.
std::array<float, 2> glow(float u, float v)
{
    const float cover = 1.0f - smoothStep(0.0f, 0.95f, std::hypot(u, v));
    return {cover * cover, cover * cover};
}
}

bool writeEffectImages(const std::string& folder)
{
    bool ok = writePng(folder + "/ParticleSmoke.png", EFFECT_SIZE, 4, effectImage(smoke));
    ok = ok && writePng(folder + "/ParticleFlame.png", EFFECT_SIZE, 4, effectImage(flame));
    ok = ok && writePng(folder + "/ParticleSpray.png", EFFECT_SIZE, 4, effectImage(spray));
    return ok && writePng(folder + "/ParticleGlow.png", EFFECT_SIZE, 4, effectImage(glow));
}
