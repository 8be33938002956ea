#pragma once

#include "ObjectAttribute.h"
#include "ScriptTarget.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class SLStrategist;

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

    // One strategic minute; `minute` is the minute counter.  Nothing while
    // the AI is disabled.
    void update(std::uint32_t minute);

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
    // readable ids (logged).
    bool load(const ObjectAttributeRef& section);

private:
    void runGameScript();

    std::uint8_t mId;
    ObjectAttributeRef mConfig;
    std::unique_ptr<SLStrategist> mArmedForces;
    std::set<std::int32_t> mZones;
    std::set<std::int32_t> mEnemyZones;
    std::int32_t mMainZoneId = -1;
    std::string mDefeatCondition;
    std::string mGameScript;
    bool mIsWar = false;
    bool mAIEnabled = true;
};
