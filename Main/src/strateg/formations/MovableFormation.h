#pragma once

#include "AbstractFormation.h"

#include <cstdint>

class SLPathCostModel;

// The middle layer of every formation: what makes it move on the map.  Here
// the route rules it is given, its heading, the zone it is in, the base it
// stands on and the one it belongs to, and how many enemy finders see it.
// The full formation builds on it; only the formation manager creates
// formations.  Main thread only.
class MovableFormation : public AbstractFormation
{
public:
    static constexpr std::int32_t AIR_PATH_PROFILE = 0;
    static constexpr std::int32_t SEA_PATH_PROFILE = 1;

    explicit MovableFormation(const ObjectAttributeRef& typeNode = ObjectAttributeRef());
    ~MovableFormation() override = default;

    // The path finder's model of that index (0 air, 1 sea) and true; another
    // index leaves no model and gives false.  Without a path finder nothing
    // changes and the answer is false.
    bool setPathProfile(std::int32_t index);
    // Null until a profile is chosen.
    SLPathCostModel* getPathProfile() const { return mPathProfile; }
    // The index of the chosen model; -1 without one.
    std::int32_t getPathProfileIndex() const { return mPathProfileIndex; }

    // Radians in [0, 2π).
    float getCourse() const { return mCourse; }
    void setCourse(float course) { mCourse = course; }
    std::int32_t getZoneId() const { return mZoneId; }
    void setZoneId(std::int32_t zoneId) { mZoneId = zoneId; }
    // -1 at sea or in the air.
    std::int32_t getBaseId() const { return mBaseId; }
    void setBaseId(std::int32_t baseId) { mBaseId = baseId; }
    // The home base; -1 for none.
    std::int32_t getRegBaseId() const { return mRegBaseId; }
    void setRegBaseId(std::int32_t baseId) { mRegBaseId = baseId; }
    // The number of enemy finders that see the formation; never below 0.
    std::int32_t getVisibleForEnemy() const { return mIsVisibleForEnemy; }
    void setVisibleForEnemy(std::int32_t count) { mIsVisibleForEnemy = count < 0 ? 0 : count; }

protected:
    SLPathCostModel* mPathProfile = nullptr;
    std::int32_t mPathProfileIndex = -1;
    float mCourse = 0.0f;
    std::int32_t mZoneId = -1;
    std::int32_t mBaseId = -1;
    std::int32_t mRegBaseId = -1;
    std::int32_t mIsVisibleForEnemy = 0;
};
