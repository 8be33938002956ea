#pragma once

#include "SharedRef.h"
#include "TLDMTableManager.h"
#include "TLPlaneDynamicModel.h"
#include "TLPlaneUnitData.h"

// "DMPlaneAdvanced": flies an aircraft as a rigid body.  Each aerodynamic
// component of the airframe lifts and drags by its angle of attack, read
// from the battle's polar tables; the forces and their moments about the
// centre of gravity, the thrust and gravity are integrated with the
// trapezoid rule in fixed steps of 0.02 s.  Aircraft fly it only when their
// template names it.  The model owns the tables; every value that lives
// between steps is in the aircraft's flight data.
class TLPlaneAdvancedDynamicModel : public TLPlaneDynamicModel
{
public:
    // Reads the polars from the installed host's game parameters.
    TLPlaneAdvancedDynamicModel();
    // Reads them from `gameParams`, for a level that is not the host yet.
    explicit TLPlaneAdvancedDynamicModel(const ObjectAttributeRef& gameParams);

    void prepareUnit(TLUnit* unit) override;
    // Besides the flight data, reads every part of the template that has a
    // profile, and hangs a wing-tip trail on the vortex ports.
    bool attachUnit(TLUnit* unit) override;
    // `dt` is not used: the step is fixed.
    void updateUnit(TLUnit* unit, float dt) override;
    // Mass, centre of gravity and inertia from the components the aircraft
    // still has intact.
    void computeMassProperties(TLUnit& unit);

    // The force (body axes, newtons) on one component of an airframe moving
    // at body velocity `u` and turning at `omega`.
    Ogre::Vector3 componentForce(const TLPlaneUnitData::Component& component, const Ogre::Vector3& u,
                                 const Ogre::Vector3& omega);
    TLDMTableManager& getTables() { return *mTables; }

    // Seconds of one step.
    static constexpr float STEP = 0.02f;
    static constexpr float SLOW_MOTION_STEP = 0.0002f;
    // Radians per second.
    static constexpr float MAX_TURN_RATE = 10.0f;

private:
    void readPart(TLUnit& unit, TLPlaneUnitData& data, const ObjectAttributeRef& part, bool withSubParts);
    // Force and moment sums of the loaded components, body axes.
    void sumAerodynamics(const TLPlaneUnitData& data, Ogre::Vector3& force, Ogre::Vector3& moment);

    SharedRef<TLDMTableManager> mTables;
};
