#pragma once

#include <cstdint>
#include <vector>

class TLUnit;
class TLUnitManager;

// One player's ships, ground units and aircraft, in the order they joined
// (not owned).  The unit manager keeps one per player index 0..8; the battle
// placer counts a side's forces through it.  Main thread only.
class TLPlayerUnits
{
public:
    TLPlayerUnits(std::int32_t player, TLUnitManager* manager) : mPlayer(player), mManager(manager) {}
    virtual ~TLPlayerUnits() = default;
    TLPlayerUnits(const TLPlayerUnits&) = delete;
    TLPlayerUnits& operator=(const TLPlayerUnits&) = delete;

    // Gives the unit this player first when it belongs to another.  False
    // when it is already listed or is neither a ship nor an aircraft.
    bool addUnit(TLUnit* unit);
    // False when the unit is not listed; the others keep their order.
    bool removeUnit(TLUnit* unit);
    // The listed units still fighting (neither dead, gone from the battle nor
    // inactive) of the asked kinds: aircraft, ships on the water and ground
    // units.  With `submarines` only the submarines are counted.  Units that
    // wait in the battle placer are the placer's to add.
    std::int32_t countUnits(bool aircraft, bool ships, bool ground, bool submarines) const;
    const std::vector<TLUnit*>& getUnits() const { return mUnits; }
    std::int32_t getPlayer() const { return mPlayer; }
    TLUnitManager* getManager() const { return mManager; }

private:
    std::int32_t mPlayer;
    TLUnitManager* mManager;
    std::vector<TLUnit*> mUnits;
};
