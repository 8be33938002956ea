/*
 * Advances a base by one game minute: trade and orders first, then building, cargo and docks, the
 * enemy search, strikes, scouts, patrols and the daily tasks. Most tasks run on the minutes that
 * are multiples of their period, some fixed and some drawn at random. The random periods are drawn
 * outside the conditions they serve, and a new draw placed inside a condition would break the
 * order of the shared stream.
 */
#include "SLBase.h"

#include "CargoDocks.h"
#include "CargoHold.h"
#include "CargoManager.h"
#include "SLBaseBuilder.h"
#include "SLBaseManager.h"
#include "SLCommander.h"
#include "SLEconomist.h"
#include "SLEnemyFinder.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLRandom.h"
#include "SLReinforcementPlanner.h"

namespace
{
// Periods are in game minutes: 2880 is two days, 5040 three and a half, and 10080 a week.
const std::uint32_t TRADE_PERIOD = 2880;
const std::uint32_t MEN_ORDER_PERIOD = 3000;
const std::uint32_t AMMO_ORDER_PERIOD = 5040;
const std::uint32_t AUTO_BUILD_PERIOD = 4000;
const std::uint32_t RECRUIT_PERIOD = 10080;
const std::uint32_t ENEMY_SEARCH_PERIOD = 50;
const std::uint32_t REINFORCE_SPAN = 1000;
const std::uint32_t MASS_DESTRUCTION_PERIOD = 5000;
const std::uint32_t DAY = 1440;
// The general commander's cheer comes on the day's minute 1340.
const std::uint32_t GENERAL_CHEER_BEFORE_MIDNIGHT = 100;
const int ENGINEERS = 3;

// What the whole step reads once, before any of its tasks.
struct BaseStepView
{
    // The defaults stand when there is no main AI: minute 0 and no user.
    std::uint32_t minute = 0;
    std::uint8_t user = SLBase::NO_PLAYER;
    std::int32_t mainBaseId = -1;
    SLBase* mainBase = nullptr;
    bool tradeAllowed = true;
};

BaseStepView viewBaseStep(const SLBase& base, const SLEconomist& economist)
{
    BaseStepView view;
    if (theSLMainAI != nullptr)
    {
        view.minute = theSLMainAI->getUpdateCount();
        view.user = theSLMainAI->getMyPlayerId();
    }
    view.mainBaseId = economist.getPlayer().getMainBaseId();
    view.mainBase = theSLBaseManager != nullptr ? theSLBaseManager->getBase(view.mainBaseId) : nullptr;
    // In a mission the user's bases trade only as the mission says.
    view.tradeAllowed = !(SLLevelHost::get()->isMissionMode() && base.getPlayerId() == view.user);
    return view;
}

bool ammunitionDue(const SLBase& base, const BaseStepView& view)
{
    if (!view.tradeAllowed || view.mainBase == nullptr || view.mainBase == &base
        || view.minute % AMMO_ORDER_PERIOD != 0 || !base.isMoneyAboveLevel())
        return false;
    // Either option is enough to start. orderAmmoName checks again, for each ammunition name, that
    // the matching one is set.
    if (!base.hasOptions(SLBase::AUTO_AMMO_ORDERING_OPT) && !base.hasOptions(SLBase::AUTO_SUPER_AMMO_ORDERING_OPT))
        return false;
    // A store without limit has a negative capacity limit, which this comparison would refuse, so
    // a metropoly is let through before it.
    return base.isMetropoly() || base.getCargoStore(CargoHold::DRY)->getCapacityLimit() > 1.0f;
}

// A period of `base` plus up to four hundreds, drawn anew every minute.
std::uint32_t drawBasePeriod(std::uint32_t base)
{
    // A base of 3000 gives 3000, 3100, 3200, 3300 or 3400.
    return base + 100u * static_cast<std::uint32_t>(slRandom() % 5);
}
}

