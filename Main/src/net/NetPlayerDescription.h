#pragma once

#include "NetPlayerPayload.h"

#include <cstddef>
#include <cstdint>

class NetForcesPayload;
class NetPlaneList;

// What a player tells the others about himself: computer player or not, his
// team, and his forces (planner game) or planes (simulator game).  A value
// type; copies share the payload.  Filled by the meeting rooms, carried by
// the player messages, read by the tactical level at the battle's start.
class NetPlayerDescription
{
public:
    bool isAI = false;
    std::int32_t team = 0;
    NetPlayerPayloadRef payload;   // null: no payload

    // The payload as forces (or planes), after replacing a payload of any
    // other kind, or none, by a new empty one.
    NetForcesPayload& getForces();
    NetPlaneList& getPlanes();

    // AI flag, team (varint), payload kind byte, then the payload's own bytes.
    std::uint8_t* write(std::uint8_t* out) const;
    // A kind byte other than forces or planes leaves no payload and reads
    // nothing more.  Null when the block is malformed.
    const std::uint8_t* read(const std::uint8_t* in, const std::uint8_t* end);
    std::size_t getSize() const;
};
