/*
 * Checks how a battle's environment file is picked from its "CommonInfo" tree and its clouds
 * distance. The first tests feed tables of values to timeOfDay and weatherClass one at a time, and
 * chosen then joins both through fileFor. The later tests call fileFor directly, compare the
 * shared random table's position before and after the call, and open the named files in the data
 * folder.
 */
#include "TLEnvironmentChoice.h"

#include "QMCC.h"
#include "TreeValues.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

namespace
{
using namespace TLEnvironmentChoice;

// Each field has a value that leaves it out of the tree, so a case can tell a missing clock (null,
// which gives NIGHT) from an empty one ("", which gives DAY).
struct Common
{
    const char* time;   // null: no "Time"
    int timeOfDay;      // negative: no "TimeOfDay"
};

ObjectAttributeRef commonInfo(const Common& given)
{
    ObjectAttributeRef common = makeObjectAttribute("CommonInfo");
    if (given.time != nullptr)
        writeChildValue<StringAttribute>(common, "Time", given.time);
    if (given.timeOfDay >= 0)
        writeChildValue<IntegerAttribute>(common, "TimeOfDay", given.timeOfDay);
    return common;
}

// The whole choice for a battle whose draw, if any, is not at stake.
std::string chosen(const Common& given, float cloudsDist)
{
    // The -1 requests no time, so the tree decides. A clear day would draw one of five names, so
    // the table that uses this helper has no such row.
    return fileFor(timeOfDay(-1, commonInfo(given)), weatherClass(cloudsDist));
}
}

// Both upper ends are inclusive: 0 to 10 is RAIN, above 10 up to 20 is CLOUDY, and what lies
// outside is CLEAR. A NaN fails every comparison, so it must end up CLEAR as well.
TEST(TLEnvironmentChoice, cloudsDistanceGivesTheWeatherClassAtItsBoundaries)
{
    const struct
    {
        float distance;
        WeatherClass expected;
    } cases[] = {
        {-1.0f, CLEAR},   {0.0f, RAIN},   {10.0f, RAIN},   {10.001f, CLOUDY},
        {15.0f, CLOUDY},  {20.0f, CLOUDY}, {20.001f, CLEAR}, {25.0f, CLEAR},
        {std::numeric_limits<float>::quiet_NaN(), CLEAR}, {std::numeric_limits<float>::infinity(), CLEAR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, weatherClass(c.distance)) << "clouds at " << c.distance;
}

// A requested time of 0 or more wins, then "TimeOfDay", then the hour of "Time". With -1
// requested, "19:30" and a number of 1 give NIGHT, though the clock alone gives SUNSET. Hours
// below 6 are NIGHT, 6 to 11 SUNRISE, 12 to 17 DAY, and 18 and 19 SUNSET. A requested 7 comes back
// unchanged, without a range check.
TEST(TLEnvironmentChoice, timeOfDayComesFromTheArgumentTheNumberOrTheClock)
{
    const struct
    {
        int requested;
        Common common;
        int expected;
    } cases[] = {
        {7, {"5:10", -1}, 7},        {0, {"5:10", 1}, DAY},     {-1, {"19:30", 1}, NIGHT},
        {-1, {"19:30", -1}, SUNSET}, {-1, {"5:10", -1}, NIGHT}, {-1, {"6:00", -1}, SUNRISE},
        {-1, {"11:59", -1}, SUNRISE}, {-1, {"12:00", -1}, DAY}, {-1, {"17:59", -1}, DAY},
        {-1, {"18:00", -1}, SUNSET}, {-1, {"", -1}, DAY},       {-1, {":30", -1}, DAY},
        {-1, {"0:00", -1}, NIGHT},   {-1, {"-3:00", -1}, NIGHT}, {-1, {nullptr, -1}, NIGHT},
        // A clock that names no hour is daylight, not midnight.
        {-1, {"noon", -1}, DAY},     {-1, {"12h:00", -1}, DAY},
        {-1, {"99999999999999999999:00", -1}, DAY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, timeOfDay(c.requested, commonInfo(c.common)))
            << "requested " << c.requested << ", Time '" << (c.common.time ? c.common.time : "(none)") << "'";
    // No tree at all gives DAY, unlike a tree without "Time", which gives NIGHT.
    EXPECT_EQ(DAY, timeOfDay(-1, ObjectAttributeRef()));
}

TEST(TLEnvironmentChoice, wronglyTypedTimeFieldsFallBackToTheirDefaults)
{
    ObjectAttributeRef common = makeObjectAttribute("CommonInfo");
    // The types are swapped against those commonInfo writes. An hour of 19 would give SUNSET, so
    // NIGHT shows that the integer is not taken for a clock.
    writeChildValue<StringAttribute>(common, "TimeOfDay", "1");
    writeChildValue<IntegerAttribute>(common, "Time", 19);
    // Neither field is readable: the default clock "0:0" is night.
    EXPECT_EQ(NIGHT, timeOfDay(-1, common));
}

TEST(TLEnvironmentChoice, fileByTimeOfDayAndWeather)
{
    const struct
    {
        Common common;
        float cloudsDist;
        const char* expected;
    } cases[] = {
        {{"19:30", -1}, 15.0f, "res://cloudy_night.env"}, {{"19:30", -1}, 25.0f, "res://sunset.env"},
        {{"19:30", -1}, 5.0f, "res://rainy_night.env"},   {{"7:30", -1}, -1.0f, "res://sunrise.env"},
        {{"7:30", -1}, 20.0f, "res://cloudy_night.env"},  {{"7:30", -1}, 10.0f, "res://rainy_night.env"},
        {{"3:00", -1}, -1.0f, "res://night.env"},         {{"3:00", -1}, 12.0f, "res://cloudy_night.env"},
        {{"3:00", -1}, 2.0f, "res://rainy_night.env"},    {{"14:00", -1}, 12.0f, "res://cloudy.env"},
        {{"14:00", -1}, 2.0f, "res://cloudy_foggy.env"},  {{"14:00", 3}, 30.0f, "res://sunset.env"},
    };
    // The clock is streamed as it stands, so a row added here needs a "Time" that is not null.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, chosen(c.common, c.cloudsDist)) << c.common.time << ", clouds " << c.cloudsDist;
}

// timeOfDay passes a requested 7 straight through, so fileFor has to cope with numbers it has no
// file for.
TEST(TLEnvironmentChoice, unknownTimesOfDayNameNoFile)
{
    for (const int time : {4, 7, -1, std::numeric_limits<int>::max()})
        for (const WeatherClass weather : {CLEAR, CLOUDY, RAIN})
            EXPECT_EQ("", fileFor(time, weather)) << time << ", class " << weather;
}

TEST(TLEnvironmentChoice, aClearDayDrawsOneSunnySkyFromTheSynchronisedTable)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        // The same draw is made here first and the position put back, so fileFor repeats it and
        // its name can be foretold. The cast cuts 1.0 to 5.99 down to 1 to 5, so 5.99 gives
        // sunny5.
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        const int n = static_cast<int>(OgreExt::Math::RangeRandom(1.0f, 5.99f));
        OgreExt::Math::SetRandomPos(before);
        const std::string name = fileFor(DAY, CLEAR);
        EXPECT_EQ("res://sunny" + std::to_string(n) + ".env", name);
        // Exactly one step is taken; a draw more or less would shift all later draws from the
        // table. The cast makes 65535 + 1 wrap to 0.
        EXPECT_EQ(static_cast<std::uint16_t>(before + 1), OgreExt::Math::GetRandomPos());
        seen.insert(name);
    }
    EXPECT_EQ((std::set<std::string>{"res://sunny1.env", "res://sunny2.env", "res://sunny3.env",
                                     "res://sunny4.env", "res://sunny5.env"}),
              seen);
}

