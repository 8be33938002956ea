#pragma once

#include "FormationTargetAction.h"
#include "SLStrikeOrder.h"

// Chases an enemy formation until the two meet; a carrier group sends its
// air groups ahead.  Battles on the map are not fought yet, so the chase
// ends where one would begin.  A target nobody sees any more is given up
// for a march to where it was last seen, when the game loses such enemies.
class AttackFormationAction : public FormationTargetAction, public SLStrikeOrder
{
public:
    static constexpr const char* NAME = "AttackFormation";

    // The factory's defaults: no actor, no target.
    AttackFormationAction();
    // The chase starts towards where the target stands.
    AttackFormationAction(MovableFormation* actor, SLFormation* target);

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }

    std::int32_t getTargetFormationId() const override;
    std::unique_ptr<SLFormationAction> makeForGroup(SLFormation& group) const override;

private:
    // Whether the game forgets a target that nobody sees.
    bool hasLostSightOf(const SLFormation& target) const;
};
