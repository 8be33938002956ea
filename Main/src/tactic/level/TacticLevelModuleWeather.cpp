// The battle's weather from the strategic map: the record the units' logic
// reads, the rain and wind the player sees and hears, and the report.

#include "TacticLevelModule.h"

#include "MessageBox.h"
#include "SLLevelHost.h"
#include "SLZone.h"
#include "TLBattleOnBase.h"
#include "TLModuleServices.h"
#include "TLWeather.h"
#include "TreeValues.h"

#include <string>

namespace
{
const char* const OCEAN_MAP = "res://ocean.tlm";
const char* const WEATHER_PLACE = "TacticLevelModule::setWeather";

std::string commonInfoText(const ObjectAttributeRef& common, const char* name)
{
    return readChildValue<StringAttribute>(common, name, std::string(), false, WEATHER_PLACE);
}
}

void TacticLevelModule::applyWeather(float cycloneDist, float cloudsDist, bool showMessage)
{
    // Not-a-number counts as not given, like a negative distance.
    const bool hasCyclone = cycloneDist >= 0.0f;
    const bool hasClouds = cloudsDist >= 0.0f;
    if (!hasCyclone && !hasClouds)
    {
        mWeatherInfluence = WeatherInfluence();
        return;
    }
    const float a = hasCyclone ? cycloneDist : 10000.0f;
    const float b = hasClouds ? cloudsDist : 10000.0f;
    // Whether this machine can show rain must not change what every peer
    // computes: the switch alone decides.
    const bool raining = b < WeatherStrength::CLOUD_DISTANCE_LIMIT;
    const int wind = WeatherStrength::wind(a);
    const int rain = WeatherStrength::rain(b);
    // The battle's weather object, which activation makes.
    if (theTLWeather != nullptr)
    {
        theTLWeather->setRain(raining, std::string());
        theTLWeather->setWindStrength(static_cast<float>(wind));
        theTLWeather->setRainIntensity(static_cast<float>(rain), false);
    }
    mWeatherInfluence.compute(a, b, raining);
    mWeatherInfluence.infoWeather = composeWeatherReport(getWeatherPlace(), rain, wind, getTacticLevelText);
    if (showMessage)
        showMessageBox(mWeatherInfluence.infoWeather, 0, "", "", "", false, "", Ogre::ColourValue::White);
}

// A battle at a campaign base is fought in the base's zone; any other is
// named by the battle's common information.
StringW TacticLevelModule::getWeatherPlace() const
{
    if (const SLZone* zone = mBattleOnBase != nullptr ? mBattleOnBase->getZone() : nullptr)
        return zone->getId() < 1 ? StringW() : getStrategicText("Zone" + std::to_string(zone->getId()));
    if (!mBattleInfo || mBattleInfo->typeCode() != ATTR_OBJECT)
        return StringW();
    const ObjectAttributeRef common(mBattleInfo);
    if (commonInfoText(common, "Map") == OCEAN_MAP)
        return getTacticLevelText("IDS_OCEAN");
    const std::string baseName = commonInfoText(common, "BaseName");
    return baseName.empty() ? StringW() : getStrategicText(baseName);
}

StringW TacticLevelModule::getStrategicText(const std::string& key) const
{
    return SLLevelHost::get()->getString(key);
}

StringW TacticLevelModule::getStrategicTextString(const std::string& key) const
{
    return SLLevelHost::get()->getTextString(key);
}

bool TacticLevelModule::getStrategicDescription(const std::string& key, StringW& out) const
{
    if (!SLLevelHost::isInstalled())
        return false;
    const SLLevelHost* campaign = SLLevelHost::get();
    out = campaign->getText(key.c_str()) + u"\n" + campaign->getTextString(key) + u"\n" + campaign->getLongText(key);
    return true;
}
