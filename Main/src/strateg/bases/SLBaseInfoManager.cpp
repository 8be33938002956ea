/*
 * Keeps the bases' flags and decides which are shown and how vague their numbers are. show() and
 * hide() record the groups asked for and pass the call on to the flags whose bases belong to them;
 * for icons the record is all that changes. getEstimationError() weighs distance, commander and
 * the time since the last battle, and a flag being refilled turns the result into a range through
 * the low and high shares. The constants behind it are read once, by the constructor.
 */
#include "SLBaseInfoManager.h"

#include "ConfigValues.h"
#include "FoundBaseAction.h"
#include "SLBase.h"
#include "SLBaseFlag.h"
#include "SLBaseFlagOverlay.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLOptionSource.h"
#include "SLPerson.h"
#include "SLPlayer.h"
#include "SLZoneBases.h"

#include <algorithm>

SLBaseInfoManager* theSLBaseInfoManager = nullptr;

namespace
{
const std::int32_t DEFAULT_DISTANCE_CONST = 4800;
const std::int32_t DEFAULT_TIME_CONST = 9800;
const double DEFAULT_LEFT_SHARE = 0.6;
const double DEFAULT_RIGHT_SHARE = 1.8;
// Each of the three terms of the error reaches a third of the spread.
const float ERROR_THIRD = 0.33333334f;

AttributeRef estimationValue(const char* key)
{
    return SLLevelHost::get()->getConfigValue(std::string(SLBaseInfoManager::CONFIG_NODE) + "." + key);
}
}

SLBaseInfoManager::SLBaseInfoManager() : mFactory(&SLBaseFlagOverlay::create)
{
    readConstants();
    theSLBaseInfoManager = this;
    // The hook holds `this`, so the destructor must put the previous one back before the manager
    // goes.
    mPreviousNewBaseDisplay =
        FoundBaseAction::setNewBaseDisplay([this](SLBase& base) { showNewBase(base.getId()); });
}

SLBaseInfoManager::~SLBaseInfoManager()
{
    FoundBaseAction::setNewBaseDisplay(mPreviousNewBaseDisplay);
    clear();
    // A manager made later may have taken the pointer over; then it stays.
    if (theSLBaseInfoManager == this)
        theSLBaseInfoManager = nullptr;
}

void SLBaseInfoManager::readConstants()
{
    mErrorDConst = getIntValue(estimationValue("EnemyInfoEstimationErrorDConst"), DEFAULT_DISTANCE_CONST);
    mErrorTConst = getIntValue(estimationValue("EnemyInfoEstimationErrorTConst"), DEFAULT_TIME_CONST);
    const auto left =
        static_cast<float>(getFloatValue(estimationValue("EnemyInfoEstimationErrorLeftKMax"), DEFAULT_LEFT_SHARE));
    const auto right =
        static_cast<float>(getFloatValue(estimationValue("EnemyInfoEstimationErrorRightKMax"), DEFAULT_RIGHT_SHARE));
    // The defaults 0.6 and 1.8 give a spread of 2.4, a low of -0.25 and a high of 0.75. An error
    // as large as the spread then runs from 1 - 0.6 = 0.4 to 1 + 1.8 = 2.8 times the number.
    mErrorSpread = left + right;
    // Shares of nothing would divide by zero: no spread, no range.
    mErrorLow = mErrorSpread != 0.0f ? -left / mErrorSpread : 0.0f;
    mErrorHigh = mErrorSpread != 0.0f ? right / mErrorSpread : 0.0f;
}

SLBaseFlag& SLBaseInfoManager::addFlag(const SLBase& base)
{
    std::unique_ptr<SLBaseFlagElement> element = mFactory ? mFactory(FLAG_PREFIX + std::to_string(base.getId()))
                                                          : std::unique_ptr<SLBaseFlagElement>();
    // The old flag's element goes first: the new one takes its name.
    mFlags.erase(base.getId());
    auto& flag = mFlags[base.getId()];
    flag = std::make_unique<SLBaseFlag>(base, *this, std::move(element));
    return *flag;
}

SLBaseFlag* SLBaseInfoManager::getFlag(std::int32_t baseId) const
{
    const auto found = mFlags.find(baseId);
    return found != mFlags.end() ? found->second.get() : nullptr;
}

void SLBaseInfoManager::removeFlag(std::int32_t baseId)
{
    mFlags.erase(baseId);
}

void SLBaseInfoManager::refreshFlag(std::int32_t baseId)
{
    // A hidden flag is refilled too; a base without a flag is passed over.
    if (SLBaseFlag* flag = getFlag(baseId))
        flag->refill();
}

void SLBaseInfoManager::updatePositions()
{
    if (mFlagGroups == 0)
        return;
    for (const auto& entry : mFlags)
        if (entry.second->isShown())
            entry.second->place();
}

