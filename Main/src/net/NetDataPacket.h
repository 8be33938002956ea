#pragma once

#include "NetDataChunk.h"
#include "NetMessage.h"

#include <cstdint>

// One tactical command on the wire (both ways): the cycle it belongs to, its
// place in that cycle, the tactical command kind and the command's payload.
// The client's packet store keeps received packets until their cycle runs.
class NetDataPacket : public NetMessage
{
public:
    // Not numbered yet: the sender numbers a packet when it sends it.
    static constexpr std::int32_t UNNUMBERED = -1;

    NetDataPacket() : NetMessage(NMT_DATA_PACKET) {}
    // Copies the chunk whole, all of its data bytes included.
    NetDataPacket(std::uint32_t cycle, std::uint16_t kind, const NetDataChunk& chunk)
        : NetMessage(NMT_DATA_PACKET), cycle(cycle), kind(kind), chunk(chunk)
    {
    }

    std::uint32_t cycle = 0;
    std::int32_t pos = UNNUMBERED;   // a varint of its unsigned form: -1 takes five bytes
    std::uint16_t kind = 0;          // the tactical level's command kind
    NetDataChunk chunk;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};
