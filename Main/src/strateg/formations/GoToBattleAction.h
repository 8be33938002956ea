#pragma once

#include "SLFormationAction.h"
#include "SLStrikeOrder.h"

#include <cstdint>

// Leads the formation to a running battle and into it.  Battles on the map
// are not fought yet, so no battle exists to lead it to: the order ends at
// its first turn without moving the formation.
class GoToBattleAction : public SLFormationAction, public SLStrikeOrder
{
public:
    static constexpr const char* NAME = "GoToBattle";

    // The factory's defaults: no actor, no battle.
    GoToBattleAction();
    GoToBattleAction(MovableFormation* actor, std::int32_t battleId);

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    std::int32_t getTargetBattleId() const override { return mBattleId; }
    std::unique_ptr<SLFormationAction> makeForGroup(SLFormation& group) const override;

private:
    std::int32_t mBattleId = -1;
};
