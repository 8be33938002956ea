/*
 * Carries a battle's id through saving, loading and copying, while execute() ends the order
 * without looking at that id.
 */
#include "GoToBattleAction.h"

#include "Attribute.h"
#include "SLFormation.h"

GoToBattleAction::GoToBattleAction() : SLFormationAction(nullptr) {}

GoToBattleAction::GoToBattleAction(MovableFormation* actor, std::int32_t battleId)
    : SLFormationAction(actor), mBattleId(battleId)
{
}

int GoToBattleAction::execute(unsigned int)
{
    return FINISHED;
}

// The copy gets the group as its actor and the same battle id; the caller owns it and has to queue
// it.
std::unique_ptr<SLFormationAction> GoToBattleAction::makeForGroup(SLFormation& group) const
{
    return std::make_unique<GoToBattleAction>(&group, mBattleId);
}

bool GoToBattleAction::save(const ObjectAttributeRef& node) const
{
    SLFormationAction::save(node);
    std::int32_t battleId = mBattleId;
    exchangeChildValue<IntegerAttribute>(node, "BattleId", battleId, false);
    return true;
}

bool GoToBattleAction::load(const ObjectAttributeRef& node)
{
    SLFormationAction::load(node);
    exchangeChildValue<IntegerAttribute>(node, "BattleId", mBattleId, true);
    return true;
}
