#pragma once

#include "ObjectAttribute.h"
#include "ScriptTarget.h"
#include "TrackingRef.h"

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class SLBase;
class SLDangerMap;
class SLEconomist;
class SLFormation;
class SLPerson;
class SLStrategist;
class SLZone;

// One side of the strategic war: its armed forces, its main zone, the zones
// taken from it, the Lua functions that decide its defeat and that it runs
// once a day.  Created, owned, saved and loaded by SLMainAI; scripts reach it
// through its script object (SLPlayerScriptClass).  Main thread only.
class SLPlayer : public ScriptTarget
{
public:
    // `config` is the player's node of the players' configuration (may be
    // null: the player then has no start values).
    SLPlayer(std::uint8_t id, const ObjectAttributeRef& config);
    ~SLPlayer();
    SLPlayer(const SLPlayer&) = delete;
    SLPlayer& operator=(const SLPlayer&) = delete;

    std::uint8_t getId() const { return mId; }
    // The lower-case name SLMainAI knows the player by; empty without it.
    std::string getName() const;
    const ObjectAttributeRef& getConfig() const { return mConfig; }
    SLStrategist& getArmedForces() { return *mArmedForces; }
    // Null once the player's end has begun: the strategist's tasks may look
    // for it as they end with it.
    SLStrategist* findArmedForces() const { return mArmedForces.get(); }
    SLEconomist& getEconomist() { return *mEconomist; }
    const SLEconomist& getEconomist() const { return *mEconomist; }
    // Where the player's transports had better not sail, one cell per cell
    // of the map's pass grid (none without a map).  Not saved.
    SLDangerMap& getDangerMap() { return *mDangerMap; }
    const SLDangerMap& getDangerMap() const { return *mDangerMap; }
    // A copy of the economy's strategy ("Offensive" or "Defence").
    std::string getStrategy() const;
    // Whether the player's own variant of the technology is researched:
    // "Radar" asks "J_Radar" of the player "japan".
    bool hasTechnology(const std::string& name) const;

    // One strategic minute; `minute` is the minute counter.  Nothing while
    // the AI is disabled; the economy runs only while there is a main zone.
    void update(std::uint32_t minute);
    // The start of a new or loaded campaign, once zones exist: the zones'
    // first owners, this player's zones, its main zone and main base, its
    // economy and (new campaigns outside a mission) its start-up script.
    void init();

    // Null (nothing changes) for an id without a zone.  A home-country zone
    // also joins the economy's home zones and becomes the main zone when
    // there is none.
    std::shared_ptr<SLZone> addZone(std::int32_t zoneId);
    void removeZone(std::int32_t zoneId);
    void onZoneOwnerChanged(std::int32_t zoneId, std::uint8_t ownerId);
    const std::set<std::int32_t>& getZones() const { return mZones; }
    // -1 without a main zone or when it has no base.
    std::int32_t getMainBaseId() const;
    // The base of this player's zones nearest to the map point; the lowest
    // zone id wins a tie; -1 when no zone has a base.
    std::int32_t getNearestBase(float x, float y) const;
    // Moves the main zone (and the main-base flag) to `zoneId`; nothing
    // without a main zone.
    void setMainZone(std::int32_t zoneId);
    // The news of a commander's fate reaches every crew of the war, of both
    // sides, wherever they are.
    void changeAllUnitsMood(float amount) const;

    // Null when the player has none, also from the moment he died.
    SLPerson* getGeneralCommander() const;
    // The previous one steps down to rank 0; the new one gives up the
    // formation he commands and takes rank 4.  Null leaves the post empty.
    void appointGeneralCommander(SLPerson* person);

    // Every owned zone's amount of the resource grows by `percent` (-100 at
    // the least, so an amount never turns negative).
    void changeZonesResource(const std::string& resource, float percent);
    // Into the main base's tank as far as it has room; what went in counts
    // as the day's oil income.  Nothing without a main zone.
    void addOilToMainBase(float amount);
    // A formation of the template lying on the base, crewed and filled up;
    // its id, or -1 for a null base or a template that makes nothing.
    std::int32_t createFormationOnBase(const std::string& prototype, SLBase* base);
    // The other players' root formations keyed by their distance from the
    // point, nearest first (equal distances in the order found); those on
    // a base or in a battle are left out when asked.
    void collectForeignFormations(const Ogre::Vector2& point, bool offBaseOnly, bool notInBattleOnly,
                                  std::multimap<float, SLFormation*>& out) const;

    // The player's start-up has run (for a new campaign its start-up
    // script too); the user hears of its buildings only from then on.
    bool isStarted() const { return mStarted; }
    bool isAIEnabled() const { return mAIEnabled; }
    void setAIEnabled(bool enabled) { mAIEnabled = enabled; }
    bool isWar() const { return mIsWar; }
    void beginWar() { mIsWar = true; }
    const std::string& getDefeatCondition() const { return mDefeatCondition; }
    void setDefeatCondition(const std::string& function) { mDefeatCondition = function; }
    const std::string& getGameScript() const { return mGameScript; }
    void setGameScript(const std::string& function) { mGameScript = function; }
    std::int32_t getMainZoneId() const { return mMainZoneId; }
    const std::set<std::int32_t>& getEnemyZones() const { return mEnemyZones; }

    // One object named by the id's decimal text under `players`.  Always true.
    bool save(const ObjectAttributeRef& players) const;
    // False for a null section; a malformed enemy zone list keeps its
    // readable ids (logged).  The saved general commander comes back by
    // name, with the rank he has now; a name no person has leaves none.
    bool load(const ObjectAttributeRef& section);

    // How often the general commander may report hidden enemy activity.
    static constexpr std::uint32_t ENEMY_REPORT_PERIOD = 40000;

private:
    void runGameScript();
    void runInitScript();
    void mainZoneMigration();
    void loseHomeCountry(std::int32_t lostBaseId);
    void moveEmptyFormations(std::int32_t fromBaseId, std::int32_t toBaseId);
    void reportEnemyActivity(std::uint32_t minute);
    void loadGeneralCommander(const ObjectAttributeRef& section);

    std::uint8_t mId;
    ObjectAttributeRef mConfig;
    std::unique_ptr<SLStrategist> mArmedForces;
    std::unique_ptr<SLEconomist> mEconomist;
    std::unique_ptr<SLDangerMap> mDangerMap;
    std::set<std::int32_t> mZones;
    std::set<std::int32_t> mEnemyZones;
    std::int32_t mMainZoneId = -1;
    TrackingRef mGeneralCommander;
    std::string mDefeatCondition;
    std::string mGameScript;
    bool mIsWar = false;
    bool mAIEnabled = true;
    bool mStarted = false;
};
