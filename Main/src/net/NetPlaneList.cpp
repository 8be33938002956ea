/*
 * Writes and reads a player's planes as a count followed by one name and one rack byte for each.
 * The order of the entries is kept, and getSize() must follow the same layout as write().
 */
#include "NetPlaneList.h"

#include "NetField.h"

namespace
{
// The smallest entry: an empty name's count byte and the rack byte.
const std::uint64_t MIN_ENTRY_BYTES = 2;
}

std::uint8_t* NetPlaneList::write(std::uint8_t* out)
{
    out = NetVarIntField::encode(out, static_cast<std::uint32_t>(mEntries.size()));
    for (const NetPlaneEntry& entry : mEntries)
    {
        out = NetNarrowStringField::encode(out, entry.getTypeName());
        out = NetRaw::writeU8(out, entry.getRack());
    }
    return out;
}

const std::uint8_t* NetPlaneList::read(const std::uint8_t* in, const std::uint8_t* end)
{
    std::uint32_t count = 0;
    in = NetVarIntField::decode(in, end, count);
    if (!NetRaw::fits(in, end, count, MIN_ENTRY_BYTES))
        return nullptr;
    // Reserving comes after the test above, so a false count cannot ask for a huge allocation.
    mEntries.reserve(mEntries.size() + count);
    for (std::uint32_t i = 0; i < count && in; ++i)
    {
        std::string typeName;
        std::uint8_t rack = 0;
        in = NetNarrowStringField::decode(in, end, typeName);
        in = NetRaw::readU8(in, end, rack);
        // An entry cut short is left out, though the ones read before it stay in the list.
        if (in)
            mEntries.emplace_back(std::move(typeName), rack);
    }
    return in;
}

std::size_t NetPlaneList::getSize()
{
    std::size_t size = NetVarIntField::sizeOf(static_cast<std::uint32_t>(mEntries.size()));
    for (const NetPlaneEntry& entry : mEntries)
        size += NetNarrowStringField::sizeOf(entry.getTypeName()) + 1;
    return size;
}
