#pragma once

#include "SLFormationAction.h"

// Hands a transporter lying on a base to that base's cargo manager, which
// loads it with the orders of its destination.  Finishes in its first turn.
class LoadCargoAction : public SLFormationAction
{
public:
    static constexpr const char* NAME = "LoadCargo";

    explicit LoadCargoAction(MovableFormation* actor = nullptr) : SLFormationAction(actor) {}

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }
};
