#pragma once

#include "TLUnitController.h"

#include <OgreVector.h>

// "Gravity": the free fall of bombs, shells, wrecks and debris.  Every value
// of the fall lives in the unit ("Speed", "Rotation", "MissVector", the
// lifetime count); the controller only keeps two scratch vectors, which is
// safe because the unit manager steps units one after the other.
class TLGravityUnitController : public TLUnitController
{
public:
    TLGravityUnitController() : TLUnitController("Gravity") {}
    void update(TLUnit* unit, float dt) override;

private:
    // The velocity of this step: fresh drops lose sideways speed, a bomb
    // leaves its aircraft's belly, a bomb's miss is added bit by bit.
    // `heavy`: a bomb strong enough to fall under a parachute.
    void accelerate(TLUnit& unit, bool heavy, float dt);
    // Turn rates, then a bomb's nose along its path and its spin.
    void turn(TLUnit& unit, const Ogre::Vector3& step, bool heavy, float dt);
    // A shell set to burst after a distance: true when it burst in this
    // step, which then ends.
    bool burstInAir(TLUnit& unit, const Ogre::Vector3& step);
    // A bomb or aircraft that meets the land explodes there, once.
    void hitGround(TLUnit& unit);

    Ogre::Vector3 mVelocity = Ogre::Vector3::ZERO;
    Ogre::Vector3 mRotation = Ogre::Vector3::ZERO;
};
