#pragma once

#include "FormationTargetAction.h"

// Follows a formation for good and, beside it, lends it fuel as one of its
// escorts.  Ends when the target is gone, or lies on a base while it is not
// the local player's.
class EscortFormationAction : public FormationTargetAction
{
public:
    static constexpr const char* NAME = "EscortFormation";

    // The factory's defaults: no actor, no target.
    EscortFormationAction();
    // The march towards the target starts.
    EscortFormationAction(MovableFormation* actor, SLFormation* target);
    // The formation stops escorting a target that still lives.
    ~EscortFormationAction() override;

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }
};
