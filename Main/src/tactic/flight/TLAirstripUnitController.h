#pragma once

#include "TLUnitController.h"

// "Airstrip": planes parked on an airfield or a carrier.  The airstrip moves
// them with itself, so their own step moves nothing.
class TLAirstripUnitController : public TLUnitController
{
public:
    TLAirstripUnitController() : TLUnitController("Airstrip") {}
    void update(TLUnit* unit, float dt) override;
};
