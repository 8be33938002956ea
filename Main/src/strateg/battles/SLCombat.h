#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

class CargoHold;
class SLBattle;
class SLCombat;
class SLUnit;
struct SLUnitProfile;

// The game-parameter table of that name; null without one.
ObjectAttributeRef battleGameParam(const char* name);

// Fire after `hits` hits on the target `combat` describes: one draw decides
// whether fire breaks out (likelier on an "AircraftCarrier", likelier still
// on a "Tanker", names matched exactly), a second sizes it; a thin crew or
// a green one fights it worse.  0 when no fire breaks out.
float fireDamage(float hits, const SLCombat& combat);
// The shots of `roundsPerShot` each that the hold's "Ammo" of kind "Ammos"
// covers, at most `shots`, truncated.
std::int32_t ammoLimitedShots(const CargoHold& hold, std::int32_t shots, float roundsPerShot);
// How the battle's log names a unit: "<type>.<modification> <id>".
std::string combatUnitName(const SLUnit& unit);
// The common experience of the unit's crew kind; below 1 (no men of that
// kind) it counts as a recruit's 1, so that the aiming laws never divide by
// nothing.
float crewExperience(const SLUnit& unit);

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

    // Each engagement starts from nothing gathered; the target's
    // description stays until the engagement fills it anew.
    void resetDamage();
    // The attacker's explosives: 2.25 with "RDX", 1.5 with "Amatol", else
    // 1.0, so that no attacker inherits another's.
    void setExplosiveFactor(std::uint8_t player);
    // hitCount × (4.6 × explosive × factor + 5e-7 × mass × speed²).
    float factoredCombatDamage(std::int32_t hitCount, float explosive, float mass, std::int32_t speed) const;
    // A guided weapon's damage: factoredCombatDamage scaled by what the
    // target's armour lets through (nothing through 60 or more).
    float missileDamage(std::int32_t count, float explosive, float mass, std::int32_t speed) const;
    // A hit below the waterline: one draw in a hundred reaches the magazine
    // (true, nothing gathered, the fire left undrawn); otherwise its damage
    // and its fire go to the hull.
    bool hitAmmoStorage(std::int32_t hitCount, float explosive, float mass, std::int32_t speed);
    // A hit inside the hull: its damage (logged under `key`) and its fire.
    void gatherHullHit(int level, const char* key, std::int32_t hitCount, float explosive, float mass,
                       std::int32_t speed);
    // A hit that bursts on the deck wrecks the anti-aircraft battery; on a
    // carrier anything but "Frag" may set the flight deck on fire.
    void deckAADamage(std::int32_t hitCount, const ObjectAttributeRef& ammo, float explosive, float mass,
                      std::int32_t speed);
    // Hands what was gathered to the target and clears it; true when the
    // target has no health left.
    bool applyDamage();
    // The chance that a round of the ammunition and class code hits the
    // described target; one draw, and for a torpedo ("I") a second for the
    // target's evasion.
    float ammoDispersion(const ObjectAttributeRef& ammo, const std::string& code);
    // The magazine went up: the target sinks.
    int sinkTarget();

    // The ship's description as a target, from its profile and its crew.
    void describeShipTarget(const SLUnit& ship, const SLUnitProfile& profile);
    // Opens the engagement's block in the battle's log with when it happens
    // and who fights it.
    void logCombatants(const char* block) const;

    // One "key....value" line of the battle's log, when it keeps one.
    void logValue(int level, const std::string& key, const std::string& value) const;
    void logValue(int level, const std::string& key, float value) const;
    void logValue(int level, const std::string& key, std::int32_t value) const;
    void logValue(int level, const std::string& key, bool value) const;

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
    // Also the target's course, which a torpedo's evasion law reads.
    float impactAngle = 1.0f;

protected:
    // Destroyed only as one of the six kinds, which the battle owns.
    ~SLCombat() = default;

    // The game-parameter entry `name` of `table`; null, with one error in the
    // battle's life naming it, when it is missing.
    ObjectAttributeRef requiredEntry(const ObjectAttributeRef& table, const char* tableName, const std::string& name,
                                     const char* source);
    // Whether `node` (named `path` in the errors) holds every key; a missing
    // node or key is one error in the battle's life.
    bool hasRequired(const ObjectAttributeRef& node, const std::string& path, std::initializer_list<const char*> keys,
                     const char* source);
    // Bad game data is reported once per battle, not at every engagement.
    void reportOnce(const char* source, const std::string& what, const std::string& message);

private:
    std::set<std::string> mReportedData;
};

// The engagement kinds that are not fought automatically yet answer that no
// engagement took place.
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
