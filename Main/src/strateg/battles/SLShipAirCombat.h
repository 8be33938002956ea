#pragma once

#include "SLCombat.h"
#include "SharedRef.h"

#include <cstdint>
#include <map>
#include <string>

// A ship's anti-aircraft fire at one aircraft: small and medium guns close
// in, big guns with time-fused or proximity-fused shells farther out, and
// one surface-to-air missile.  Mode 1 is the fire while the aircraft closes
// to its attack point, mode 2 the fire during its attack run; the
// aircraft's armament decides the distance and how long each kind of fire
// lasts.  The battle's one object serves both sides, and a stand-off
// carrier's attack run keeps the times of the approach before it.  Every
// draw comes from the synchronised stream, each only when its step is
// reached.  Main thread only.
class SLShipAirCombat final : public SLCombat
{
public:
    using SLCombat::SLCombat;

    // One engagement: TARGET_DESTROYED, TARGET_NOT_DESTROYED, or NO_COMBAT
    // for a submerged ship (nothing drawn, nothing logged).
    int combat(const SharedRef<SLUnit>& ship, const SharedRef<SLUnit>& aircraft, int mode);
    // Distance and times of the fire from the target's loadout and type.
    void setAttackProfile(int mode);
    // The weapon phases: NO_COMBAT when the distance or the ship's armament
    // rules the phase out, else TARGET_NOT_DESTROYED.
    int smallAndMedGunShooting();
    int bigGunShooting();
    int samShooting();

    // The count after the last "PU_Rheintochter_Rifle" of a "."-separated
    // list of names and counts; 0 without one.
    static std::int32_t launcherCount(const std::string& superRifles);

    float aaReadiness = 1.0f;
    float rangeAccuracy = 1.0f;
    float attackDistance = 1.0f;
    float trackingTime = 1.0f;
    float barrageTime = 1.0f;

private:
    // What one gun kind fired: its ready guns, the rounds, the aim's miss
    // and the hit chance.
    struct Volley
    {
        std::int32_t guns;
        std::int32_t fired;
        float miss;
        float chance;
    };

    void describeEngagement(SLUnit& ship, SLUnit& aircraft);
    void setFireControl(const SLUnit& ship);
    void logEngagement() const;
    int settle();
    void standOffProfile(const ObjectAttributeRef& weapon, int mode);
    // The profile by the loadout's weapons; false when none decides it.
    bool armedProfile(const std::map<std::string, float>& stock, int mode);
    void setProfile(float distance, float tracking, float barrage);
    // The guns of one kind that fire: min(randomRound(aaReadiness), count).
    std::int32_t firingGuns(std::int32_t count) const;
    void fireLightGun(const std::string& gun, const ObjectAttributeRef& rifle, std::int32_t count);
    void fireBigGun(const std::string& gun, const ObjectAttributeRef& rifle, std::int32_t count, bool proximity);
    std::int32_t timeFusedSplinters(float miss, float spread, float mass, std::int32_t missed) const;
    std::int32_t proximitySplinters(float miss, float spread, float mass, std::int32_t missed) const;
    void scoreShells(std::int32_t hitCount, const ObjectAttributeRef& ammo, float speed, bool countHits);
    // Hits whose shells go through twice the target's armour also count
    // against its vital systems.
    // The rounds of `wanted` that the hold's "Ammo" covers.
    std::int32_t roundsFor(const ObjectAttributeRef& rifle, std::int32_t wanted) const;
    void openVolley(const std::string& gun, const ObjectAttributeRef& ammo, const Volley& volley, const char* hitsKey,
                    std::int32_t hitCount) const;
    // Takes the rounds fired from the hold and closes the gun's block.
    void closeVolley(const ObjectAttributeRef& rifle, std::int32_t fired);
    void scorePiercing(std::int32_t hitCount, const ObjectAttributeRef& ammo, float speed);
    void scoreSplinters(std::int32_t splinters);
    void missileStrike(const std::string& name, const ObjectAttributeRef& missile);
    void missileBurst(const std::string& code, float mass, bool evading);
    std::string chooseMissile(const ObjectAttributeRef& launcher) const;
    bool proximityFuses() const;
};
