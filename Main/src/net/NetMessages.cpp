/*
 * Gives each message its form on the wire. writeFields() puts the fields end to end, readFields()
 * takes them back in the same order, and getFieldsSize() tells beforehand how many bytes the
 * writing will fill. Nothing on the wire names or separates the fields, so a field added, moved or
 * resized in one of the three must change in the other two, on every machine of the session.
 * Positions are handed from call to call, and a null position stands for a block that could not be
 * read.
 */
#include "NetMessages.h"

#include "NetField.h"

#include <cstring>

namespace
{
using Byte = std::uint8_t;

Byte* putVar(Byte* out, std::uint32_t value) { return NetVarIntField::encode(out, value); }
const Byte* getVar(const Byte* in, const Byte* end, std::uint32_t& value)
{
    return NetVarIntField::decode(in, end, value);
}
std::size_t varSize(std::uint32_t value) { return NetVarIntField::sizeOf(value); }

// Any byte but 0 reads as true, while the writers here put 0 or 1. The position goes back as
// readU8 left it, so a failure reaches the caller.
const Byte* getFlag(const Byte* in, const Byte* end, bool& flag)
{
    std::uint8_t byte = 0;
    in = NetRaw::readU8(in, end, byte);
    flag = byte != 0;
    return in;
}

// Each ping entry is two varints of at least one byte each.
const std::uint64_t MIN_PING_ENTRY_BYTES = 2;
}

Byte* NetMsgPlayerCreated::writeFields(Byte* out) const
{
    // The description goes last and writes as many bytes as its payload needs, so the position it
    // returns is the message's end.
    out = putVar(out, number);
    out = putVar(out, playerId);
    out = NetWideStringField::encode(out, name);
    out = NetRaw::writeU8(out, ready ? 1 : 0);
    return description.write(out);
}

const Byte* NetMsgPlayerCreated::readFields(const Byte* in, const Byte* end)
{
    in = getVar(in, end, number);
    in = getVar(in, end, playerId);
    in = NetWideStringField::decode(in, end, name);
    in = getFlag(in, end, ready);
    // One test covers the four reads above, as the position is passed through all of them.
    return in ? description.read(in, end) : nullptr;
}

std::size_t NetMsgPlayerCreated::getFieldsSize() const
{
    // The lone 1 is the ready flag's byte.
    return varSize(number) + varSize(playerId) + NetWideStringField::sizeOf(name) + 1 + description.getSize();
}

Byte* NetMsgPlayerRemoved::writeFields(Byte* out) const { return putVar(out, number); }
const Byte* NetMsgPlayerRemoved::readFields(const Byte* in, const Byte* end) { return getVar(in, end, number); }
std::size_t NetMsgPlayerRemoved::getFieldsSize() const { return varSize(number); }

Byte* NetMsgPlayerId::writeFields(Byte* out) const { return putVar(putVar(out, number), playerId); }
const Byte* NetMsgPlayerId::readFields(const Byte* in, const Byte* end)
{
    // Nested calls run from the inside out: the number is read first, and the id starts where it
    // ended.
    return getVar(getVar(in, end, number), end, playerId);
}
std::size_t NetMsgPlayerId::getFieldsSize() const { return varSize(number) + varSize(playerId); }

Byte* NetMsgGameDescription::writeFields(Byte* out) const
{
    // A fixed block without a length in front: both sides must agree on SIZE.
    std::memcpy(out, description.data(), NetGameDescription::SIZE);
    return out + NetGameDescription::SIZE;
}

const Byte* NetMsgGameDescription::readFields(const Byte* in, const Byte* end)
{
    // memcpy checks nothing, so the room left is tested before the copy.
    if (!NetRaw::fits(in, end, NetGameDescription::SIZE, 1))
        return nullptr;
    std::memcpy(description.data(), in, NetGameDescription::SIZE);
    return in + NetGameDescription::SIZE;
}

std::size_t NetMsgGameDescription::getFieldsSize() const { return NetGameDescription::SIZE; }

Byte* NetMsgPlayerDescription::writeFields(Byte* out) const
{
    // Read from the inside out, the order is number, description, version.
    return putVar(description.write(putVar(out, number)), version);
}

const Byte* NetMsgPlayerDescription::readFields(const Byte* in, const Byte* end)
{
    in = getVar(in, end, number);
    in = in ? description.read(in, end) : nullptr;
    return getVar(in, end, version);
}

std::size_t NetMsgPlayerDescription::getFieldsSize() const
{
    return varSize(number) + description.getSize() + varSize(version);
}

