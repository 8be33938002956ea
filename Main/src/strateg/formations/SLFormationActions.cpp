/*
 * Carries out the orders of formations and chooses how they answer enemies they have found.
 * updateChildren walks down the formation tree and runs the front order and the parallel orders of
 * each child; a finished order leaves its container before its script runs. reactToEnemies works
 * at its own interval and feeds flee or attack orders into the formation through addAction. The
 * functions that build those two orders sit in one table shared by all formations, which
 * setEnemyReactions can replace.
 */
#include "SLFormation.h"

#include "AttackFormationAction.h"
#include "FleeFromEnemyAction.h"
#include "SLDamageWeights.h"
#include "SLEnemyFinder.h"
#include "SLFormationAction.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLScoutManager.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include <algorithm>
#include <utility>

namespace
{
// The default answers, each making the order with the reacting formation as its actor. A
// replacement may leave either one empty, because reactTo tests it before the call.
SLFormation::EnemyReactions makeEnemyReactions()
{
    SLFormation::EnemyReactions reactions;
    reactions.flee = [](SLFormation& formation) -> std::unique_ptr<SLFormationAction> {
        return std::make_unique<FleeFromEnemyAction>(&formation);
    };
    reactions.attack = [](SLFormation& formation, SLFormation& enemy) -> std::unique_ptr<SLFormationAction> {
        return std::make_unique<AttackFormationAction>(&formation, &enemy);
    };
    return reactions;
}

SLFormation::EnemyReactions& enemyReactions()
{
    static SLFormation::EnemyReactions reactions = makeEnemyReactions();
    return reactions;
}

// Takes the action out of the container that owns it; null when it is no
// longer there (the action itself may have rearranged the queue).
template <class Container>
std::unique_ptr<SLFormationAction> detachAction(Container& actions, const SLFormationAction* action)
{
    // Only addresses are compared and the searched order is never dereferenced, so looking for one
    // that has already left the container just yields null.
    const auto found =
        std::find_if(actions.begin(), actions.end(), [action](const auto& held) { return held.get() == action; });
    if (found == actions.end())
        return nullptr;
    // Ownership moves out first, so that erase destroys an empty slot and the order lives on with
    // the caller.
    std::unique_ptr<SLFormationAction> detached = std::move(*found);
    actions.erase(found);
    return detached;
}
}

SLFormation::EnemyReactions SLFormation::setEnemyReactions(EnemyReactions reactions)
{
    // After the swap the parameter holds the former reactions, so a caller can keep the result and
    // pass it back later to restore them.
    std::swap(enemyReactions(), reactions);
    return reactions;
}

void SLFormation::runOnActionScript(const std::string& actionName)
{
    const auto found = mFuncOnAction.find(actionName);
    if (found == mFuncOnAction.end() || found->second.empty())
        return;
    // The script may change the map of scripts; run a copy of the text.
    const std::string code = found->second;
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    ScriptContext* context = scripts != nullptr ? scripts->getCurrentContext().get() : nullptr;
    if (context != nullptr)
        context->doString(code);
}

void SLFormation::executeActions(std::uint32_t minute)
{
    if (!mActions.empty())
    {
        SLFormationAction* front = mActions.front().get();
        const int result = front->execute(minute);
        // KEEP_GOING leaves the queue as it is, FINISHED moves on to the next order, and FAILED
        // goes to clearActions instead of trying the next one.
        if (result == SLFormationAction::FINISHED)
        {
            // Off the queue before the script runs: a script that stops the
            // formation or rearranges its orders must not delete it too.
            std::unique_ptr<SLFormationAction> finished = detachAction(mActions, front);
            // If the order took itself off the queue while executing, neither its script nor the
            // activation of a successor happens here.
            if (finished)
            {
                runOnActionScript(finished->getName());
                finished.reset();
                // Tested only now because the script may have emptied or refilled the queue;
                // whichever order is in front at this point gets activated.
                if (!mActions.empty())
                    mActions.front()->activate();
            }
        }
        else if (result == SLFormationAction::FAILED)
            clearActions();
    }
    // The loop runs over a copy of the pointers, since an order or its script may change the list
    // and invalidate its iterators. Orders added meanwhile wait for the next turn.
    std::vector<SLFormationAction*> parallel;
    for (const auto& action : mParallelActions)
        parallel.push_back(action.get());
    for (SLFormationAction* action : parallel)
    {
        // A script run for an earlier one may have ended the others.
        const bool held = std::any_of(mParallelActions.begin(), mParallelActions.end(),
                                      [action](const auto& listed) { return listed.get() == action; });
        // The membership test must come first, because the pointer may belong to an order that has
        // been destroyed. Any result but FINISHED leaves the order in the list.
        if (!held || action->execute(minute) != SLFormationAction::FINISHED)
            continue;
        std::unique_ptr<SLFormationAction> finished = detachAction(mParallelActions, action);
        if (finished)
            runOnActionScript(finished->getName());
    }
}

