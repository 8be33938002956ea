#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <set>

class SLBase;
class SLFormation;

// The scouting of one formation or base, owned by it: whether and how often
// it sends its scout aircraft, how far the search ring has gone and which
// aircraft are out.  Main thread only.
class SLScoutManager
{
public:
    static constexpr std::uint32_t SCOUTING_PROBLEM = 0x10;

    // Neither owner is owned.
    explicit SLScoutManager(SLFormation* ownerFormation);
    explicit SLScoutManager(SLBase* ownerBase);
    ~SLScoutManager() = default;
    SLScoutManager(const SLScoutManager&) = delete;
    SLScoutManager& operator=(const SLScoutManager&) = delete;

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
};
