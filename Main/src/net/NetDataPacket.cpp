/*
 * Lays out a tactical command as three varints, cycle, pos and kind, followed by the chunk's own
 * wire form. Writing, reading and sizing must name the same fields in the same order, or the sized
 * block and its contents disagree.
 */
#include "NetDataPacket.h"

#include "NetField.h"

std::uint8_t* NetDataPacket::writeFields(std::uint8_t* out) const
{
    out = NetVarIntField::encode(out, cycle);
    out = NetVarIntField::encode(out, static_cast<std::uint32_t>(pos));
    out = NetVarIntField::encode(out, kind);
    return chunk.writeWire(out);
}

const std::uint8_t* NetDataPacket::readFields(const std::uint8_t* in, const std::uint8_t* end)
{
    std::uint32_t posBits = 0;
    std::uint32_t kindBits = 0;
    in = NetVarIntField::decode(in, end, cycle);
    in = NetVarIntField::decode(in, end, posBits);
    in = NetVarIntField::decode(in, end, kindBits);
    // An unnumbered packet's -1 travels as 4294967295 and becomes -1 again here.
    pos = static_cast<std::int32_t>(posBits);
    // The kind is 16 bits wide; the tactical level refuses kinds it does not know.
    kind = static_cast<std::uint16_t>(kindBits);
    return in ? chunk.readWire(in, end) : nullptr;
}

std::size_t NetDataPacket::getFieldsSize() const
{
    return NetVarIntField::sizeOf(cycle) + NetVarIntField::sizeOf(static_cast<std::uint32_t>(pos))
           + NetVarIntField::sizeOf(kind) + chunk.getWireSize();
}