void SLFormation::updateChildren(std::uint32_t minute)
{
    if (minute % 10 != 0)
        return;
    // The formation's own orders are not run here, only those of its descendants: each child acts
    // first and then passes the same minute down.
    for (SLFormation* child : getChildren())
    {
        child->executeActions(minute);
        child->updateUnitChanges(minute);
        child->updateChildren(minute);
    }
}

// Sums, over the unit types, the weight dealt minus the weight suffered, with 0 for a type that a
// result does not cover. Dealt 3 and 1 against suffered 2 and 4 gives 1 - 3 = -2, and reactTo
// takes a negative sum as being the weaker side.
float SLFormation::getCombatAdvantage(const SLFormation& other) const
{
    std::vector<float> dealt;
    std::vector<float> suffered;
    computeDamageWeights(dealt, mUnitTypeCounts, other.mUnitTypeCounts);
    computeDamageWeights(suffered, other.mUnitTypeCounts, mUnitTypeCounts);
    float advantage = 0.0f;
    for (std::size_t type = 0; type < mUnitTypeCounts.size(); ++type)
    {
        const float own = type < dealt.size() ? dealt[type] : 0.0f;
        const float their = type < suffered.size() ? suffered[type] : 0.0f;
        advantage += own - their;
    }
    return advantage;
}

void SLFormation::setBattle(std::int32_t battleId)
{
    if (battleId != invalid_battle_id)
    {
        // Kept so that leaving the battle can restore the task. Entering expects a formation that
        // is not in battle yet, or FT_BATTLE itself would be saved here.
        mPrevTask = mTask;
        mBattleId = battleId;
        mTask = FT_BATTLE;
        deselectOnMap();
        hide();
        mScoutManager->clearScouts();
        return;
    }
    balanceCrews();
    // Must be worked out before the battle id is reset below. A formation shows up on the map
    // again only if it was in a battle and is not in a base.
    const bool reappears = mBattleId != invalid_battle_id && mBaseId == -1;
    mBattleId = invalid_battle_id;
    mTask = mPrevTask;
    if (!reappears)
        return;
    show();
    changeDetection(false, true);
}

void SLFormation::reactToEnemies(std::uint32_t minute)
{
    if (minute % 15 != 0 || mBaseId != -1)
        return;
    const Ogre::Vector2 position(mPosX, mPosY);
    mEnemyFinder->forgetDistant(position);
    mEnemyFinder->update(mZoneId, position);
    // The local player's formations react on their own only while they have a patrol order; those
    // of other players need none.
    const bool local = theSLMainAI != nullptr && getPlayerId() == theSLMainAI->getMyPlayerId();
    if (local && findAction("Patrol") == nullptr)
        return;
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(getPlayerId()) : nullptr;
    if (owner == nullptr || !owner->isWar())
        return;
    // At most one enemy is answered per pass: the first without a parent formation. Subordinate
    // formations are skipped.
    for (SLFormation* enemy : mEnemyFinder->getFound().getTargetsAs<SLFormation>())
    {
        if (enemy->getParentFormation() != -1)
            continue;
        // An attack order already held rules out any new reaction, fleeing included.
        if (findAction("AttackFormation") != nullptr)
            return;
        reactTo(*enemy, minute);
        return;
    }
}

void SLFormation::reactTo(SLFormation& enemy, std::uint32_t minute)
{
    const EnemyReactions& reactions = enemyReactions();
    // An enemy already in battle is not weighed at all, and an advantage of exactly 0 does not
    // count as weaker; both cases go on to the attack below.
    if (enemy.getBattleId() == invalid_battle_id && getCombatAdvantage(enemy) < 0.0f)
    {
        // A flight under way is not doubled, and the return below still keeps the weaker side from
        // attacking.
        if (findAction("RunningFromEnemy") == nullptr && reactions.flee)
            addAction(reactions.flee(*this), true);
        return;
    }
    // More than 360 minutes must have passed since the last battle. After one at 1000, the check
    // at 1350 still waits, and the next one, at 1365, may attack.
    if (minute - static_cast<std::uint32_t>(mLastBattleTime) <= 360u)
        return;
    if (reactions.attack)
        addAction(reactions.attack(*this, enemy), true);
}