void SLBase::update(SLEconomist& economist)
{
    const BaseStepView view = viewBaseStep(*this, economist);
    if (view.tradeAllowed && !mIsMetropoly && view.minute % TRADE_PERIOD == 0)
        tradeResources(view.minute, view.mainBaseId, economist);
    if (hasOptions(AUTO_MEN_ORDERING_OPT) && view.minute % MEN_ORDER_PERIOD == 0)
        orderMen();
    if (ammunitionDue(*this, view))
        orderAmmunition(*view.mainBase, economist);
    // Nothing new is built during a battle or while money is not above its level.
    if (mBattleId == -1 && isMoneyAboveLevel())
    {
        // The flag is cleared further down in this same step, so this pair of buildings is
        // considered on the first update alone.
        if (mPlayerId == view.user && mIsFirstUpdate)
            for (const char* kind : {"Store", "Tank"})
                if (!mBuilder->getBuildingKind(kind))
                    mBuilder->addBuilding(kind, "building");
        if (view.minute % AUTO_BUILD_PERIOD == 0)
            autoBuild();
    }
    mCargoManager->update();
    if (mDocks != nullptr)
        mDocks->update();
    mBuilder->processWork(mMen->getTotalInKind(ENGINEERS), mMen->getCommonExpInKind(ENGINEERS));
    mIsFirstUpdate = false;
    if (mIsMetropoly && view.minute % RECRUIT_PERIOD == 0)
        recruit();
    // Distant enemies are forgotten before the search, so the update starts from a list already
    // trimmed to the base's position.
    if (view.minute % ENEMY_SEARCH_PERIOD == 0)
    {
        mEnemyFinder->forgetDistant(mPosition);
        mEnemyFinder->update(mZoneId, mPosition);
    }
    runRandomPeriods(view.minute);
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mPlayerId) : nullptr;
    if (owner != nullptr && owner->isWar())
    {
        mCommander->baseAirStrike(view.minute);
        if (view.minute % MASS_DESTRUCTION_PERIOD == 0)
            mCommander->massDestructionStrike();
    }
    updateScouts(view.minute);
    if (mPlayerId != view.user)
    {
        mCommander->sendPatrol(view.minute);
        mCommander->sendHunter(view.minute);
        mCommander->assignCommanders(view.minute);
    }
    // Drawn every minute, whoever owns the base, so the stream stays the
    // same whether or not the reinforcement runs.
    const std::uint32_t reinforcePeriod = static_cast<std::uint32_t>(slRandom()) % REINFORCE_SPAN + REINFORCE_SPAN;
    // The period lies between 1000 and 1999. At minute 1500 the task runs only if 1500 itself was
    // drawn, since no other value in that range divides it.
    if (view.minute % reinforcePeriod == 0)
    {
        mCommander->reinforce();
        mPlanner->plan();
        mPlanner->update();
    }
    if ((view.minute + GENERAL_CHEER_BEFORE_MIDNIGHT) % DAY == 0)
        cheerByGeneralCommander();
    // The day's labour is turned into experience and then zeroed, so each day's work counts once.
    // The cast drops any fraction.
    if (view.minute % DAY == 0)
    {
        mMen->gainBuildingExperience(static_cast<std::int32_t>(mBuilder->getDayLabour()), 1.0f);
        mBuilder->setDayLabour(0.0f);
    }
}

// Each period is drawn every minute, whether or not its task runs, so the
// three draws stay in this order on every peer.
void SLBase::runRandomPeriods(std::uint32_t minute)
{
    const std::uint32_t lossPeriod = drawBasePeriod(3000);
    // The drawn period is also the span the task accounts for: at minute 6400 a draw of 3200
    // applies the loss of 3200 minutes.
    if (minute % lossPeriod == 0)
        applyStorageLoss(static_cast<float>(lossPeriod));
    const std::uint32_t moodPeriod = drawBasePeriod(7000);
    if (minute % moodPeriod == 0)
        updateMood(static_cast<float>(moodPeriod));
    const std::uint32_t healthPeriod = drawBasePeriod(7200);
    if (minute % healthPeriod == 0)
        updateHealth(static_cast<float>(healthPeriod));
}
