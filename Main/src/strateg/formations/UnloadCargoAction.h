#pragma once

#include "SLFormationAction.h"

// Hands a transporter that has arrived on a base to that base's cargo
// manager, which unloads it at the docks.  Finishes in its first turn.
class UnloadCargoAction : public SLFormationAction
{
public:
    static constexpr const char* NAME = "UnloadCargo";

    explicit UnloadCargoAction(MovableFormation* actor = nullptr) : SLFormationAction(actor) {}

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }
};
