/*
 * Turns numbers and texts into bytes and back, independent of the machine's byte order and
 * alignment. Encoders trust that the block was sized with the matching sizeOf and do no bounds
 * check, while decoders check against the block's end. A decoder stores its result only once the
 * field is known to fit, and a null passed in comes out as null, which is what lets callers chain
 * them.
 */
#include "NetField.h"

#include <cstring>

std::uint8_t* NetVarIntField::encode(std::uint8_t* out, std::uint32_t value)
{
    // The cast keeps the low eight bits, of which the top one is the continuation mark: 300 goes
    // out as 0xAC, then 0x02.
    while (value >= 0x80)
    {
        *out++ = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<std::uint8_t>(value);
    return out;
}

const std::uint8_t* NetVarIntField::decode(const std::uint8_t* in, const std::uint8_t* end, std::uint32_t& value)
{
    if (!in)
        return nullptr;
    std::uint32_t result = 0;
    unsigned shift = 0;
    while (in < end)
    {
        const std::uint8_t byte = *in++;
        // Groups beyond the 32nd bit are dropped; a shift by 32 or more would be undefined.
        if (shift < 32)
            result |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
        {
            value = result;
            return in;
        }
        // The shift stops at 35, so a long run of continuation bytes cannot wrap it round to a
        // small value again.
        if (shift < 32)
            shift += 7;
    }
    return nullptr;
}

std::size_t NetVarIntField::sizeOf(std::uint32_t value)
{
    // Zero still takes one byte, as encode writes a last group in any case.
    std::size_t size = 1;
    while (value >= 0x80)
    {
        value >>= 7;
        ++size;
    }
    return size;
}

std::uint8_t* NetWideStringField::encode(std::uint8_t* out, const StringW& value)
{
    // Counts UTF-16 units, not characters: a surrogate pair counts as two.
    out = NetVarIntField::encode(out, static_cast<std::uint32_t>(value.size()));
    for (const char16_t unit : value)
        out = NetRaw::writeU16(out, static_cast<std::uint16_t>(unit));
    return out;
}

const std::uint8_t* NetWideStringField::decode(const std::uint8_t* in, const std::uint8_t* end, StringW& value)
{
    std::uint32_t count = 0;
    in = NetVarIntField::decode(in, end, count);
    // Also catches the null of a failed count. Testing before the resize means that a count the
    // block cannot hold allocates nothing.
    if (!NetRaw::fits(in, end, count, 2))
        return nullptr;
    value.resize(count);
    for (char16_t& unit : value)
    {
        // Joined byte by byte because the text may start at an odd address: 0x41, 0x04 gives
        // 0x0441.
        unit = static_cast<char16_t>(in[0] | (in[1] << 8));
        in += 2;
    }
    return in;
}

std::size_t NetWideStringField::sizeOf(const StringW& value)
{
    return NetVarIntField::sizeOf(static_cast<std::uint32_t>(value.size())) + 2 * value.size();
}

std::uint8_t* NetNarrowStringField::encode(std::uint8_t* out, const std::string& value)
{
    out = NetVarIntField::encode(out, static_cast<std::uint32_t>(value.size()));
    std::memcpy(out, value.data(), value.size());
    return out + value.size();
}

const std::uint8_t* NetNarrowStringField::decode(const std::uint8_t* in, const std::uint8_t* end,
                                                 std::string& value)
{
    std::uint32_t count = 0;
    in = NetVarIntField::decode(in, end, count);
    if (!NetRaw::fits(in, end, count, 1))
        return nullptr;
    // The explicit length keeps zero bytes inside the text.
    value.assign(reinterpret_cast<const char*>(in), count);
    return in + count;
}

std::size_t NetNarrowStringField::sizeOf(const std::string& value)
{
    return NetVarIntField::sizeOf(static_cast<std::uint32_t>(value.size())) + value.size();
}

namespace NetRaw
{
std::uint8_t* writeU8(std::uint8_t* out, std::uint8_t value)
{
    *out = value;
    return out + 1;
}

std::uint8_t* writeU16(std::uint8_t* out, std::uint16_t value)
{
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    return out + 2;
}

std::uint8_t* writeU32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return out + 4;
}

const std::uint8_t* readU8(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t& value)
{
    if (!fits(in, end, 1, 1))
        return nullptr;
    value = in[0];
    return in + 1;
}

const std::uint8_t* readU16(const std::uint8_t* in, const std::uint8_t* end, std::uint16_t& value)
{
    if (!fits(in, end, 1, 2))
        return nullptr;
    value = static_cast<std::uint16_t>(in[0] | (in[1] << 8));
    return in + 2;
}

const std::uint8_t* readU32(const std::uint8_t* in, const std::uint8_t* end, std::uint32_t& value)
{
    if (!fits(in, end, 1, 4))
        return nullptr;
    value = 0;
    // Each byte is widened before the shift; as a plain int, a byte of 0x80 or more shifted by 24
    // would not fit.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return in + 4;
}
}
