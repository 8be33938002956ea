/*
 * Counts the occupied entries of a seat table and looks up a unit's entry by comparing pointers; a
 * watch that returns null is an empty seat.
 */
#include "TLSeatTable.h"

#include "TLUnit.h"
#include "TLUnitHost.h"

int countSeated(const TLSeatTable& seats)
{
    int count = 0;
    for (const TLUnitWatch& unit : seats)
        count += unit.get() != nullptr ? 1 : 0;
    return count;
}

std::int32_t seatOfUnit(const TLSeatTable& seats, const TLUnit& unit)
{
    const TLUnitHost* host = TLUnitHost::get();
    // Without a host the owner's id is returned unsearched.
    if (host == nullptr || !host->isNetworkPlay() || unit.getPlayerId() != host->getMySidePlayerNum())
        return unit.getPlayerId();
    for (std::size_t slot = 0; slot < seats.size(); ++slot)
        if (seats[slot].get() == &unit)
            return static_cast<std::int32_t>(slot);
    return unit.getPlayerId();
}
