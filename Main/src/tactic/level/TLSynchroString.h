#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TLUnit;

// What the synchronisation string sums besides the units themselves.
struct TLSynchroState
{
    // The unit manager's registry, in its name order.
    const std::vector<TLUnit*>* units = nullptr;
    std::size_t updateListSize = 0;
    // How many of the nine player-unit slots hold a unit.
    int playerUnitSlots = 0;
    // The eight players' deploy-mode flags.
    std::array<bool, 8> deployMode{};
    // Player slots for which the plane and the ship camera hold a unit.
    int planeCameraUnits = 0;
    int shipCameraUnits = 0;
};

// What the string asks of the camera controllers: the player slots for
// which the plane and the ship camera hold a unit.  None holds one until
// those cameras exist.
class TLCameraUnitView
{
public:
    virtual ~TLCameraUnitView() = default;
    virtual int countPlaneCameraUnits() const { return 0; }
    virtual int countShipCameraUnits() const { return 0; }
};

// The text two machines of a network battle compare to find the first cycle
// in which their battles differ: sums over every unit and the shared state,
// the synchronised table's position and the unique-name counter.  Reads the
// battle only.  Floats go through the program's one float-to-text
// conversion, so machines in the same state write the same bytes.
class TLSynchroString
{
public:
    // Appends the sums to `prefix`.
    static std::string build(const std::string& prefix, const TLSynchroState& state);
    // One number for every unit's place, heading and health, each rounded to
    // the string's six significant digits, in the registry's order: sums let
    // two units' changes cancel, and a battle can part without drawing a
    // number.  Draws nothing and allocates nothing.
    static std::uint64_t digestUnits(const std::vector<TLUnit*>& units);
};
