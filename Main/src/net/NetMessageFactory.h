#pragma once

#include "NetMessage.h"

#include <cstddef>
#include <cstdint>

// Restores a received block of `size` bytes into the message its leading
// 16-bit type names.  Null for a type above the known ones and for a block
// whose fields run past its end or carry counts and sizes out of bounds; the
// receiver logs and drops it.  Never reads outside the block.
NetMessageRef NetMessageFactory(const void* buffer, std::size_t size);

// A new message of the type, with its fields at their defaults; null for an
// unknown type.
NetMessageRef createNetMessage(std::uint16_t type);

// The type a received block starts with, read without restoring the message,
// so a receiver can drop what it would ignore before paying for its fields.
// False when the block is too short to hold one.
bool readNetMessageType(const void* buffer, std::size_t size, std::uint16_t& type);
