#pragma once

#include "FakePlacerView.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// The battle placer as the battle sees it: units waiting per player (aircraft,
// ships), its limits, the planner's set-up and time limit, and reinforcements
// that release `delivered` ships a call.
class FakePlacer : public FakePlacerView
{
public:
    std::int32_t countPlayerUnits(std::int32_t player, bool aircraft, bool ships) const override
    {
        const auto it = waiting.find(player);
        if (it == waiting.end())
            return 0;
        return (aircraft ? it->second.first : 0) + (ships ? it->second.second : 0);
    }
    void createReinforcementUnits(std::int32_t player) override
    {
        calls.push_back(player);
        auto& held = waiting[player];
        held.second -= std::min(held.second, delivered);
    }
    std::int32_t getMaxPlanesInPlacer() const override { return maxPlanes; }
    std::int32_t getMaxShipsInPlacer() const override { return maxShips; }
    const GameDescriptor& getGameDescriptor() const override { return descriptor; }
    bool isTimeOff() const override { return timeOff; }

    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> waiting;
    std::int32_t delivered = 0;
    std::int32_t maxPlanes = 50;
    std::int32_t maxShips = 10;
    std::vector<std::int32_t> calls;
    GameDescriptor descriptor;
    bool timeOff = false;
};
