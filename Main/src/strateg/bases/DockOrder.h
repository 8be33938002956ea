#pragma once

#include "CargoHold.h"
#include "ObjectAttribute.h"

#include <cstdint>

// One unit of a transporter formation loading cargo orders at the docks.
struct UnitOrder
{
    // What `Work` says: 0 while the unit loads; 2 marks an entry being
    // cancelled.  No other value is ever stored.
    static constexpr std::int32_t LOADING = 0;
    static constexpr std::int32_t CANCELLED = 2;

    std::int32_t Formation = -1;
    std::int32_t Unit = -1;
    std::int32_t Work = LOADING;

    // "Formation", "Unit" and "Work" of `node` copied into the entry
    // (`copyIn`) or from it.
    void bindAttributes(const ObjectAttributeRef& node, bool copyIn);
};

// One job of the docks: an amount of one good put into a unit's hold from the
// base's store, or taken out of it into the store.
struct DockOrder
{
    // What `Type` says; any other value stays in the list and is never worked.
    static constexpr std::int32_t INTO_UNIT = 0;
    static constexpr std::int32_t OUT_OF_UNIT = 1;

    std::int32_t Type = INTO_UNIT;
    std::int32_t Unit = -1;
    // `mWeight` is what remains to move; for pieces `mAmount` too.
    CargoRecord Cargo;

    // "Type" and "Unit" of `node`, and the record in its child "Cargo"
    // (made when saving); false when the record is missing or damaged.
    bool bindAttributes(const ObjectAttributeRef& node, bool copyIn);
};
