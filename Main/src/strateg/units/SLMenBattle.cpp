#include "SLMen.h"

#include "Log.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "StringUtils.h"
#include "TreeValues.h"

#include <OgreExt/Math.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int LANDING_SOLDIERS = 2;
// Every pool removes at most this many random cells per call, so a pool
// whose men sit in few cells cannot hold the caller for long.
constexpr int RANDOM_TRIES = 2000;
// One draw never takes more than this many men from a cell.
constexpr std::int32_t RANDOM_CELL_LOSS = 5;
constexpr float STRENGTH_LIMIT = 2.0e9f;

// The landing skill of a level of a kind; a missing entry lands nobody.
float landingSkill(int kind, int level)
{
    const ObjectAttributeRef skills =
        getChildObject(SLLevelHost::get()->getGameParams(), "PeopleLandingSkills", false);
    const std::string entry = SLMen::getKindName(kind) + "_" + intToString(level);
    const float skill = getFloatAttribute(getChildObject(skills, entry, false), "Skill", 0.0f);
    if (std::isfinite(skill) && skill >= 0.0f)
        return skill;
    logError("SLMen::landingFight", "landing skill " + entry + " is no amount; that level lands nobody");
    return 0.0f;
}

// Whole men of strength; a skill from the data cannot push it past what the
// counters hold.
std::int32_t wholeStrength(float strength)
{
    return static_cast<std::int32_t>(std::min(strength, STRENGTH_LIMIT));
}
}

std::int32_t SLMen::getLandingStrength(int kind) const
{
    float strength = 0.0f;
    for (int level = 0; level < LEVELS; ++level)
        strength = std::trunc(std::min(float(mPeople.at(kind)[level]) * landingSkill(kind, level) + strength,
                                       STRENGTH_LIMIT));
    return wholeStrength(strength);
}

void SLMen::landingFight(int kind, SLMen& defenders, std::int32_t cap)
{
    std::int32_t attack = getLandingStrength(kind);
    if (attack == 0)
        return;
    std::int32_t defence = defenders.getLandingStrength(LANDING_SOLDIERS);
    if (defence == 0)
        return;
    std::int32_t fought = std::min(attack, defence);
    if (cap > 0 && cap < fought)
        fought = cap;
    for (int level = 0; level < LEVELS; ++level)
    {
        if (attack != 0)
            loseLanded(kind, level, landingSkill(kind, level), attack, fought);
        if (defence != 0)
            defenders.loseLanded(LANDING_SOLDIERS, level, landingSkill(LANDING_SOLDIERS, level), defence, fought);
    }
}

void SLMen::loseLanded(int kind, int level, float skill, std::int32_t& strength, std::int32_t fought)
{
    // Men whose level has no landing skill neither fight nor fall.
    if (skill <= 0.0f)
        return;
    const float spent = std::min(float(fought), skill * float(mPeople[kind][level]));
    strength = wholeStrength(float(strength) - spent);
    const std::int32_t lost = std::min(mPeople[kind][level], static_cast<std::int32_t>(spent / skill));
    mPeople[kind][level] -= lost;
    mTotalInKind[kind] -= lost;
    mTotal -= lost;
}

void SLMen::removeRandomMen(std::int32_t count)
{
    for (int tries = 0; tries < RANDOM_TRIES; ++tries)
    {
        if (count <= 0)
            return;
        if (count >= mTotal)
        {
            scale(2.0f);
            return;
        }
        // Kind before level: the order of the draws is part of the lock-step.
        const int kind = static_cast<int>(OgreExt::Math::RangeRandom(0.0f, 3.99f));
        const int level = static_cast<int>(OgreExt::Math::RangeRandom(0.0f, 4.99f));
        count -= removeMen(kind, level, RANDOM_CELL_LOSS, true);
    }
}

float SLMen::getAverageExperience() const
{
    float sum = 0.0f;
    int counted = 0;
    for (int kind = 0; kind < KINDS; ++kind)
    {
        const float experience = getExperience(kind);
        sum += experience;
        if (std::fabs(experience) > 0.001f)
            ++counted;
    }
    return counted > 0 ? sum / float(counted) : sum;
}
