#pragma once

#include "SharedRef.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum NetPayloadKind : std::uint8_t
{
    NPK_FORCES = 0,
    NPK_PLANES = 1,
    NPK_NONE = 255   // on the wire only: the description carries no payload
};

// What a player's description carries besides his AI flag and team; its kind
// depends on the game type.  Shared by every copy of the description.  Writing
// and sizing may bring cached wire bytes up to date, hence not const.
class NetPlayerPayload
{
public:
    virtual ~NetPlayerPayload() = default;
    virtual std::uint8_t* write(std::uint8_t* out) = 0;
    // Null when the received block [in, end) is malformed (see NetField).
    virtual const std::uint8_t* read(const std::uint8_t* in, const std::uint8_t* end) = 0;
    virtual std::size_t getSize() = 0;
    virtual int getKind() const = 0;
    // Why the last read left the payload empty or incomplete; empty when it did not.
    virtual const std::string& getReadProblem() const
    {
        static const std::string none;
        return none;
    }
};

using NetPlayerPayloadRef = SharedRef<NetPlayerPayload>;
