#pragma once

#include "TLUnitWatch.h"

#include <array>
#include <cstdint>

class TLUnit;

// The nine player slots' units that the plane and the ship camera each keep:
// battle state, read alike on every machine.
using TLSeatTable = std::array<TLUnitWatch, 9>;

// Slots holding a unit.
int countSeated(const TLSeatTable& seats);
// In a network battle, for a unit of the local side, the first slot holding
// it; otherwise (and when none does) its owner.
std::int32_t seatOfUnit(const TLSeatTable& seats, const TLUnit& unit);
