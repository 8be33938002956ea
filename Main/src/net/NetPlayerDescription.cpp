/*
 * Converts a player's description to and from bytes and keeps its payload of the kind asked for.
 * The kind byte decides which payload class read() builds, and that class then reads the rest
 * itself.
 */
#include "NetPlayerDescription.h"

#include "NetField.h"
#include "NetForcesPayload.h"
#include "NetPlaneList.h"

NetForcesPayload& NetPlayerDescription::getForces()
{
    // Only this copy's reference is replaced; other copies of the description keep the old
    // payload. The cast below relies on the kind test.
    if (!payload || payload->getKind() != NPK_FORCES)
        payload = NetPlayerPayloadRef(new NetForcesPayload());
    return static_cast<NetForcesPayload&>(*payload);
}

NetPlaneList& NetPlayerDescription::getPlanes()
{
    if (!payload || payload->getKind() != NPK_PLANES)
        payload = NetPlayerPayloadRef(new NetPlaneList());
    return static_cast<NetPlaneList&>(*payload);
}

std::uint8_t* NetPlayerDescription::write(std::uint8_t* out) const
{
    out = NetRaw::writeU8(out, isAI ? 1 : 0);
    // A negative team survives the trip: -1 goes out as 0xFFFFFFFF and read() casts it back to -1.
    out = NetVarIntField::encode(out, static_cast<std::uint32_t>(team));
    out = NetRaw::writeU8(out, static_cast<std::uint8_t>(payload ? payload->getKind() : NPK_NONE));
    return payload ? payload->write(out) : out;
}

const std::uint8_t* NetPlayerDescription::read(const std::uint8_t* in, const std::uint8_t* end)
{
    std::uint8_t flag = 0;
    std::uint32_t teamBits = 0;
    std::uint8_t kind = NPK_NONE;
    in = NetRaw::readU8(in, end, flag);
    in = NetVarIntField::decode(in, end, teamBits);
    in = NetRaw::readU8(in, end, kind);
    isAI = flag != 0;
    team = static_cast<std::int32_t>(teamBits);
    // The old payload goes before the failure test, so a block cut short here leaves none behind.
    payload.setNull();
    if (!in)
        return nullptr;
    if (kind == NPK_FORCES)
        payload = NetPlayerPayloadRef(new NetForcesPayload());
    else if (kind == NPK_PLANES)
        payload = NetPlayerPayloadRef(new NetPlaneList());
    return payload ? payload->read(in, end) : in;
}

std::size_t NetPlayerDescription::getSize() const
{
    const std::size_t payloadSize = payload ? payload->getSize() : 0;
    // The 2 counts the AI flag and the kind byte, which are there even without a payload.
    return 2 + NetVarIntField::sizeOf(static_cast<std::uint32_t>(team)) + payloadSize;
}
