#pragma once

#include "ObjectAttribute.h"
#include "TextConvert.h"

#include <functional>
#include <string>

// The battle's weather as the units' logic reads it: speed, accuracy, wave and
// sight coefficients derived from the strategic map's distances to the
// nearest cyclone and clouds, and the report shown to the player.  Every
// machine of a network battle must hold the same values, so they come from the
// two distances alone, in 32-bit floats, and a loaded battle keeps the saved
// ones.  Owned by the tactical level module; main thread only.
struct WeatherInfluence
{
    float distCyclone = -0.1f;
    float distCloud = -0.1f;
    float airCoefVelocity = 1.0f;
    float shipCoefVelocity = 1.0f;
    float airCoefAccuracy = 1.0f;   // kept and saved; nothing reads it
    float shipCoefAccuracy = 1.0f;
    float shipCoefAngles = 1.0f;
    float airCoefVisibility = 1.0f;
    float shipCoefVisibility = 1.0f;
    StringW infoWeather;

    // Fills the distances and coefficients; both distances already made
    // non-negative by the caller.  `raining` is the rain switch, not whether
    // this machine could show the rain, so every peer computes alike.
    void compute(float cycloneDist, float cloudsDist, bool raining);

    // Binds the fields to the section's attributes (created when missing);
    // `loading` first copies each present attribute into its field.  The
    // section keeps pointers into this record: it must not outlive it.
    bool serialize(const ObjectAttributeRef& section, bool loading);
};

namespace WeatherStrength
{
// Rain falls while the clouds are nearer than this.
constexpr float CLOUD_DISTANCE_LIMIT = 20.0f;
constexpr float CYCLONE_DISTANCE_RANGE = 50.0f;
constexpr float VISIBILITY_DISTANCE_RANGE = 20.0f;

// 0 (calm) to 10, from non-negative distances.
int wind(float cycloneDist);
int rain(float cloudsDist);
// "NONE", "MINI", "MEDIUM", "BIG" or "SUPER_BIG", the end of the texts'
// keys ("IDS_RAIN_" + word).
const char* word(int strength);
}

// The player's weather report: the place (empty when unknown) and the
// strengths in the texts `tr` gives for the keys.
StringW composeWeatherReport(const StringW& place, int rain, int wind,
                             const std::function<StringW(const std::string&)>& tr);
