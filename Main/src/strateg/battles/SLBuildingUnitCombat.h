#pragma once

#include "SLCombat.h"
#include "SharedRef.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class SLBase;

// A building of the base under attack fires at one unit: a coastal battery
// or an anti-ship launcher at a ship, an anti-aircraft battery (two passes:
// the aircraft's approach and its attack) or a surface-to-air launcher at an
// aircraft.  Every shell and missile comes out of the base's dry store.  The
// battle's one object serves all of its building engagements, so the opening
// range against ships, the aim that the first anti-aircraft fire settles and
// whether the last ship seen was manoeuvring carry over.  Every draw comes
// from the synchronised stream, each only when its step is reached.  Main
// thread only.
class SLBuildingUnitCombat final : public SLCombat
{
public:
    using SLCombat::SLCombat;

    // One engagement of the building (its node in the base's building tree,
    // of the kind "Artillery", "AAGun", …) at the target: TARGET_DESTROYED,
    // TARGET_NOT_DESTROYED, or NO_COMBAT when it could not start (nothing
    // logged) or no weapon engaged.
    int combat(const SharedRef<SLUnit>& unit, const ObjectAttributeRef& building, const std::string& kind,
               SLBase& firing);
    void noteGunRange(float range) { openingRange.noteGunRange(range); }
    // Distance and fire times of the pass (1 the approach, 2 the attack)
    // from the aircraft's armament and type.
    void setApproach(int pass);

    // The weapon phases: NO_COMBAT when they did not engage, else
    // TARGET_NOT_DESTROYED, or TARGET_DESTROYED after a magazine hit.
    int antiShipGunShooting();
    int antiShipMissileShooting();
    int antiAircraftBigGunShooting(float calibre);
    int antiAircraftGunShooting(float calibre);
    int antiAircraftMissileShooting();

    SLOpeningRange openingRange;
    ObjectAttributeRef weapon;
    std::int32_t gunCount = 0;
    CargoHold* store = nullptr;
    float distance = 0.0f;
    float approachDistance = 0.0f;
    float fireTime = 0.0f;
    float manoeuvreFireTime = 0.0f;
    SLBase* base = nullptr;

private:
    // The device's node from the building's "Device"; null when it cannot
    // fire (an error once per battle for a path of one part).
    ObjectAttributeRef findDevice(const ObjectAttributeRef& building, std::string& gun);
    bool describeTarget(SLUnit& unit);
    bool describeShip(const SharedRef<SLUnit>& ship);
    void logEngagement(const std::string& gun) const;
    int fireAtShip(const SharedRef<SLUnit>& ship, bool gun);
    int fireAtAircraft(bool gun);
    int gunPass(int pass, float calibre);
    bool proximityFuses() const;
    // The weapon's values the gun phases need; false (an error once per
    // battle naming the first missing one) when one is missing.
    bool gunValues(std::initializer_list<const char*> keys);
    ObjectAttributeRef coastalShell() const;
    void coastalHits(std::int32_t hitCount, const ObjectAttributeRef& shell, int& result);
    std::string storedMissile() const;
    // The reliability and jamming tests; false (logged) when the missile fails.
    bool missileWorks(const ObjectAttributeRef& missile) const;
    void antiShipMissileHit(const ObjectAttributeRef& missile, int& result);
    ObjectAttributeRef bigGunShell(bool& proximity) const;
    void bigGunVolley(const ObjectAttributeRef& shell, bool proximity);
    std::int32_t firedShells(float shots);
    std::int32_t timeFusedSplinters(float miss, float spread, float mass, std::int32_t rest) const;
    std::int32_t proximitySplinters(float miss, float spread, float mass, std::int32_t rest) const;
    void samStrike(const std::string& name, const ObjectAttributeRef& missile);

    std::string mDeviceType;
};
