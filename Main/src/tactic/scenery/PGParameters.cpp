/*
 * Stores each setting as a type tag and 32 raw bits, and converts on reading according to the tag.
 * The setters go through canSet() and write only the bits, so the tags laid down by the
 * constructor stay as they are.
 */
#include "PGParameters.h"

#include <cstring>

namespace
{
std::uint32_t floatBits(float value)
{
    // Copies the representation, not the value: 1.0f becomes 0x3F800000, where a cast would give
    // 1.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bitsFloat(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

PGParameters::Entry floatEntry(float value)
{
    return {PGParameters::TYPE_FLOAT, floatBits(value)};
}
}

// The position in this list is the Index value, so the order must follow the enum: the fifth entry
// is P_OCTAVES, the last P_DISPLACE.
PGParameters::PGParameters()
    : mEntries{floatEntry(9.0f),   floatEntry(0.607f), floatEntry(0.38f), floatEntry(0.1f),
               {TYPE_INT, 4},      floatEntry(0.0f),   floatEntry(1.4f),  floatEntry(1.27f),
               floatEntry(7.0f),   floatEntry(84.0f),  floatEntry(12.0f), floatEntry(0.17f),
               floatEntry(0.27f),  floatEntry(0.26f),  floatEntry(0.75f), {TYPE_BOOL, 1}}
{
}

PGParameters::Type PGParameters::getType(int index) const
{
    if (index < 0 || index >= P_COUNT)
        return TYPE_BOOL;
    return static_cast<Type>(mEntries[index].type);
}

float PGParameters::getFloat(int index) const
{
    switch (getType(index))
    {
    case TYPE_FLOAT:
        return bitsFloat(mEntries[index].bits);
    case TYPE_INT:
        return static_cast<float>(getInt(index));
    // An index out of range also lands here, since getType() calls it a boolean, and getBool()
    // makes it 0.
    default:
        return getBool(index) ? 1.0f : 0.0f;
    }
}

std::int32_t PGParameters::getInt(int index) const
{
    if (index < 0 || index >= P_COUNT)
        return 0;
    if (getType(index) == TYPE_FLOAT)
    {
        // A float beyond the integers' range would be undefined to convert.
        const float value = bitsFloat(mEntries[index].bits);
        // Written as a negation so that NaN, which fails both comparisons, gives 0 as well. Values
        // in range are cut towards zero: -1.9 reads -1.
        if (!(value > -2147483648.0f && value < 2147483648.0f))
            return 0;
        return static_cast<std::int32_t>(value);
    }
    if (getType(index) == TYPE_BOOL)
        return mEntries[index].bits != 0 ? 1 : 0;
    return static_cast<std::int32_t>(mEntries[index].bits);
}

bool PGParameters::getBool(int index) const
{
    if (index < 0 || index >= P_COUNT)
        return false;
    // Compared as a float because -0.0 has a bit set and must still read false.
    if (getType(index) == TYPE_FLOAT)
        return bitsFloat(mEntries[index].bits) != 0.0f;
    return mEntries[index].bits != 0;
}

bool PGParameters::canSet(int index, Type type) const
{
    // The range test cannot be left to getType(): its TYPE_BOOL for a bad index would let
    // setBool() write outside the array.
    return index >= 0 && index < P_COUNT && getType(index) == type;
}

bool PGParameters::setFloat(int index, float value)
{
    if (!canSet(index, TYPE_FLOAT))
        return false;
    mEntries[index].bits = floatBits(value);
    return true;
}

bool PGParameters::setInt(int index, std::int32_t value)
{
    if (!canSet(index, TYPE_INT))
        return false;
    mEntries[index].bits = static_cast<std::uint32_t>(value);
    return true;
}

bool PGParameters::setBool(int index, bool value)
{
    if (!canSet(index, TYPE_BOOL))
        return false;
    mEntries[index].bits = value ? 1u : 0u;
    return true;
}
