/*
 * Steers one formation after another by the turn counter: the target and its visibility are
 * checked on each call, arrival and air groups on every fifth turn, and the aim on every fiftieth.
 * Targeting, steering and saving come from FormationTargetAction.
 */
#include "AttackFormationAction.h"

#include "GoToPointAction.h"
#include "SLFormation.h"
#include "SLMainAI.h"
#include "SLStrategMap.h"

AttackFormationAction::AttackFormationAction() : FormationTargetAction(nullptr, nullptr, true) {}

AttackFormationAction::AttackFormationAction(MovableFormation* actor, SLFormation* target)
    : FormationTargetAction(actor, target, true)
{
    // The starting place becomes the old goal, so the first lead is measured from here.
    const Ogre::Vector2 goal = targetPosition();
    mOldGoalPosX = goal.x;
    mOldGoalPosY = goal.y;
    if (target != nullptr)
        sendActorTo(goal);
}

bool AttackFormationAction::hasLostSightOf(const SLFormation& target) const
{
    return target.getVisibleForEnemy() <= 0 && theSLMainAI != nullptr && theSLMainAI->isLoseInvisibleEnemy();
}

int AttackFormationAction::execute(unsigned int counter)
{
    SLFormation* target = getTarget();
    SLFormation* attacker = actorFormation();
    if (target == nullptr || attacker == nullptr)
        return FINISHED;
    if (hasLostSightOf(*target))
    {
        // The goal is a fixed point taken this turn, so later moves of the target no longer steer
        // the march.
        attacker->addAction(std::make_unique<GoToPointAction>(attacker, targetPosition(), 1), false);
        return FINISHED;
    }
    aimAtLead(counter);
    if (counter % 5 != 0)
        return KEEP_GOING;
    if (attacker->getKind() == FK_CARRIER_GROUP)
        attacker->sendAirGroupsToTarget(targetPosition(), *this);
    // The meeting distance grows with the map's scale: at scale 2 it is 60 map units, without a
    // map 30.
    const float scale = theSLStrategMap != nullptr ? theSLStrategMap->getScale() : 1.0f;
    // Here the battle between the two would begin.
    return attacker->isWithin(targetPosition(), 30.0f * scale) ? FINISHED : KEEP_GOING;
}

std::int32_t AttackFormationAction::getTargetFormationId() const
{
    const SLFormation* target = getTarget();
    return target != nullptr ? target->getId() : -1;
}

std::unique_ptr<SLFormationAction> AttackFormationAction::makeForGroup(SLFormation& group) const
{
    // A target that is already gone gives the group an order without one, which finishes on its
    // first turn.
    return std::make_unique<AttackFormationAction>(&group, getTarget());
}
