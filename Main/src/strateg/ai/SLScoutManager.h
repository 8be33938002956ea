#pragma once

#include "ObjectAttribute.h"

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

class SLBase;
class SLFormation;
class SLUnit;

// Destroys the formation at once (or, inside a formation's step, at its
// end) and logs why.
void destroyFormationWithLog(std::int32_t formationId, const std::string& reason);

// The scouting of one formation or base, owned by it: whether and how often
// it sends its scout aircraft, how far the search ring has gone and which
// aircraft are out.  Main thread only.
class SLScoutManager
{
public:
    static constexpr std::uint32_t SCOUTING_PROBLEM = 0x10;
    // Scouted enemies by squared distance; equal distances in ascending id.
    using ScoutedByDistance = std::multimap<float, SLFormation*>;

    // Neither owner is owned.
    explicit SLScoutManager(SLFormation* ownerFormation);
    explicit SLScoutManager(SLBase* ownerBase);
    ~SLScoutManager() = default;
    SLScoutManager(const SLScoutManager&) = delete;
    SLScoutManager& operator=(const SLScoutManager&) = delete;

    // The owner's minute step while no scout is out: on the minutes of the
    // period (with a jitter drawn anew each call) it sends the idle scout
    // aircraft out and starts a new ring.
    void update(std::uint32_t minute);
    // Moves the ring on by `minutes`: each scout searches its point, reports
    // and may be lost; at range 0 the scouts come home.
    void updateScouts(float minutes);
    // The scouted enemies still there, by squared distance from `position`.
    void sortScoutedByDistance(const Ogre::Vector2& position, ScoutedByDistance& out) const;
    // Whether the last ring step found an enemy nobody saw before.
    bool hasNewDetection() const { return mNewDetection; }

    // Calls every scout back: their scouting flag goes, the set empties and
    // the ring starts again from the owner.
    void clearScouts();
    // An id not out scouting is only looked at for its unit's flag.
    void removeScout(std::int32_t unitId);
    // Every unit of the formation's tree.
    void removeScouts(const SLFormation& formation);

    // "ScoutManager" under `parent`: the ring, the period, whether it is on,
    // and the scouts and the enemies they met by id.  False only for a null
    // parent.
    bool save(const ObjectAttributeRef& parent) const;
    // A missing section leaves the manager as it was, a damaged value keeps
    // its default (both logged); true, since the manager stays usable.
    bool load(const ObjectAttributeRef& parent);

    const std::set<std::int32_t>& getScoutedEnemies() const { return mScoutedEnemies; }
    const std::set<std::int32_t>& getScouts() const { return mScouts; }
    void addScout(std::int32_t unitId) { mScouts.insert(unitId); }
    bool isEnable() const { return mIsEnable; }
    void setEnable(bool enable) { mIsEnable = enable; }
    // Strategic minutes between two sendings.
    std::int32_t getPeriod() const { return mPeriod; }
    void setPeriod(std::int32_t period) { mPeriod = period; }
    // Map units from the owner.
    float getScoutRange() const { return mScoutRange; }
    float getMaxScoutRange() const { return mMaxScoutRange; }
    float getScoutSpeed() const { return mScoutSpeed; }
    float getSpeedFactor() const { return mSpeedFactor; }
    SLFormation* getOwnerFormation() const { return mOwnerFormation; }
    SLBase* getOwnerBase() const { return mOwnerBase; }

private:
    static float initialSpeedFactor();
    static void releaseScoutUnit(std::int32_t unitId);
    void chooseBaseScouts();
    void chooseFormationScouts();
    void chooseScoutsIn(SLFormation& formation);
    bool ownerPosition(Ogre::Vector2& position, std::uint8_t& playerId) const;
    // One scout's search at its angle; false when the set emptied under it.
    bool searchWith(std::int32_t unitId, float angle, const Ogre::Vector2& centre, std::uint8_t playerId,
                    float minutes, std::set<std::int32_t>& returned);
    void reportFind(SLFormation& found);
    void loseScout(SLUnit& unit);
    void takeBackReturnedGroups(const std::set<std::int32_t>& returned);

    SLFormation* mOwnerFormation = nullptr;
    SLBase* mOwnerBase = nullptr;
    std::set<std::int32_t> mScouts;
    float mScoutRange = 0.0f;
    float mMaxScoutRange = 1.0f;
    float mScoutSpeed = 1.0f;
    float mSpeedFactor;
    std::set<std::int32_t> mScoutedEnemies;
    std::int32_t mPeriod = 720;
    bool mIsEnable = true;
    bool mNewDetection = false;
};
