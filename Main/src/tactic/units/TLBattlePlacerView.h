#pragma once

#include "TextConvert.h"

#include <cstdint>

// The battle's set-up as the battle planner gave it to the placer.
struct GameDescriptor
{
    std::int32_t GameMode = 0;   // 0 the local side attacks, 1 it defends
    std::int32_t GameTask = 0;   // 0 destroy all, 1 hold out, 2 capture, 3 defend
    std::int32_t Time = 0;       // minutes; 0 without a time limit
    StringW StrTime;
    std::int32_t ExperiencePlayer = 2;
    std::int32_t ExperienceAI = 2;
    std::int32_t PlayerCountry = 1;
};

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
    virtual const GameDescriptor& getGameDescriptor() const = 0;
    // The battle's time limit has run out.
    virtual bool isTimeOff() const = 0;
    // The experience level (0 Recruit to 4 Elite) the battle planner gave
    // the player's side or the computer's side.  The planner's own levels
    // reach the placer later; until then both sides are battle-hardened.
    virtual int getPlannerExperience(bool playerSide) const
    {
        (void)playerSide;
        return 2;
    }
};
