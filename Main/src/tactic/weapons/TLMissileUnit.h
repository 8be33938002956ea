#pragma once

#include "TLUnit.h"

#include <string>

// The battle's missiles, and the rules that decide what a bomb, a shell, a
// piloted bomb or a torpedo does to the unit it hits.  The rules only
// answer the damage (the caller subtracts it from the target's health);
// they may post a magazine explosion to the message log and take from a
// ship's anti-aircraft.  Their synchronised draws are fixed per rule so
// that every peer computes the same.  Main thread only.
class TLMissileUnit : public TLUnit
{
public:
    using TLUnit::TLUnit;

    // A bomb or shell unit hitting a ship or ground unit; a null target is a
    // hit on a static object, a null bomb does nothing.  Throws the engine
    // exception -1 when the game parameters have no "Ammos." entry for the
    // bomb's template: every projectile template must have one.
    static float getDamageFromBombs(TLUnit* target, TLUnit* bomb);
    // A missile-like hit whose speed, explosive, mass and ammunition the
    // caller gives; 0 without a target.
    static float getMissileHitDamageByValues(TLUnit* target, float speed, float explosiveWeight, float mass,
                                             const std::string& ammoName);
    // A torpedo hitting a ship; armour plays no part.  A null target is a hit
    // on a static object, a null torpedo does nothing.
    static float getTorpedoHitDamage(TLUnit* target, TLUnit* torpedo);
    // An aircraft flying into a unit, its fuel and bombs going up with it;
    // a null target is a static object, a null aircraft does nothing.  Each
    // carried bomb type is weighed as a temporary unit that never stays.
    static float getAircraftCrashDamage(TLUnit* target, TLUnit* aircraft);

    // Multiplies the armour penetration of bomb and shell hits while it is
    // above 0.  One value for the whole program, -1 (not set) at start and
    // whenever the battle is left.
    static void setArmourPiercingMultiplier(float multiplier);
    static float getArmourPiercingMultiplier();
    static void resetArmourPiercingMultiplier();
};
