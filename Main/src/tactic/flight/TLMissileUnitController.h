#pragma once

#include "TLUnitController.h"

class TLMissileUnit;

// "Missile": carries a missile along its nose at its current speed and
// bursts it where it meets the land.  The missile itself decides its speed,
// its turns and the end of its flight.
class TLMissileUnitController : public TLUnitController
{
public:
    TLMissileUnitController() : TLUnitController("Missile") {}
    // Units other than missiles are left where they are.
    void update(TLUnit* unit, float dt) override;
    // A missile that meets the land bursts there.
    static void burstOnLand(TLMissileUnit& missile);
};
