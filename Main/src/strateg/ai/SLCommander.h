#pragma once

#include "ObjectAttribute.h"
#include "TrackedObject.h"

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SLBase;
class SLFormation;
class SLPlayer;
class TrackingTarget;

// The base's own war leadership, owned by its base: whether it answers
// scouted enemies and strikes on its own, how often, and the formations it
// has sent out as patrols and hunters.  For a computer player it keeps the
// base's forces at the strength the game parameters give and seats the
// persons waiting at the base as commanders.  Main thread only.
class SLCommander
{
public:
    static constexpr std::int32_t DEFAULT_AIR_ATTACK_PERIOD = 1440;

    // Reads the patrol and hunting limits of "StrategLevel.Strategist".
    explicit SLCommander(SLBase* base);
    SLCommander(const SLCommander&) = delete;
    SLCommander& operator=(const SLCommander&) = delete;

    SLBase* getBase() const { return mBase; }
    bool isAirAttackEnable() const { return mIsAirAttackEnable; }
    void setAirAttackEnable(bool enable) { mIsAirAttackEnable = enable; }
    bool isBaseAirAttackEnable() const { return mIsBaseAirAttackEnable; }
    void setBaseAirAttackEnable(bool enable) { mIsBaseAirAttackEnable = enable; }
    std::int32_t getBaseAirAttackPeriod() const { return mBaseAirAttackPeriod; }
    void setBaseAirAttackPeriod(std::int32_t minutes) { mBaseAirAttackPeriod = minutes; }

    TrackedObject& getPatrols() { return mPatrols; }
    TrackedObject& getHunters() { return mHunters; }
    // A formation back on the base is neither patrol nor hunter any more.
    void forgetFormation(TrackingTarget* formation);

    // The enemies the base's scouts met, nearest first.  They are kept, by
    // formation id, until the scouts bring the next ones.  While the switch
    // is on, fighters go up against the air formations among them and
    // bombers against the rest, until neither kind can launch any more.
    void respondToScouted(const std::multimap<float, SLFormation*>& scouted);
    const std::vector<std::int32_t>& getScouted() const { return mScouted; }

    // Every fighter squadron of the base that may strike the enemy (a third
    // of its fuel range reaches it) and is ready after taking the racks
    // against aircraft attacks it; true when one did.
    bool launchFighters(SLFormation& enemy);
    // The same for bomber squadrons, with the racks against submarines or
    // ships.
    bool launchBombers(SLFormation& enemy);
    // At its own period the base strikes the nearest seen enemies and the
    // nearest foreign base with buildings, while the switch is on and the
    // owner at war.
    void baseAirStrike(std::uint32_t minute);
    // A computer player's base holding its mass-destruction ammunition arms
    // its largest carrier squadron with it and launches it at a target in
    // range.
    void massDestructionStrike();
    // A free destroyer or submarine division of a computer player's base
    // sails a two-legged patrol towards the most threatened zone.
    void sendPatrol(std::uint32_t minute);
    // A fit ship formation of the base hunts the nearest enemy it can beat.
    void sendHunter(std::uint32_t minute);

    // "Commander" under `parent`: the switches, the period, the patrol side
    // and the patrols and hunters by formation id.  False only for a null
    // parent.
    bool save(const ObjectAttributeRef& parent) const;
    // False (logged) without "Commander"; ids naming no formation are
    // skipped with a warning.
    bool load(const ObjectAttributeRef& parent);

    // The formations the base's "Base_Forces_" entry asks for are formed;
    // what they lack comes from the main base, one unit a type at a time by
    // chance, the rest by request with the main base's planner.  Nothing for
    // the local player's base or one in battle.
    void reinforce();
    // On every 1000th minute the persons waiting at the base take command of
    // the owner's formations that have none and match their "FormType".
    void assignCommanders(std::uint32_t minute);

    bool getPatrolMode() const { return mPatrolMode; }
    float getMaxPatrolRange() const { return mMaxPatrolRange; }
    std::int32_t getMaxPatrols() const { return mMaxPatrols; }
    std::int32_t getMaxHunters() const { return mMaxHunters; }
    std::int32_t getPatrolPeriod() const { return mPatrolPeriod; }
    std::int32_t getPatrolPeriodRand() const { return mPatrolPeriodRand; }
    std::int32_t getHuntingPeriod() const { return mHuntingPeriod; }
    std::int32_t getHuntingPeriodRand() const { return mHuntingPeriodRand; }

private:
    // A third, as the game has always rounded it: a formation strikes what
    // lies within a third of its fuel range, keeping the rest to get home.
    static constexpr float STRIKE_SHARE = 0.33333334f;

    SLPlayer* getOwner() const;
    // The sum a minute is tested against; a sum not above 0 is taken as 1
    // so that no configuration can divide by zero.
    static std::uint32_t periodOf(std::int32_t base, std::int32_t drawn);
    std::int32_t drawBelow(std::int32_t limit, const char* key);
    bool launchAirGroups(SLFormation& enemy, const char* role, const std::string& racks);
    void strikeNearestBase();
    bool tryPatrolLegs(SLFormation& patrol, Ogre::Vector2 direction, float range);
    SLFormation* chooseHunter();
    void exchangeValues(const ObjectAttributeRef& section, bool loading);
    void formWantedFormations(const ObjectAttributeRef& forces);
    void takeFromMainBase(SLBase& main, const std::string& unitType);

    SLBase* mBase;
    bool mIsAirAttackEnable = false;
    bool mIsBaseAirAttackEnable = false;
    std::int32_t mBaseAirAttackPeriod = DEFAULT_AIR_ATTACK_PERIOD;
    TrackedObject mPatrols;
    bool mPatrolMode = false;
    float mMaxPatrolRange = 0.0f;
    std::int32_t mMaxPatrols = 0;
    TrackedObject mHunters;
    std::int32_t mMaxHunters = 0;
    std::int32_t mPatrolPeriod = 0;
    std::int32_t mPatrolPeriodRand = 0;
    std::int32_t mHuntingPeriod = 0;
    std::int32_t mHuntingPeriodRand = 0;
    std::vector<std::int32_t> mScouted;
    // Configuration keys already warned of as unusable divisors.
    std::vector<std::string> mWarnedKeys;
};
