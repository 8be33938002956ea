#pragma once

#include "SLFormationAction.h"

class SLBase;
class SLFormation;

// On a base, the formations that the formation's own units carry (aircraft
// taken aboard as cargo) are disbanded there at once: their units become
// unformed units of the base.  Off a base it does nothing.  Finishes in its
// first turn.
class UnloadTransportedUnitsAction : public SLFormationAction
{
public:
    static constexpr const char* NAME = "UnloadTransportedUnits";

    explicit UnloadTransportedUnitsAction(MovableFormation* actor = nullptr) : SLFormationAction(actor) {}

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }

    // What the formation's units carry is disbanded into the base at once.
    static void disbandCarried(const SLFormation& formation, SLBase& base);
};
