#pragma once

#include "TextConvert.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One typed field of a network message.  Writers fill a block that the sender
// sized with getSize.  Readers work on a block that another machine sent:
// each takes the block's end and answers null, having read nothing past it,
// when the field would run past the end.  A null `in` reads as failed, so a
// message reads its fields in a chain and checks once.  Every field kind offers the same
// operations as statics on plain values, which is how messages use them.
class NetField
{
public:
    virtual ~NetField() = default;
    virtual std::uint8_t* write(std::uint8_t* out) const = 0;
    virtual const std::uint8_t* read(const std::uint8_t* in, const std::uint8_t* end) = 0;
    virtual std::size_t getSize() const = 0;
};

// An unsigned 32-bit value in 7-bit groups, lowest first; every byte but the
// last has 0x80 set.  Negative numbers travel as their unsigned form (5 bytes).
class NetVarIntField : public NetField
{
public:
    explicit NetVarIntField(std::uint32_t value = 0) : mValue(value) {}

    std::uint32_t getValue() const { return mValue; }
    void setValue(std::uint32_t value) { mValue = value; }

    std::uint8_t* write(std::uint8_t* out) const override { return encode(out, mValue); }
    const std::uint8_t* read(const std::uint8_t* in, const std::uint8_t* end) override
    {
        return decode(in, end, mValue);
    }
    std::size_t getSize() const override { return sizeOf(mValue); }

    static std::uint8_t* encode(std::uint8_t* out, std::uint32_t value);
    // Stops at the first byte without 0x80; bits beyond 32 are dropped.  Null
    // when the block ends while bytes still announce a continuation.
    static const std::uint8_t* decode(const std::uint8_t* in, const std::uint8_t* end, std::uint32_t& value);
    static std::size_t sizeOf(std::uint32_t value);

private:
    std::uint32_t mValue;
};

// Text of UTF-16 units: a varint unit count, then the units little-endian,
// without terminator.
class NetWideStringField : public NetField
{
public:
    explicit NetWideStringField(StringW value = StringW()) : mValue(std::move(value)) {}

    const StringW& getValue() const { return mValue; }
    void setValue(const StringW& value) { mValue = value; }

    std::uint8_t* write(std::uint8_t* out) const override { return encode(out, mValue); }
    const std::uint8_t* read(const std::uint8_t* in, const std::uint8_t* end) override
    {
        return decode(in, end, mValue);
    }
    std::size_t getSize() const override { return sizeOf(mValue); }

    static std::uint8_t* encode(std::uint8_t* out, const StringW& value);
    static const std::uint8_t* decode(const std::uint8_t* in, const std::uint8_t* end, StringW& value);
    static std::size_t sizeOf(const StringW& value);

private:
    StringW mValue;
};

// Narrow (UTF-8) text: a varint byte count, then the bytes, without terminator.
class NetNarrowStringField : public NetField
{
public:
    explicit NetNarrowStringField(std::string value = std::string()) : mValue(std::move(value)) {}

    const std::string& getValue() const { return mValue; }
    void setValue(const std::string& value) { mValue = value; }

    std::uint8_t* write(std::uint8_t* out) const override { return encode(out, mValue); }
    const std::uint8_t* read(const std::uint8_t* in, const std::uint8_t* end) override
    {
        return decode(in, end, mValue);
    }
    std::size_t getSize() const override { return sizeOf(mValue); }

    static std::uint8_t* encode(std::uint8_t* out, const std::string& value);
    static const std::uint8_t* decode(const std::uint8_t* in, const std::uint8_t* end, std::string& value);
    static std::size_t sizeOf(const std::string& value);

private:
    std::string mValue;
};

// Raw fixed-width fields, little-endian and unaligned whatever the machine.
// Readers answer null when fewer bytes than the width are left.
namespace NetRaw
{
std::uint8_t* writeU8(std::uint8_t* out, std::uint8_t value);
std::uint8_t* writeU16(std::uint8_t* out, std::uint16_t value);
std::uint8_t* writeU32(std::uint8_t* out, std::uint32_t value);
const std::uint8_t* readU8(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t& value);
const std::uint8_t* readU16(const std::uint8_t* in, const std::uint8_t* end, std::uint16_t& value);
const std::uint8_t* readU32(const std::uint8_t* in, const std::uint8_t* end, std::uint32_t& value);

// Whether `count` items of at least `itemBytes` each can still follow `in`:
// what a count from the wire is checked against before anything is reserved.
inline bool fits(const std::uint8_t* in, const std::uint8_t* end, std::uint64_t count, std::uint64_t itemBytes)
{
    return in && in <= end && count * itemBytes <= static_cast<std::uint64_t>(end - in);
}
}
