/*
 * Reads a commander's limits from the configuration once, at construction, so later configuration
 * changes do not reach it. It also drops returned formations from both tracking lists and looks up
 * the owner afresh at each call, which may give null.
 */
#include "SLCommander.h"

#include "ConfigValues.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "SLBase.h"
#include "SLMainAI.h"
#include "SLStrategMap.h"
#include "TrackingTarget.h"

namespace
{
std::int32_t strategistInt(const char* key, std::int32_t defaultValue)
{
    return getIntValue(SLLevelHost::get()->getConfigValue(std::string("StrategLevel.Strategist.") + key),
                       defaultValue);
}

float strategistFloat(const char* key, float defaultValue)
{
    return static_cast<float>(
        getFloatValue(SLLevelHost::get()->getConfigValue(std::string("StrategLevel.Strategist.") + key),
                      defaultValue));
}
}

// The level host must exist by now. The patrol range follows the map's scale: the default 1000 at
// a scale of 2 gives 2000, and without a map it stays 1000.
SLCommander::SLCommander(SLBase* base)
    : mBase(base),
      mMaxPatrolRange(strategistFloat("MaxPatrolRange", 1000.0f)
                      * (theSLStrategMap != nullptr ? theSLStrategMap->getScale() : 1.0f)),
      mMaxPatrols(strategistInt("MaxPatrolsCountForBase", 2)),
      mMaxHunters(strategistInt("MaxHuntersCountForBase", 2)),
      mPatrolPeriod(strategistInt("PatrolDTime", 800)),
      mPatrolPeriodRand(strategistInt("PatrolDTimeRand", 800)),
      mHuntingPeriod(strategistInt("HuntingDTime", 2000)),
      mHuntingPeriodRand(strategistInt("HuntingDTimeRand", 2000))
{
}

void SLCommander::forgetFormation(TrackingTarget* formation)
{
    if (formation == nullptr)
        return;
    formation->detach(&mPatrols);
    formation->detach(&mHunters);
}

SLPlayer* SLCommander::getOwner() const
{
    return theSLMainAI != nullptr ? theSLMainAI->getPlayer(mBase->getPlayerId()) : nullptr;
}
