#pragma once

#include "SLAITask.h"
#include "SLAITaskFormationRef.h"
#include "SLAITaskZoneRef.h"
#include "TrackedObject.h"

#include <cstdint>
#include <string>
#include <vector>

class SLFormation;
class SLPlayer;

// Gathers an escort for the formation that is to take a zone: each step
// one free, combat-ready root formation of the player is recruited and
// sent to escort the doer, until the doer's side is stronger than the other
// players' formations in the zone and every recruit has joined it.  A
// capture task runs it as its subtask.  Main thread only.
class SLForcesAccumulationTask : public SLAITask, public SLAITaskZoneRef, public SLAITaskFormationRef
{
public:
    static constexpr const char* TYPE_NAME = "SLForcesAccumulationTask";
    // Recruits count as joined within this map distance of the doer.
    static constexpr float JOIN_DISTANCE = 10.0f;
    // The deficit where no other player's formation stands in the zone.
    static constexpr float UNOPPOSED_DEFICIT = 10.0f;
    // Unit type numbers are bytes in the weights' sum.
    static constexpr std::int32_t MAX_TYPE_COUNT = 255;

    // An empty task for the factory: no player, zone, doer or recruits.
    SLForcesAccumulationTask();
    // The number of unit types comes from the game parameters ("UnitsType").
    SLForcesAccumulationTask(SLPlayer* player, SLFormation* doer, std::int32_t zoneId);
    ~SLForcesAccumulationTask() override;

    using SLAITaskZoneRef::getZoneId;
    std::string getTypeName() const override { return TYPE_NAME; }
    // Steps the subtasks while there are any; finished once the doer is gone,
    // or once the deficit is above 0 and every recruit has joined the doer.
    bool update() override;
    void save(const ObjectAttributeRef& object) const override;
    void load(const ObjectAttributeRef& object) override;

    // The weights the doer, the recruits and `extra` (may be null) would
    // deal to the other players' formations in the zone, less what those
    // would deal back, summed over the unit types; 10 when no other player's
    // formation stands in the zone.
    float getDeficit(const SLFormation* extra) const;

    std::int32_t getTypeCount() const { return mTypeCount; }
    const TrackedObject& getReinforcements() const { return mReinforcements; }

private:
    bool haveRecruitsJoined(const SLFormation& doer) const;
    void recruit(SLFormation& doer);
    bool isRecruitable(const SLFormation& formation, const SLFormation& doer) const;
    void addCounts(std::vector<std::int32_t>& counts, const SLFormation& formation) const;
    void saveReinforcements(const ObjectAttributeRef& object) const;
    void loadReinforcements(const ObjectAttributeRef& object);

    TrackedObject mReinforcements;
    std::int32_t mTypeCount = 0;
};
