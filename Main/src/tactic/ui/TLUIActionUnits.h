#pragma once

#include <cstdint>
#include <vector>

class TLUnit;

// What the action panel works out from a unit set of the local player: the
// units he owns in it, in the set's order, and what they have in common.
// With no owned unit every "only" and "every" fact holds and no "any" fact
// does.  Main thread only.
class TLUIActionUnits
{
public:
    explicit TLUIActionUnits(const std::vector<TLUnit*>& set);

    // The focused unit of the local player's unit bar when there is one,
    // else everything the local player has selected, whoever owns it.
    static std::vector<TLUnit*> localUnitSet();
    // The same for any player: what that player's commands act on.
    static std::vector<TLUnit*> unitSet(std::int32_t player);
    // Whether the local player commands the unit: always with the debug
    // controls, else when it belongs to his side.
    static bool isOwned(const TLUnit& unit);
    // Whether a command of `player` acts on the unit: always with the debug
    // controls, else when it is his (player 0's in a cooperative game).
    static bool isOwnedBy(const TLUnit& unit, std::int32_t player);
    // Some unit of the battle is an airstrip of the local side.
    static bool localSideOwnsAirstrip();
    // The unit's class name ("Fighter", "Submarine", ...); empty without one.
    static const char* className(const TLUnit& unit);
    // The unit itself when it is an airstrip (an airfield, or the strip that
    // leads an airstrip group), else its airstrips at any depth (a
    // carrier's deck and catapults), children before their parents.
    static std::vector<TLUnit*> airstripsOf(TLUnit& unit);

    const std::vector<TLUnit*>& getOwned() const { return mOwned; }

    bool shipsOnly = true;
    bool anyShip = false;
    bool aircraftOnly = true;
    bool submarinesOnly = true;
    // The first owned unit carries an airstrip (itself or a sub-unit).
    bool carrier = true;
    // No owned aircraft is out of ammunition and no owned ship is a submarine.
    bool attackPointPossible = true;
    bool noneMayFire = true;
    bool allMayFire = true;
    // Every owned unit is an aircraft with automatic landing, or with ramming, on.
    bool allAutolanding = true;
    bool allKamikaze = true;
    // Every owned unit is of player 0 or 1 and of the country that may ram.
    bool kamikazeCountry = true;

private:
    void look(TLUnit& unit, std::vector<TLUnit*>& airstrips);

    std::vector<TLUnit*> mOwned;
};
