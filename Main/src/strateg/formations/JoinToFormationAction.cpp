/*
 * Decides in the constructor whether a join is possible and starts the pursuit there, then follows
 * the target in execute() until the two are close enough to merge. A join that fails the checks
 * leaves either mIsDone set or the target empty, and execute() finishes on both.
 */
#include "JoinToFormationAction.h"

#include "SLFormation.h"

namespace
{
// Air formations come down only on others that fly or carry aircraft.
bool airFormationCanReach(const SLFormation& joining, const SLFormation& target)
{
    return joining.getKind() != FK_AIR || target.getKind() == FK_AIR || target.getKind() == FK_CARRIER_GROUP;
}
}

JoinToFormationAction::JoinToFormationAction() : FormationTargetAction(nullptr, nullptr, true) {}

JoinToFormationAction::JoinToFormationAction(MovableFormation* actor, SLFormation* target)
    : FormationTargetAction(actor, nullptr, true)
{
    SLFormation* joining = actorFormation();
    if (joining == nullptr || target == nullptr)
    {
        mIsDone = true;
        return;
    }
    const std::string verdict = target->checkJoin(joining);
    // A partial join is accepted like a full one; other verdicts end the order.
    if (verdict != "Ok" && verdict != "Partly")
    {
        mIsDone = true;
        return;
    }
    // The base was built with a null target, so returning here leaves none and the first turn
    // finishes.
    if (!airFormationCanReach(*joining, *target))
        return;
    mTarget.setTarget(target);
    const Ogre::Vector2 goal = targetPosition();
    mOldGoalPosX = goal.x;
    mOldGoalPosY = goal.y;
    sendActorTo(goal);
}

int JoinToFormationAction::execute(unsigned int counter)
{
    SLFormation* target = getTarget();
    SLFormation* joining = actorFormation();
    if (mIsDone || target == nullptr || joining == nullptr)
        return FINISHED;
    // Aims anew before the distance is tested, because the target may have moved since the last
    // turn.
    aimAtLead(counter);
    if (!joining->isWithin(targetPosition(), 3.0f))
        return KEEP_GOING;
    if (joining->isRemoteChild())
    {
        target->joinRemoteChild(*joining);
        return FINISHED;
    }
    merge(*joining, *target);
    return FINISHED;
}

void JoinToFormationAction::merge(SLFormation& joining, SLFormation& target) const
{
    // Kind goes before level: a surface target takes the air formation even if that one has the
    // higher level.
    if (target.getKind() != FK_AIR && joining.getKind() == FK_AIR)
    {
        target.joinFormation(&joining);
        return;
    }
    // The higher level absorbs the lower whichever side gave the order: a joining formation of
    // level 3 takes in a target of level 2. Equal levels leave both formations as they are.
    if (target.getLevel() > joining.getLevel())
        target.joinFormation(&joining);
    else if (joining.getLevel() > target.getLevel())
        joining.joinFormation(&target);
}
