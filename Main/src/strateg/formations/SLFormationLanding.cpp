#include "SLFormation.h"

#include "SLLevelHost.h"
#include "SLMen.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLWeatherManager.h"

#include <OgreExt/Math.h>

namespace
{
constexpr int LANDING_PILOTS = 1;

// A unit busy with something of its own (scouting, changing its ammunition
// or modification, docking) does not land with the others.
bool unitIsBusyLanding(const SLUnit& unit)
{
    const std::uint32_t busy = ProblemAmmoChange | ProblemScouting | ProblemModificationChange | ProblemDocking;
    return (unit.getProblems() & busy) != 0;
}

// The chance in percent that a unit at risk crashes.  `blindLand` is the
// owner's instrument landing; research does not offer it yet.
float landingCrashChance(const SLUnit& unit, float baseChance, bool badWeather, bool blindLand)
{
    const float experience = unit.getMen().getCommonExpInKind(LANDING_PILOTS);
    float chance = baseChance;
    if (experience <= 3.0f)
        chance += (5.0f - experience) * 0.2f;
    if (unit.getMaxHealth() > 0.0f)
        chance += (1.0f - unit.getHealth() / unit.getMaxHealth()) * 20.0f;
    if (badWeather)
        chance += blindLand ? (6.0f - experience) * 0.5f : (7.0f - experience) * 2.0f;
    return chance;
}
}

std::int32_t SLFormation::landingLosses(float skill)
{
    if (SLLevelHost::get()->isMissionMode() || mBattleId != invalid_battle_id || !theSLUnitManager)
        return 0;
    const bool badWeather = landsInBadWeather();
    const float baseChance = (1.0f - skill) * 30.0f;
    std::int32_t lost = 0;
    const std::vector<std::int32_t> unitIds = mAllUnitsId;
    for (std::int32_t id : unitIds)
    {
        // Every peer draws the same numbers in the same order, so that all
        // of them lose the same aircraft.
        if (OgreExt::Math::UnitRandom() < 0.5f)
            continue;
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id);
        if (!unit || unitIsBusyLanding(*unit))
            continue;
        const float chance = landingCrashChance(*unit, baseChance, badWeather, false);
        if (OgreExt::Math::UnitRandom() >= chance * 0.01f)
            continue;
        if (SLFormation* holder = unit->getFormation())
            holder->removeUnit(id, false);
        theSLUnitManager->destroyUnit(id, "Deadly landing on base!!!");
        ++lost;
    }
    return lost;
}

bool SLFormation::landsInBadWeather() const
{
    if (!theSLWeatherManager)
        return false;
    float x = 0.0f;
    float y = 0.0f;
    getPosition(x, y);
    float distance = 0.0f;
    const SLWeatherObject* nearest = theSLWeatherManager->findNearest(Ogre::Vector2(x, y), distance, "");
    if (!nearest || distance >= 200.0f)
        return false;
    // A weather object just born or fading away is too weak to matter.
    const float strength = nearest->getLifePercentage();
    return strength > 10.0f && strength < 95.0f;
}
