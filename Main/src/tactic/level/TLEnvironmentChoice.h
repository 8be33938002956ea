#pragma once

#include "ObjectAttribute.h"

#include <string>

// Which environment file a battle's time of day and weather call for.  The
// choice of a clear day's sky is the only part that draws from the
// synchronised random table, so every machine of a network battle must call
// `fileFor` at the same point of the battle.
namespace TLEnvironmentChoice
{
enum TimeOfDay
{
    DAY = 0,
    NIGHT = 1,
    SUNRISE = 2,
    SUNSET = 3
};

enum WeatherClass
{
    CLEAR = 0,
    CLOUDY = 1,
    RAIN = 2
};

// Clouds farther than this (or none at all, a negative distance) leave the sky clear.
constexpr float CLOUD_DISTANCE_LIMIT = 20.0f;

WeatherClass weatherClass(float cloudsDist);

// `requested` when it is 0 or more; otherwise the battle's own: "TimeOfDay"
// of its common information, else the hour of its "Time" ("h:mm").
int timeOfDay(int requested, const ObjectAttributeRef& commonInfo);

// The resource name; empty for a time of day the table does not know.
std::string fileFor(int timeOfDay, WeatherClass weather);
}
