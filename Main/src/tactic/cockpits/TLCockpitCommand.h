#pragma once

#include <cstdint>
#include <string>

// One of the three commands that keep cockpits alike on every machine of a
// battle, as its fields travel: which cockpit of a unit is active, whether a
// cockpit's gun fires, where a cockpit's gun points.  Every machine runs it
// in the step of its cycle; without a level to send it, it runs at once.
struct TLCockpitCommand
{
    enum Kind : std::uint16_t
    {
        SET_ACTIVE_COCKPIT = 22,
        FIRE_FROM_COCKPIT = 23,
        FORCED_SET_ORIENTATION = 24
    };

    Kind kind = SET_ACTIVE_COCKPIT;
    std::string unitName;
    // SET_ACTIVE_COCKPIT: the cockpit's index; outside the list none.
    std::int32_t index = 0;
    // FIRE_FROM_COCKPIT: 1 when the unit itself fires, 0 when it is the
    // cockpit's gun; fire 1 fires, 0 stops.
    std::uint32_t ownerFlag = 0;
    std::uint8_t fire = 0;
    // FORCED_SET_ORIENTATION: the gun's angles in radians.
    float yaw = 0.0f;
    float pitch = 0.0f;

    // Hands the command to the level's commands, or runs it now when the
    // level takes none.
    void send() const;
    // The receiver of the kind; the answer of the kind's receiver.
    bool run() const;
};
