#pragma once

#include <cstdint>

// What the computer players' control asks of the battle placer: the units
// it still holds for a player, its limits, and a call for reinforcements.
// The unit manager holds none until a placer registers; without one every
// side has nothing waiting.
class TLBattlePlacerView
{
public:
    virtual ~TLBattlePlacerView() = default;
    // Waiting aircraft and/or ships of the player.
    virtual std::int32_t countPlayerUnits(std::int32_t player, bool aircraft, bool ships) const = 0;
    virtual void createReinforcementUnits(std::int32_t player) = 0;
    virtual std::int32_t getMaxPlanesInPlacer() const = 0;
    virtual std::int32_t getMaxShipsInPlacer() const = 0;
    // The experience level (0 Recruit to 4 Elite) the battle planner gave
    // the player's side or the computer's side.  The planner's own levels
    // reach the placer later; until then both sides are battle-hardened.
    virtual int getPlannerExperience(bool playerSide) const
    {
        (void)playerSide;
        return 2;
    }
};
