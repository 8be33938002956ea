#pragma once

#include "SLCombat.h"
#include "SharedRef.h"

#include <cstdint>
#include <string>
#include <utility>

// Two aircraft meeting in the air, at least one of them a fighter: the
// attacker launches one guided missile when it carries one, otherwise it
// must get into position and then fires a rocket salvo or its guns.  Many
// hits may set the target on fire or wreck its vital systems; in a crowded
// sky the target may fall to its own side's fire.  Every draw comes from the
// synchronised stream, each made only when its step is reached.  Main
// thread only.
class SLAirCombat final : public SLCombat
{
public:
    using SLCombat::SLCombat;

    // One engagement: TARGET_DESTROYED, TARGET_NOT_DESTROYED, or NO_COMBAT
    // when neither aircraft is a fighter (nothing drawn, nothing logged) or
    // the attacker had nothing to fire.
    int combat(const SharedRef<SLUnit>& aggressor, const SharedRef<SLUnit>& victim);

    // The weapon phases: NO_COMBAT when the phase had nothing to fire, else
    // TARGET_NOT_DESTROYED; the missile's TARGET_DESTROYED means that it
    // wrecked the target's vital systems.
    int aamShooting();
    int ugrShooting();
    int gunShooting();
    // Whether the attacker gets into position for rockets and guns; only a
    // fighter attacking a fighter can fail, the slower the likelier.
    bool attackSucceeds();

    // The hit laws.  `area` enters only the evasion term; the law itself
    // always takes the target's EPR.  Sets missileMiss and missileSpread.
    float missileHitChance(const std::string& code, float area);
    float hitChance(float miss, float spread) const;
    // Logs its spread, its spread factor and its ceiling.
    float gunHitChance(float miss, float dispersion, float distance) const;
    // Expected direct and splinter hits of a salvo of `count`; none for a
    // crew level outside 1..5 or a rocket the table does not know.
    std::pair<float, float> rocketHitExpectation(const std::string& rocket, std::int32_t count) const;

    // "Fighter" exactly, by the unit type's name.
    static bool isFighter(const SLUnit& unit);

    std::string attackerTypeName;

private:
    void describeEngagement(const SharedRef<SLUnit>& aggressor, const SharedRef<SLUnit>& victim);
    void logEngagement() const;
    int rocketsAndGuns();
    int destroyTarget();
    int damageOrFriendlyFire();
    bool friendlyFireStrikes() const;
    std::string chooseMissile();
    int missileStrike(const std::string& name, const ObjectAttributeRef& missile);
    void proximityBurst(const std::string& code, float mass);
    // The gun's shots; false when it did not fire.
    bool fireGun(const std::string& gun, std::int32_t count, float distance, float speedTerm, float baseTime);
    void scoreGunHits(std::int32_t hitCount, const ObjectAttributeRef& ammo);
};

// The gun shots of `weight` kg each that both the hold's "Ammo" and the
// unit's gun ammunition cover, at most `wanted`; none for a weight not above 0.
std::int32_t gunRoundsAvailable(const SLUnit& unit, std::int32_t wanted, float weight);
