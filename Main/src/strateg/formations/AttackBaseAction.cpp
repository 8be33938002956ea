/*
 * Sends a formation against a base that it knows only by id, looking the base up anew each time it
 * is needed. Construction with an actor puts a march in front of the order, so execute() is
 * reached after the march and ends in one turn. Loading restores the id alone and adds no march.
 */
#include "AttackBaseAction.h"

#include "Attribute.h"
#include "GoToPointAction.h"
#include "Log.h"
#include "MovableFormation.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "ValueText.h"

namespace
{
SLBase* attackedBase(std::int32_t baseId)
{
    return baseId != -1 && theSLBaseManager != nullptr ? theSLBaseManager->getBase(baseId) : nullptr;
}
}

AttackBaseAction::AttackBaseAction() : SLFormationAction(nullptr) {}

AttackBaseAction::AttackBaseAction(MovableFormation* actor, std::int32_t baseId)
    : SLFormationAction(actor), mBaseId(baseId)
{
    const SLBase* base = attackedBase(baseId);
    if (base != nullptr && actor != nullptr)
        actor->addAction(std::make_unique<GoToPointAction>(actor, base->getPosition(), 10), true);
}

int AttackBaseAction::execute(unsigned int)
{
    const SLBase* base = attackedBase(mBaseId);
    // The base is judged on arrival, because during the march it may have vanished or passed to
    // the actor's own player.
    if (base == nullptr || mActor == nullptr || base->getPlayerId() == mActor->getPlayerId())
        return FINISHED;
    // Here the battle for the base would begin.
    logInfo("AttackBaseAction::execute", "formation " + formatInt(mActor->getId()) + " reached enemy base "
                                             + formatInt(mBaseId) + "; no battle is fought on the map yet");
    return FINISHED;
}

std::unique_ptr<SLFormationAction> AttackBaseAction::makeForGroup(SLFormation& group) const
{
    // This uses the constructor with an actor, so the group is given its own march to the base
    // before the new order is returned.
    return std::make_unique<AttackBaseAction>(&group, mBaseId);
}

bool AttackBaseAction::save(const ObjectAttributeRef& node) const
{
    SLFormationAction::save(node);
    // The exchange can also write to its argument, so a const method has to hand it a copy.
    std::int32_t baseId = mBaseId;
    exchangeChildValue<IntegerAttribute>(node, "BaseId", baseId, false);
    return true;
}

bool AttackBaseAction::load(const ObjectAttributeRef& node)
{
    SLFormationAction::load(node);
    exchangeChildValue<IntegerAttribute>(node, "BaseId", mBaseId, true);
    return true;
}