Byte* NetMsgPlayerDescriptionAck::writeFields(Byte* out) const { return putVar(putVar(out, number), version); }
const Byte* NetMsgPlayerDescriptionAck::readFields(const Byte* in, const Byte* end)
{
    return getVar(getVar(in, end, number), end, version);
}
std::size_t NetMsgPlayerDescriptionAck::getFieldsSize() const { return varSize(number) + varSize(version); }

Byte* NetMsgPlayerReady::writeFields(Byte* out) const { return NetRaw::writeU8(putVar(out, number), ready ? 1 : 0); }
const Byte* NetMsgPlayerReady::readFields(const Byte* in, const Byte* end)
{
    return getFlag(getVar(in, end, number), end, ready);
}
std::size_t NetMsgPlayerReady::getFieldsSize() const { return varSize(number) + 1; }

Byte* NetMsgStartGame::writeFields(Byte* out) const { return NetRaw::writeU32(out, seed); }
const Byte* NetMsgStartGame::readFields(const Byte* in, const Byte* end) { return NetRaw::readU32(in, end, seed); }
// The seed travels as a plain 32-bit value, not as a varint, so its size does not depend on it.
std::size_t NetMsgStartGame::getFieldsSize() const { return 4; }

Byte* NetMsgChat::writeFields(Byte* out) const { return NetWideStringField::encode(putVar(out, number), text); }
const Byte* NetMsgChat::readFields(const Byte* in, const Byte* end)
{
    return NetWideStringField::decode(getVar(in, end, number), end, text);
}
std::size_t NetMsgChat::getFieldsSize() const { return varSize(number) + NetWideStringField::sizeOf(text); }

Byte* NetMsgPing::writeFields(Byte* out) const
{
    // The count leads because nothing else marks where the pairs end and the tick begins.
    out = putVar(out, static_cast<std::uint32_t>(pings.size()));
    for (const auto& [player, milliseconds] : pings)
        out = putVar(putVar(out, player), milliseconds);
    return putVar(out, tick);
}

const Byte* NetMsgPing::readFields(const Byte* in, const Byte* end)
{
    std::uint32_t count = 0;
    in = getVar(in, end, count);
    // The count is the sender's claim. It is tested at the smallest entry size before the loop;
    // longer entries can still run out of bytes, and then a null `in` ends the loop.
    if (!NetRaw::fits(in, end, count, MIN_PING_ENTRY_BYTES))
        return nullptr;
    // Without this, pings from an earlier read would mix with the new ones.
    pings.clear();
    for (std::uint32_t i = 0; i < count && in; ++i)
    {
        std::uint32_t player = 0;
        std::uint32_t milliseconds = 0;
        in = getVar(getVar(in, end, player), end, milliseconds);
        // A player number sent twice keeps its last value, so the map can end up smaller than the
        // count.
        pings[player] = milliseconds;
    }
    return getVar(in, end, tick);
}

std::size_t NetMsgPing::getFieldsSize() const
{
    // With no pings and a tick of 0 the fields take 2 bytes: one for the count and one for the
    // tick.
    std::size_t size = varSize(static_cast<std::uint32_t>(pings.size()));
    for (const auto& [player, milliseconds] : pings)
        size += varSize(player) + varSize(milliseconds);
    return size + varSize(tick);
}

Byte* NetMsgPingReply::writeFields(Byte* out) const { return putVar(putVar(out, number), tick); }
const Byte* NetMsgPingReply::readFields(const Byte* in, const Byte* end)
{
    return getVar(getVar(in, end, number), end, tick);
}
std::size_t NetMsgPingReply::getFieldsSize() const { return varSize(number) + varSize(tick); }

Byte* NetMsgEndClientCycle::writeFields(Byte* out) const { return putVar(putVar(out, cycle), packets); }
const Byte* NetMsgEndClientCycle::readFields(const Byte* in, const Byte* end)
{
    return getVar(getVar(in, end, cycle), end, packets);
}
std::size_t NetMsgEndClientCycle::getFieldsSize() const { return varSize(cycle) + varSize(packets); }

Byte* NetMsgEndServerCycle::writeFields(Byte* out) const { return putVar(putVar(out, cycle), packets); }
const Byte* NetMsgEndServerCycle::readFields(const Byte* in, const Byte* end)
{
    return getVar(getVar(in, end, cycle), end, packets);
}
std::size_t NetMsgEndServerCycle::getFieldsSize() const { return varSize(cycle) + varSize(packets); }
