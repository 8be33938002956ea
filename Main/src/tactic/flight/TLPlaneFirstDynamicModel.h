#pragma once

#include "TLPlaneDynamicModel.h"

// "DMPlaneFirst": the keyboard turns the aircraft and sets its speed
// directly, outside network battles only; the aircraft then flies straight
// along its nose.  A debugging aid of the player's controller.
class TLPlaneFirstDynamicModel : public TLPlaneDynamicModel
{
public:
    TLPlaneFirstDynamicModel() : TLPlaneDynamicModel("First") {}

    void updateUnit(TLUnit* unit, float dt) override;
};