bool SLBaseInfoManager::isInGroup(const SLBase& base, std::int32_t group) const
{
    // Without a main AI no base counts as the user's, so all fall among the others.
    const bool users = theSLMainAI != nullptr && base.getPlayerId() == theSLMainAI->getMyPlayerId();
    if (group == USER_BASES)
        return users;
    if (group == OTHER_BASES)
        return !users;
    return true;
}

void SLBaseInfoManager::show(std::int32_t what, std::int32_t group)
{
    if (what == ICONS)
    {
        // ALL_BASES is not recorded for icons: asking for it leaves mIconGroups as it was.
        if (group != ALL_BASES)
            mIconGroups |= group;
        return;
    }
    mFlagGroups |= group;
    for (const auto& entry : mFlags)
        if (isInGroup(entry.second->getBase(), group))
            entry.second->show();
}

void SLBaseInfoManager::hide(std::int32_t what, std::int32_t group)
{
    std::int32_t& groups = what == ICONS ? mIconGroups : mFlagGroups;
    if (groups == 0)
        return;
    // Just the given group's bit goes: 6 without USER_BASES (2) leaves OTHER_BASES (4).
    groups &= ~group;
    if (what == ICONS)
        return;
    for (const auto& entry : mFlags)
        if (isInGroup(entry.second->getBase(), group))
            entry.second->hide();
}

void SLBaseInfoManager::showNewBase(std::int32_t baseId)
{
    SLBaseFlag* flag = getFlag(baseId);
    if (flag != nullptr && SLOptionSource::isOptionOn("BaseFlagsOpt"))
        flag->show();
}

void SLBaseInfoManager::clear()
{
    mFlags.clear();
}

// With the default constants a third of the spread is 0.8. A base 2400 from the user's nearest
// adds 2400 × 0.8 / 4800 = 0.4, a commander rated 50 adds 0.5 × 0.8 = 0.4, so `most` is 1.6. A
// battle 4900 minutes ago gives 2.4 × 4900 / 9800 = 1.2, the smaller, which is returned.
float SLBaseInfoManager::getEstimationError(const SLBase& base) const
{
    if (theSLMainAI == nullptr || base.getPlayerId() == theSLMainAI->getMyPlayerId())
        return 0.0f;
    // A clever general commander of the user's side narrows the error.
    const SLPlayer* user = theSLMainAI->getMyPlayer();
    const SLPerson* commander = user != nullptr ? user->getGeneralCommander() : nullptr;
    // No commander counts as a rating of 0 and adds the full third; a rating of 100 adds nothing.
    const float intellect = commander != nullptr ? static_cast<float>(commander->getRating("Intellect")) * 0.01f : 0.0f;
    const float commanderTerm = (1.0f - intellect) * mErrorSpread * ERROR_THIRD;
    const float most = mErrorSpread * ERROR_THIRD + distanceTerm(base) + commanderTerm;
    return std::min(battleTerm(base), most);
}

float SLBaseInfoManager::distanceTerm(const SLBase& base) const
{
    // The main AI must exist here and in battleTerm(); getEstimationError() has checked it.
    const SLPlayer* user = theSLMainAI->getMyPlayer();
    SLZoneBases* bases = SLZoneBases::get();
    const Ogre::Vector2& point = base.getPosition();
    const std::int32_t nearestId = user != nullptr ? user->getNearestBase(point.x, point.y) : -1;
    Ogre::Vector2 nearest;
    if (nearestId == -1 || bases == nullptr || !bases->getPosition(nearestId, nearest) || mErrorDConst == 0)
        return 0.0f;
    // Not capped: beyond mErrorDConst this exceeds a third of the spread, but the battle term
    // still holds the final error within the spread.
    return point.distance(nearest) * mErrorSpread * ERROR_THIRD / static_cast<float>(mErrorDConst);
}

float SLBaseInfoManager::battleTerm(const SLBase& base) const
{
    // A time of 0 stands for no battle, which leaves the full spread.
    if (base.getLastBattleTime() == 0)
        return mErrorSpread;
    // The subtraction is unsigned: a battle time ahead of the update count wraps to a huge number
    // and gives the full spread below.
    const std::uint32_t minutes = theSLMainAI->getUpdateCount() - static_cast<std::uint32_t>(base.getLastBattleTime());
    // Tested for zero and below first, as a negative constant would turn huge in the cast and zero
    // would divide below.
    if (mErrorTConst <= 0 || minutes > static_cast<std::uint32_t>(mErrorTConst))
        return mErrorSpread;
    // Grows evenly from 0 at the battle, when the flag writes exact numbers, to the full spread
    // after mErrorTConst minutes.
    return mErrorSpread * static_cast<float>(minutes) / static_cast<float>(mErrorTConst);
}
