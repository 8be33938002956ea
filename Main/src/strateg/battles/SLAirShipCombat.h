#pragma once

#include "SLCombat.h"
#include "SharedRef.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SLAmmoLoadout;

// The area a guided missile sees of a ship `length` × `width` when it comes
// in at `angle` to the ship's long axis.
float missileTargetArea(float length, float width, float angle);

// How far a ship reaches along and across a bombing run at `angle` to its
// long axis; an extent whose divisor vanishes counts as nothing.
struct SLShipExtents
{
    double along;
    double across;
};
SLShipExtents shipExtentsAlongRun(double length, double width, double angle);

// What a bombing run works out before the first bomb falls.
struct SLBombRun
{
    double height;
    double impactSpeed;
    double hitChance;
};

// An aircraft's attack on a ship that its anti-aircraft fire left flying:
// by the aircraft's type it tries a guided missile, bombs, an aerial
// torpedo or rockets, in the type's order, until one of them engages, then
// the ship takes what they gathered.  A hit that reaches the magazine sinks
// the ship.  The battle's one object serves both sides.  Every draw comes
// from the synchronised stream, each only when its step is reached.  Main
// thread only.
class SLAirShipCombat final : public SLCombat
{
public:
    static constexpr int HORIZONTAL = 0;
    static constexpr int DIVING = 1;

    using SLCombat::SLCombat;

    // One attack: TARGET_DESTROYED, TARGET_NOT_DESTROYED, or NO_COMBAT when
    // nothing the aircraft carries could be used (a transport never attacks
    // and still answers TARGET_NOT_DESTROYED).
    int combat(const SharedRef<SLUnit>& aircraft, const SharedRef<SLUnit>& ship);
    // The phases: NO_COMBAT when they did not engage, TARGET_DESTROYED when
    // the magazine went up, else TARGET_NOT_DESTROYED.
    int aamShooting();
    int bombing(int mode);
    int torpedo();
    int ugrShooting();
    // One torpedo hit: the magazine (TARGET_DESTROYED) or hull damage and fire.
    int torpedoHit(float explosive, float mass, std::int32_t speed);
    // The release height, impact speed and hit chance of a run dropping
    // `bombs` bombs; two draws for the aim.
    SLBombRun bombRun(int mode, std::int32_t bombs) const;

    // Metres per second.
    float attackerSpeed = 1.0f;
    SLAmmoLoadout* attackerLoadout = nullptr;

private:
    void describeAttack(const SharedRef<SLUnit>& aircraft, const SharedRef<SLUnit>& ship);
    void logAttack() const;
    std::vector<std::function<int()>> phasesFor(const std::string& type) const;
    int missileStrike(const ObjectAttributeRef& missile, const std::string& code);
    int dropBombs(const std::string& name, const ObjectAttributeRef& bomb, const SLBombRun& run, bool& taken);
    int bombHits(const ObjectAttributeRef& bomb, std::int32_t hitCount, double impactSpeed);
    int fireRockets(const std::string& name, const ObjectAttributeRef& rocket, float distance, float area,
                    bool& taken);
    float torpedoChance(const ObjectAttributeRef& torpedo, float distance) const;
    // The loadout entry of that name when its "Ammos" entry is of `kind` and
    // holds the values its use needs.
    ObjectAttributeRef usableAmmo(const std::string& name, const char* kind);
    void spendPieces(const std::string& name, std::int32_t count);
    void spendByWeight(const std::string& name, std::int32_t count, const ObjectAttributeRef& ammo);
};
