/*
 * Advances a root formation by one strategic minute: orders first, then movement, fuel, repair,
 * enemies, air strikes and scouting. Child formations do not step by themselves; their orders run
 * when the root's step ends. Periodic work hangs on a counter made of the shared minute and the
 * formation's id. Formations in battle, or under a paused calendar, skip the whole step.
 */
#include "SLFormation.h"

#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLFormationFish.h"
#include "SLFormationManager.h"
#include "SLFuelManager.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLRandom.h"
#include "SLScoutManager.h"
#include "SLStrikeOrder.h"
#include "ValueText.h"

#include <exception>
#include <optional>

namespace
{
bool isCalendarPaused()
{
    // Without a calendar object the game counts as running.
    return theSLDateTime != nullptr && theSLDateTime->getScale() == 0;
}

// Each formation does its periodic work in minutes of its own.
std::uint32_t formationStepCounter(std::int32_t formationId)
{
    const std::uint32_t minute = theSLMainAI != nullptr ? theSLMainAI->getUpdateCount() : 0;
    // Ids shift the phase: at minute 13 formation 7 has counter 20 and does its ten-minute work,
    // while formation 3 has 16 and waits until minute 17.
    return minute + static_cast<std::uint32_t>(formationId);
}

bool isOwnerAtWar(std::uint8_t playerId)
{
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(playerId) : nullptr;
    return owner != nullptr && owner->isWar();
}

// Whatever ends the step early, the children's orders still run.
class ChildrenStep
{
public:
    ChildrenStep(SLFormation& formation, std::uint32_t counter) : mFormation(formation), mCounter(counter) {}
    ~ChildrenStep()
    {
        // An exception leaving a destructor would end the program, so both handlers log and
        // swallow it.
        try
        {
            mFormation.updateChildren(mCounter);
        }
        catch (const std::exception& error)
        {
            logError("SLFormation::update", std::string("children step of formation ")
                                                + formatInt(mFormation.getId()) + " failed: " + error.what());
        }
        catch (...)
        {
            logError("SLFormation::update",
                     "children step of formation " + formatInt(mFormation.getId()) + " failed");
        }
    }
    ChildrenStep(const ChildrenStep&) = delete;
    ChildrenStep& operator=(const ChildrenStep&) = delete;

private:
    SLFormation& mFormation;
    std::uint32_t mCounter;
};
}

void SLFormation::update()
{
    if (mParentFormation != -1)
    {
        // A stale list of roots must not end the game.
        if (!mWarnedOfChildStep)
            logError("SLFormation::update", "formation " + formatInt(mId) + " is a child of formation "
                                                + formatInt(mParentFormation) + " and does not step by itself");
        mWarnedOfChildStep = true;
        return;
    }
    // These exits come before the children's step is set up, so the children's orders do not run
    // either.
    if (mBattleId != invalid_battle_id || mTask == FT_BATTLE || isCalendarPaused())
        return;
    const std::uint32_t counter = formationStepCounter(mId);
    // Nothing the step does may delete a formation while it runs.
    std::optional<SLFormationManager::StepGuard> guard;
    // Declared ahead of childrenStep and therefore destroyed after it, so the guard still holds
    // while the children's orders run.
    if (theSLFormationManager != nullptr)
        guard.emplace(*theSLFormationManager);
    const ChildrenStep childrenStep(*this, counter);
    if (counter % 10 == 0)
        executeActions(counter);
    updateBasing();
    updateUnitChanges(counter);
    // An order may have joined it to another formation.
    if (mParentFormation != -1)
        return;
    stepAfterOrders(counter);
}

void SLFormation::stepAfterOrders(std::uint32_t counter)
{
    // A march that can go no further turns idle before the fuel manager runs, which may then start
    // fuelling in this same step.
    if (mTask == FT_MARCH && !move())
    {
        mTask = FT_NONE;
        mRole = 0;
    }
    mFuelManager->update(counter);
    if (counter % 30 == 0)
        repair(30.0f, mBaseId != -1);
    reactToEnemies(counter);
    // A fresh draw every minute keeps the stream's course the same whatever
    // the period turns out to be.
    const std::uint32_t radioPeriod = static_cast<std::uint32_t>(slRandom() % 1000 + 1440);
    // The draw gives a period from 1440 (remainder 0) to 2439 (remainder 999), and the check runs
    // only if it divides the counter. At counter 3000 only a draw of 1500 does.
    if (counter % radioPeriod == 0)
        checkRadioInterception();
    launchAirStrike(counter);
    returnToRemoteParent();
    if (mBaseId == -1)
    {
        stepAtSea(counter);
        // At sea, a carrier group with no scouts out gets this extra scout manager update.
        if (mKind == FK_CARRIER_GROUP && mScoutManager->getScouts().empty())
            mScoutManager->update(counter);
    }
    else
        updateOnBase(counter);
    updateScouting(counter);
    if (SLLevelHost::get()->isAllSeeing() && mBaseId == -1)
        showToAllSeeing();
}

void SLFormation::launchAirStrike(std::uint32_t counter)
{
    if (!mIsAirAttackEnable || counter % 10 != 0 || mKind != FK_CARRIER_GROUP || mTask != FT_MARCH
        || !isOwnerAtWar(mPlayerId))
        return;
    // Battles on the map are not fought yet, so only a base is struck.
    const SLFormationAction* attack = findAction("AttackBase");
    // Casting a null action gives null, so a missing order and an order of another type both end
    // with no base and no strike.
    const auto* order = dynamic_cast<const SLStrikeOrder*>(attack);
    const SLBase* base = order != nullptr && theSLBaseManager != nullptr
                             ? theSLBaseManager->getBase(order->getTargetBaseId())
                             : nullptr;
    // A base was found only by way of the order, so attack cannot be null here.
    if (base != nullptr)
        sendAirGroupsToTarget(base->getPosition(), *attack);
}

void SLFormation::showToAllSeeing()
{
    if (mFishId == -1 || getFish() == nullptr)
        return;
    // show() may return null, so its result is tested before the look is refreshed.
    if (SLFormationFish* fish = show())
        fish->updateLook();
}
