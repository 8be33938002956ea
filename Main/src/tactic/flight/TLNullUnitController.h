#pragma once

#include "TLUnitController.h"

// "Null": leaves the unit to its flight model, if it has one; a unit
// without one stays where it is.
class TLNullUnitController : public TLUnitController
{
public:
    TLNullUnitController() : TLUnitController("Null") {}
    void update(TLUnit* unit, float dt) override;
};