TEST(TLEnvironmentChoice, onlyAClearDayDraws)
{
    for (const int time : {0, 1, 2, 3, 9})
        for (const WeatherClass weather : {CLEAR, CLOUDY, RAIN})
        {
            // The one pair that draws is covered by the test above.
            if (time == DAY && weather == CLEAR)
                continue;
            const std::uint16_t before = OgreExt::Math::GetRandomPos();
            fileFor(time, weather);
            EXPECT_EQ(before, OgreExt::Math::GetRandomPos()) << time << ", class " << weather;
        }
}

TEST(TLEnvironmentChoice, everyFileTheChoiceNamesIsShippedWithItsSections)
{
    std::set<std::string> names = {"res://default.env", "res://sunny1.env", "res://sunny2.env",
                                   "res://sunny3.env", "res://sunny4.env", "res://sunny5.env"};
    // These eight pairs fold into four names, as NIGHT, SUNRISE and SUNSET share theirs.
    for (const int time : {DAY, NIGHT, SUNRISE, SUNSET})
        for (const WeatherClass weather : {CLOUDY, RAIN})
            names.insert(fileFor(time, weather));
    // DAY is left out because its clear sky is drawn; its five names are listed above by hand.
    for (const int time : {NIGHT, SUNRISE, SUNSET})
        names.insert(fileFor(time, CLEAR));
    // Six listed names, four for clouds and rain and three for clear skies make 13.
    EXPECT_EQ(13u, names.size());
    for (const std::string& name : names)
    {
        const std::string path = std::string(QM_DATA_DIR) + "/arch0000/environment/" + name.substr(6);
        const AttributeRef tree = loadTree(path);
        ASSERT_TRUE(tree && tree->typeCode() == ATTR_OBJECT) << path;
        for (const char* section : {"Light", "Sky", "Fog"})
            EXPECT_TRUE(getChildObject(ObjectAttributeRef(tree), section, false)) << path << ": " << section;
    }
}
