/*
 * Lets a carrier group's scouts search at fixed steps, widens what the group's fish sees to their
 * range, and may turn the group towards a formation they found. updateScouting makes the checks
 * and turnTowardsScouted weighs the odds before it replaces the orders.
 */
#include "SLFormation.h"

#include "GoToPointAction.h"
#include "SLFormationFish.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLScoutManager.h"

namespace
{
const std::uint32_t SCOUT_STEP_MINUTES = 5;
// Close enough to the scouted position to take up the fight from there.
const std::int32_t SCOUTED_POINT_TOLERANCE = 1;
}

void SLFormation::updateScouting(std::uint32_t counter)
{
    SLScoutManager& scouts = *mScoutManager;
    // With a step of 5, counters 0, 5 and 10 pass and 7 returns. updateScouts gets the same
    // constant as the time covered.
    if (mKind != FK_CARRIER_GROUP || scouts.getScouts().empty() || counter % SCOUT_STEP_MINUTES != 0)
        return;
    scouts.updateScouts(static_cast<float>(SCOUT_STEP_MINUTES));
    if (scouts.getScoutRange() > mSightRadius && mFishId != -1)
        if (SLFormationFish* fish = getFish())
            fish->setVisibleRange(scouts.getScoutRange());
    SLScoutManager::ScoutedByDistance scouted;
    scouts.sortScoutedByDistance(Ogre::Vector2(mPosX, mPosY), scouted);
    if (scouted.empty() || !scouts.hasNewDetection() || theSLMainAI == nullptr
        || mPlayerId == theSLMainAI->getMyPlayerId())
        return;
    const SLPlayer* owner = theSLMainAI->getPlayer(mPlayerId);
    // An attack already ordered must survive, as turnTowardsScouted clears the actions.
    if (owner == nullptr || !owner->isWar() || findAction("AttackFormation") != nullptr
        || findAction("AttackBase") != nullptr)
        return;
    turnTowardsScouted(*scouted.begin()->second);
}

void SLFormation::turnTowardsScouted(const SLFormation& nearest)
{
    // An advantage of exactly zero also keeps the present orders.
    if (getCombatAdvantage(nearest) <= 0.0f)
        return;
    clearActions();
    addAction(std::make_unique<GoToPointAction>(this, Ogre::Vector2(nearest.getPosX(), nearest.getPosY()),
                                                SCOUTED_POINT_TOLERANCE),
              true);
}
