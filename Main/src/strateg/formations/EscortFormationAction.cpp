/*
 * Keeps one formation beside another and enters it in the escort set of the target's fuel manager.
 * The entry is made by execute() once the escort is close and taken back by the destructor, so the
 * end of the order, for whatever reason, also ends the escorting.
 */
#include "EscortFormationAction.h"

#include "SLFormation.h"
#include "SLFuelManager.h"
#include "SLMainAI.h"

namespace
{
bool isLocalPlayer(std::uint8_t playerId)
{
    return theSLMainAI != nullptr && theSLMainAI->getMyPlayerId() == playerId;
}
}

EscortFormationAction::EscortFormationAction() : FormationTargetAction(nullptr, nullptr, false) {}

EscortFormationAction::EscortFormationAction(MovableFormation* actor, SLFormation* target)
    : FormationTargetAction(actor, target, false)
{
    if (target != nullptr)
        sendActorTo(targetPosition());
}

EscortFormationAction::~EscortFormationAction()
{
    // The actor may be half torn down already: its lower layer is all the
    // escorts' set knows it by.
    SLFormation* target = getTarget();
    if (target != nullptr && mActor != nullptr)
        target->getFuelManager().getEscorts().unlink(static_cast<AbstractFormation*>(mActor));
}

int EscortFormationAction::execute(unsigned int counter)
{
    SLFormation* target = getTarget();
    SLFormation* escort = actorFormation();
    if (target == nullptr || escort == nullptr)
        return FINISHED;
    // Tested on each call, ahead of the 30-turn gate. The local player's own target may lie on a
    // base without ending the order.
    if (target->getBaseId() != -1 && !isLocalPlayer(target->getPlayerId()))
        return FINISHED;
    if (counter % 30 != 0)
        return KEEP_GOING;
    // While the escort is near, the link is asked for again at each check. Otherwise the march is
    // renewed, since it leads to a fixed point and the target may have moved on.
    if (escort->isWithin(targetPosition(), 1.0f))
        target->getFuelManager().getEscorts().link(escort);
    else
        sendActorTo(targetPosition());
    return KEEP_GOING;
}
