/*
 * Maps a battle's cloud distance and time of day to an environment resource name. A caller gets
 * the sky from `weatherClass` and the time from `timeOfDay`, then hands both to `fileFor`. Clock
 * text is cut down to its hour and sorted into one of four six-hour parts. The functions keep no
 * state of their own.
 */
#include "TLEnvironmentChoice.h"

#include "Log.h"
#include "TreeValues.h"

#include "OgreExt/Math.h"

#include <array>
#include <charconv>

namespace
{
const char* const CHOICE = "TLEnvironmentChoice::timeOfDay";

// A clock time names its part of the day by the hour alone.
int timeOfDayOfHour(long hour)
{
    // There is no range check: a negative hour is night, and 24 or more falls through to sunset.
    if (hour < 6)
        return TLEnvironmentChoice::NIGHT;
    if (hour < 12)
        return TLEnvironmentChoice::SUNRISE;
    if (hour < 18)
        return TLEnvironmentChoice::DAY;
    return TLEnvironmentChoice::SUNSET;
}

int timeOfDayOfClock(const std::string& time)
{
    // Without a colon `find` gives npos and the whole text is the hour, so "7" reads like "7:30".
    const std::string hourText = time.substr(0, time.find(':'));
    if (hourText.empty())
        return TLEnvironmentChoice::DAY;
    long hour = 0;
    const char* end = hourText.data() + hourText.size();
    const auto read = std::from_chars(hourText.data(), end, hour);
    // The pointer test refuses trailing characters: "12h" parses 12 but stops before the end.
    if (read.ec != std::errc() || read.ptr != end)
    {
        // A battle with a garbled clock is still fought, in daylight.
        logWarning(CHOICE, "Unreadable battle time '" + time + "', taken as day.");
        return TLEnvironmentChoice::DAY;
    }
    return timeOfDayOfHour(hour);
}
}

namespace TLEnvironmentChoice
{
WeatherClass weatherClass(float cloudsDist)
{
    // The negated comparison also sends NaN to CLEAR. With the limit of 20, a distance of 20 is
    // CLOUDY and 10 is RAIN.
    if (!(cloudsDist >= 0.0f) || cloudsDist > CLOUD_DISTANCE_LIMIT)
        return CLEAR;
    return cloudsDist > CLOUD_DISTANCE_LIMIT * 0.5f ? CLOUDY : RAIN;
}

int timeOfDay(int requested, const ObjectAttributeRef& commonInfo)
{
    if (requested >= 0)
        return requested;
    if (!commonInfo)
        return DAY;
    const int given = readChildValue<IntegerAttribute>(commonInfo, "TimeOfDay", -1, false, CHOICE);
    if (given >= 0)
        return given;
    // A missing "Time" reads as "0:0" and so gives NIGHT, while missing common information gives
    // DAY above.
    return timeOfDayOfClock(readChildValue<StringAttribute>(commonInfo, "Time", "0:0", false, CHOICE));
}

std::string fileFor(int timeOfDay, WeatherClass weather)
{
    if (timeOfDay < DAY || timeOfDay > SUNSET)
        return std::string();
    if (weather == CLEAR)
    {
        static const std::array<const char*, 4> clear = {"", "res://night.env", "res://sunrise.env",
                                                         "res://sunset.env"};
        if (timeOfDay != DAY)
            return clear[static_cast<std::size_t>(timeOfDay)];
        // The cast cuts the fraction off, so 1.0 to 5.99 gives the numbers 1 to 5.
        const int n = static_cast<int>(OgreExt::Math::RangeRandom(1.0f, 5.99f));
        return "res://sunny" + std::to_string(n) + ".env";
    }
    if (timeOfDay == DAY)
        return weather == CLOUDY ? "res://cloudy.env" : "res://cloudy_foggy.env";
    return weather == CLOUDY ? "res://cloudy_night.env" : "res://rainy_night.env";
}
}
