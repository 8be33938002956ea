#pragma once

#include "TrackedObject.h"

#include <cstdint>

class SLBase;
class SLFormation;

// The enemy detection of one formation or base, owned by it: the distances
// it looks over and the set of enemy formations it has found.  A found
// formation counts this finder in its detection count; a destroyed one drops
// out of the set by itself.  Main thread only.
class SLEnemyFinder
{
public:
    // Exactly one owner is given; neither is owned.
    SLEnemyFinder(SLFormation* ownerFormation, SLBase* ownerBase);
    ~SLEnemyFinder() = default;
    SLEnemyFinder(const SLEnemyFinder&) = delete;
    SLEnemyFinder& operator=(const SLEnemyFinder&) = delete;

    // Map units; the search radius is the larger of the two.
    void setDistance(float visual, float radar);
    float getVisualDistance() const { return mVisualDistance; }
    float getRadarDistance() const { return mRadarDistance; }
    float getSearchRadiusSquared() const { return mSearchRadiusSquared; }

    // Every found formation's detection count goes down by one; the set
    // stays.  Nothing changes while the campaign is being torn down.
    void forgetAll();

    TrackedObject& getFound() { return mFound; }
    const TrackedObject& getFound() const { return mFound; }
    SLFormation* getOwnerFormation() const { return mOwnerFormation; }
    SLBase* getOwnerBase() const { return mOwnerBase; }
    std::uint8_t getPlayerId() const { return mPlayerId; }
    void setPlayerId(std::uint8_t playerId) { mPlayerId = playerId; }

private:
    SLFormation* mOwnerFormation;
    SLBase* mOwnerBase;
    std::uint8_t mPlayerId = 255;
    float mSearchRadiusSquared = 0.0f;
    TrackedObject mFound;
    float mRadarDistance = 0.0f;
    float mVisualDistance = 0.0f;
};
