#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <string>

class SLBattle;
class SLUnit;

// The game-parameter table of that name; null without one.
ObjectAttributeRef battleGameParam(const char* name);

// What every automatic engagement kind of a battle shares: the battle, its
// per-unit gun state, the parameter tables (read once when the battle makes
// its six engagement objects) and the state of the engagement under way.  One object of each kind serves every
// engagement of that kind in its battle, so what it learns (an opening range)
// carries over from one engagement to the next.  Main thread only.
class SLCombat
{
public:
    // What an engagement ends in.
    static constexpr int TARGET_NOT_DESTROYED = 0;
    static constexpr int TARGET_DESTROYED = 1;
    static constexpr int NO_COMBAT = 2;

    SLCombat(SLBattle& battle, const ObjectAttributeRef& unitsGuns);
    SLCombat(const SLCombat&) = delete;
    SLCombat& operator=(const SLCombat&) = delete;

    SLBattle& battle;
    // The building kind in the building engagements.
    std::string buildingKind;
    SLUnit* attacker = nullptr;
    SLUnit* target = nullptr;
    // Gathered for the target's health and for its anti-aircraft strength.
    float damage = 0.0f;
    float aaDamage = 0.0f;
    float targetArmour = 0.0f;
    float accuracy = 0.0f;
    float attackerExperience = 0.0f;
    bool targetManoeuvres = false;
    std::int32_t hits = 0;
    std::int32_t armourHits = 0;
    float missileMiss = 0.0f;
    float missileSpread = 0.0f;
    ObjectAttributeRef ammosParams;
    ObjectAttributeRef riflesParams;
    ObjectAttributeRef aimSystemsParams;
    ObjectAttributeRef probesParams;
    ObjectAttributeRef unitsGuns;
    int logDepth = 7;
    float explosiveFactor = 1.0f;
    std::string targetTypeName;
    float targetExperience = 1.0f;
    float targetLength = 1.0f;
    float targetWidth = 1.0f;
    float armourDeck = 1.0f;
    float armourSide = 1.0f;
    float targetSpeed = 1.0f;
    float fireRisk = 1.0f;
    float crewFraction = 1.0f;
    float targetEpr = 1.0f;
    float targetEprRoot = 1.0f;
    float impactAngle = 1.0f;

protected:
    // Destroyed only as one of the six kinds, which the battle owns.
    ~SLCombat() = default;
};

// The engagement kinds that are not fought automatically yet answer that no
// engagement took place.
class SLAirCombat final : public SLCombat
{
public:
    using SLCombat::SLCombat;
    int combat(SLUnit&, SLUnit&) { return NO_COMBAT; }
};

class SLShipAirCombat final : public SLCombat
{
public:
    using SLCombat::SLCombat;
    int combat(SLUnit&, SLUnit&) { return NO_COMBAT; }
};

class SLAirShipCombat final : public SLCombat
{
public:
    using SLCombat::SLCombat;
    int combat(SLUnit&, SLUnit&) { return NO_COMBAT; }
};

class SLUnitBuildingCombat final : public SLCombat
{
public:
    using SLCombat::SLCombat;
    int combat(SLUnit&, SLUnit&) { return NO_COMBAT; }
};

// The range at which ships open fire is the longest gun range offered until
// the first engagement between ships fixes it.
class SLOpeningRange
{
public:
    void noteGunRange(float range)
    {
        if (!mFixed && range > mRange)
            mRange = range;
    }
    void fix() { mFixed = true; }
    float getRange() const { return mRange; }
    bool isFixed() const { return mFixed; }

private:
    float mRange = 0.0f;
    bool mFixed = false;
};

class SLShipCombat final : public SLCombat
{
public:
    using SLCombat::SLCombat;
    int combat(SLUnit&, SLUnit&) { return NO_COMBAT; }
    void noteGunRange(float range) { openingRange.noteGunRange(range); }

    SLOpeningRange openingRange;
};

class SLBuildingUnitCombat final : public SLCombat
{
public:
    using SLCombat::SLCombat;
    int combat(SLUnit&, SLUnit&) { return NO_COMBAT; }
    void noteGunRange(float range) { openingRange.noteGunRange(range); }

    SLOpeningRange openingRange;
};
