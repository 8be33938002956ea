#pragma once

#include "TLPlaneDynamicModel.h"

class TLPlaneUnitData;

// "DMPlaneArcade", the model players fly: the control deflections become
// turn rates, one speed along the nose follows from thrust, drag and the
// weight's pull, bank couples into turn, a slow aircraft stalls, and the
// aircraft's own player reads the speed and fuel warnings.  Moves the
// aircraft's scene node directly.  Every value it keeps between steps lives
// in the aircraft's flight data.
class TLPlaneArcadeDynamicModel : public TLPlaneDynamicModel
{
public:
    TLPlaneArcadeDynamicModel() : TLPlaneDynamicModel("Arcade") {}

    void updateUnit(TLUnit* unit, float dt) override;
    // Turns the movable sets of the controls to the flight data's deflections.
    static void updateControlSurfaces(TLUnit& unit);
    // Switches the aircraft's effects for this step.
    static void updateEffects(TLUnit& unit, bool stalling);

    // The air's drag factor at height `y`.
    static float densityFactor(float y);
    // How strongly the engines pull at speed `s`.
    static float thrustGain(float s, float minSpeed, float cruiseSpeed);

private:
    // The speed along the nose for this step, from thrust, drag and weight.
    static void updateSpeed(TLUnit& unit, TLPlaneUnitData& data, float y, float s, float dt, bool own);
    // The trapezoid step of the turn rates from the controls.
    static void updateTurnRates(TLPlaneUnitData& data, const Ogre::Vector3& controls, float dt);
    static void coupleBankIntoTurn(TLUnit& unit, TLPlaneUnitData& data, float bank, float dt);
    // True while the aircraft is too slow even to keep its nose up.
    static bool stall(TLUnit& unit, TLPlaneUnitData& data, float s, float dt, bool own);
};
