#pragma once

#include "FormationTargetAction.h"

// Follows a formation of the same side and merges with it on meeting: the
// higher level takes the lower, a surface formation takes an air one, and
// an air group flying from its carrier group lands back on it.
class JoinToFormationAction : public FormationTargetAction
{
public:
    static constexpr const char* NAME = "JoinToFormation";

    // The factory's defaults: no actor, no target.
    JoinToFormationAction();
    // A join the target refuses is done at once; an air formation sent to a
    // formation without aircraft keeps no target.  Otherwise the march
    // towards the target starts.
    JoinToFormationAction(MovableFormation* actor, SLFormation* target);

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }

private:
    void merge(SLFormation& joining, SLFormation& target) const;
};
