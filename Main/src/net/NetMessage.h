#pragma once

#include "SharedRef.h"

#include <cstddef>
#include <cstdint>

// The type numbers on the wire; never renumber them.
enum NetMessageType : std::uint16_t
{
    NMT_NONE = 0,
    NMT_PLAYER_CREATED = 1,
    NMT_PLAYER_REMOVED = 2,
    NMT_PLAYER_ID = 3,
    NMT_GAME_DESCRIPTION = 4,
    NMT_PLAYER_DESCRIPTION = 5,
    NMT_PLAYER_DESCRIPTION_ACK = 6,
    NMT_PLAYER_READY = 7,
    NMT_START_GAME = 8,
    NMT_PLAYER_LOADED = 9,
    NMT_START_PLAYING = 10,
    NMT_CHAT = 11,
    NMT_PING = 12,
    NMT_PING_REPLY = 13,
    NMT_END_CLIENT_CYCLE = 14,
    NMT_END_SERVER_CYCLE = 15,
    NMT_DATA_PACKET = 16,
    NMT_LAST = NMT_DATA_PACKET
};

// One exchange between a network client and the server: the 16-bit type, then
// the fields of the type in a fixed order, in one block that the sender hands
// to the transport as one guaranteed, ordered send.  Held by SharedRef from
// creation until the last holder lets go; like SharedRef itself, a message
// belongs to one thread at a time.
class NetMessage
{
public:
    explicit NetMessage(std::uint16_t type) : mType(type) {}
    virtual ~NetMessage() = default;

    std::uint16_t getType() const { return mType; }

    // Writes the whole message into a block of at least getSize bytes and
    // returns the position just behind the last byte written.
    std::uint8_t* write(std::uint8_t* buffer) const;
    // Restores the fields from a received block [buffer, end) that starts with
    // this message's type.  Returns the position just behind the last byte
    // read, or null when the block is shorter than its fields claim or a count
    // or size is out of bounds; the message's fields are then unusable.
    // Bytes behind the last field are not read.
    const std::uint8_t* read(const std::uint8_t* buffer, const std::uint8_t* end);
    std::size_t getSize() const;

protected:
    virtual std::uint8_t* writeFields(std::uint8_t* out) const { return out; }
    // `in` may be null (the type could not be read); return null then.
    virtual const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* /*end*/) { return in; }
    virtual std::size_t getFieldsSize() const { return 0; }

private:
    std::uint16_t mType;
};

using NetMessageRef = SharedRef<NetMessage>;
