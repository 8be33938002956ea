/*
 * Puts the 16-bit type before the fields and leaves these to the subclass hooks, whose size and
 * write must agree.
 */
#include "NetMessage.h"

#include "NetField.h"

std::uint8_t* NetMessage::write(std::uint8_t* buffer) const
{
    return writeFields(NetRaw::writeU16(buffer, mType));
}

const std::uint8_t* NetMessage::read(const std::uint8_t* buffer, const std::uint8_t* end)
{
    std::uint16_t type = 0;
    const std::uint8_t* in = NetRaw::readU16(buffer, end, type);
    // A failed type read passes on as null to readFields.
    if (in && type != mType)
        return nullptr;
    return readFields(in, end);
}

std::size_t NetMessage::getSize() const
{
    return sizeof(mType) + getFieldsSize();
}
