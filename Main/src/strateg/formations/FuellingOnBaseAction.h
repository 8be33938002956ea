#pragma once

#include "SLFormationAction.h"

// Holds the rest of a march while the formation lies on a base until it is
// fit again: repaired beyond 99 % of its health, free of problems, and its
// tanks filled by the fuel manager as far as the base's oil goes.
class FuellingOnBaseAction : public SLFormationAction
{
public:
    static constexpr const char* NAME = "FuellingOnBase";
    // The mean health above which a formation counts as repaired.
    static constexpr float REPAIRED_HEALTH = 0.99f;

    explicit FuellingOnBaseAction(MovableFormation* actor = nullptr) : SLFormationAction(actor) {}

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }
};
