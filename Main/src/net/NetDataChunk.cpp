#include "NetDataChunk.h"

#include "NetField.h"

std::uint8_t* NetDataChunk::writeWire(std::uint8_t* out) const
{
    out = NetRaw::writeU8(out, player);
    out = NetRaw::writeU16(out, size);
    std::memcpy(out, data, size);
    return out + size;
}

const std::uint8_t* NetDataChunk::readWire(const std::uint8_t* in, const std::uint8_t* end)
{
    std::uint16_t claimed = 0;
    in = NetRaw::readU8(in, end, player);
    in = NetRaw::readU16(in, end, claimed);
    if (claimed > MAX_DATA || !NetRaw::fits(in, end, claimed, 1))
        return nullptr;
    size = claimed;
    std::memcpy(data, in, size);
    // Command readers may run past the payload; they must find zeros there,
    // never what an earlier command left behind.
    std::memset(data + size, 0, MAX_DATA - size);
    mReadPastSize = false;
    return in + size;
}
