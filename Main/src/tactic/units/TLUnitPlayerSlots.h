#pragma once

#include <cstdint>

class TLUnit;

// Which network player flies an aircraft or commands a ship, as the plane
// and ship cameras keep their seat tables.  The cameras install it; without
// one every unit is steered by its owner.  Main thread only.
class TLUnitPlayerSlots
{
public:
    virtual ~TLUnitPlayerSlots() = default;

    // Both answer the unit's owner for a unit that no seat table holds.
    virtual std::int32_t getPlanePlayerSlot(const TLUnit& unit) const = 0;
    virtual std::int32_t getShipPlayerSlot(const TLUnit& unit) const = 0;

    // The installed view's plane seat of the unit; its owner without a view.
    static std::int32_t planeSlotOf(const TLUnit& unit);

    // Not owned; null removes the view.
    static void install(const TLUnitPlayerSlots* slots) { msSlots = slots; }
    static const TLUnitPlayerSlots* get() { return msSlots; }

private:
    static inline const TLUnitPlayerSlots* msSlots = nullptr;
};
