/*
 * Turns the distances to the nearest cyclone and clouds into unit coefficients and into strengths
 * from 0 to 10. Both start from the same two shares, which grow from 0 at distance zero to 1 at
 * the end of the range and beyond, so the report and the units' logic agree. The record is filled
 * either by computing it or by loading a saved section, and binding ties its fields to that
 * section.
 */
#include "WeatherInfluence.h"

#include <algorithm>

namespace
{
float cycloneShare(float cycloneDist)
{
    return std::min(cycloneDist / WeatherStrength::CYCLONE_DISTANCE_RANGE, 1.0f);
}

float visibilityShare(float cloudsDist)
{
    return std::min(cloudsDist / WeatherStrength::VISIBILITY_DISTANCE_RANGE, 1.0f);
}

// The integer part of the calm's complement on a scale of 10; the 0.1 keeps
// a share that lands on a step in float from falling below it.
int strengthOf(float share)
{
    // A cyclone 40 away has share 0.8, so about 2.1 is cut to wind 2.
    return static_cast<int>((1.0f - share) * 10.0f + 0.1f);
}

void bindFloat(const ObjectAttributeRef& section, const char* key, float& field, bool loading)
{
    // Must be asked before the next call, which creates a missing attribute: a newly made one
    // would pass for saved data and overwrite the field on loading.
    const bool present = static_cast<bool>(section->getChild(key));
    if (const SharedRef<FloatAttribute> value = getChildAttribute<FloatAttribute>(section, key, true))
        value->bind(field, loading && present);
}

StringW wide(const std::string& text)
{
    return utf8ToUtf16(text);
}
}

void WeatherInfluence::compute(float cycloneDist, float cloudsDist, bool raining)
{
    distCyclone = cycloneDist;
    distCloud = cloudsDist;
    const float r = raining ? 0.95f : 1.0f;
    const float cyclone = cycloneShare(cycloneDist);
    const float sight = visibilityShare(cloudsDist);
    // A cyclone 40 away in rain gives aircraft 0.8 * 0.95 = 0.76 and ships 0.81; at distance zero
    // the floor leaves 0.6 and 0.65.
    airCoefVelocity = std::max(cyclone * r, 0.6f);
    shipCoefVelocity = airCoefVelocity < 0.95f ? airCoefVelocity + 0.05f : 1.0f;
    airCoefAccuracy = 1.0f;
    shipCoefAccuracy = std::max(cyclone * sight * r, 0.2f);
    // Falls from 1.5 at the cyclone to 1 at a third of the range: distance 10 gives 1.2.
    shipCoefAngles = std::clamp(1.5f - 1.5f * cycloneDist / WeatherStrength::CYCLONE_DISTANCE_RANGE, 1.0f, 1.5f);
    // Sight has no floor, so clouds at distance zero make it 0.
    airCoefVisibility = sight;
    shipCoefVisibility = sight;
}

bool WeatherInfluence::serialize(const ObjectAttributeRef& section, bool loading)
{
    if (!section)
        return false;
    bindFloat(section, "DistCyclone", distCyclone, loading);
    bindFloat(section, "DistCloud", distCloud, loading);
    bindFloat(section, "AirCoefVelocity", airCoefVelocity, loading);
    bindFloat(section, "ShipCoefVelocity", shipCoefVelocity, loading);
    bindFloat(section, "AirCoefAccuracy", airCoefAccuracy, loading);
    bindFloat(section, "ShipCoefAccuracy", shipCoefAccuracy, loading);
    bindFloat(section, "ShipCoefAngles", shipCoefAngles, loading);
    bindFloat(section, "AirCoefVisibility", airCoefVisibility, loading);
    bindFloat(section, "ShipCoefVisibility", shipCoefVisibility, loading);
    const bool present = static_cast<bool>(section->getChild("InfoWeather"));
    const SharedRef<WideStringAttribute> text = getChildAttribute<WideStringAttribute>(section, "InfoWeather", true);
    if (text)
        text->bind(infoWeather, loading && present);
    return true;
}

namespace WeatherStrength
{
int wind(float cycloneDist)
{
    return strengthOf(cycloneShare(cycloneDist));
}

int rain(float cloudsDist)
{
    return strengthOf(visibilityShare(cloudsDist));
}

const char* word(int strength)
{
    if (strength <= 0)
        return "NONE";
    if (strength <= 2)
        return "MINI";
    if (strength <= 5)
        return "MEDIUM";
    if (strength <= 7)
        return "BIG";
    return "SUPER_BIG";
}
}

// Calls `tr` unchecked, so it must hold a function; rain 4 asks it for IDS_RAIN_MEDIUM.
StringW composeWeatherReport(const StringW& place, int rain, int wind,
                             const std::function<StringW(const std::string&)>& tr)
{
    StringW report = tr("IDS_MAP") + u": " + place + u"\n\n" + tr("IDS_WEATHER") + u"\n";
    report += tr("IDS_RAIN") + u": " + wide(std::to_string(rain)) + u" ("
              + tr(std::string("IDS_RAIN_") + WeatherStrength::word(rain)) + u")\n";
    report += tr("IDS_WIND") + u": " + wide(std::to_string(wind)) + u" ("
              + tr(std::string("IDS_WIND_") + WeatherStrength::word(wind)) + u")\n";
    return report;
}
