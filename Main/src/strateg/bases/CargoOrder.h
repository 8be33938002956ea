#pragma once

#include "ObjectAttribute.h"
#include "TextConvert.h"

#include <cstdint>
#include <list>
#include <string>

// One transport of goods or people from a source base to a destination base.
// A plain record copied by value; the source base's cargo manager files it.
struct CargoOrder
{
    // What `Status` says.
    enum State : std::int32_t
    {
        WAITING = 0,
        LOADING = 1,
        UNLOADING = 2,
        DONE = 3,
        NO_ROOM = 4
    };
    static constexpr const char* MEN = "Men";
    static constexpr const char* OIL = "Oil";

    CargoOrder(std::int32_t destBaseId, std::int32_t srcBaseId, const std::string& cargoType,
               const std::string& cargoId, float cargoWeight, std::int32_t cargoQuantity);

    // The localised text of the status for the cargo windows.
    StringW getStatusText() const;
    // The string-table key behind getStatusText.
    std::string getStatusKey() const;

    bool isMen() const { return CargoType == MEN; }
    bool isOil() const { return CargoId == OIL; }
    // Counted in pieces rather than weighed.
    bool isPieces() const { return CargoQuantity != 0; }
    // The seven keys of an order in a saved list: "DestBaseId", "SrcBaseId",
    // "Status", "CargoType", "CargoId", "CargoWeight", "CargoQuantity".
    void save(const ObjectAttributeRef& node) const;
    // A missing or mistyped key (logged under `function`) reads as its zero.
    static CargoOrder read(const ObjectAttributeRef& node, const char* function);

    bool sameGood(const CargoOrder& other) const
    {
        return CargoId == other.CargoId && CargoType == other.CargoType;
    }

    std::int32_t DestBaseId;
    std::int32_t SrcBaseId;
    std::string CargoType;   // "Resources", "Ammos", ... or "Men"
    std::string CargoId;     // the good, or for people their kind ("Seamen")
    float CargoWeight;       // people: their number
    std::int32_t CargoQuantity;
    std::int32_t Status = WAITING;
};

// The orders of one destination in the order they were given.  A list keeps
// the other orders where they are while one is erased.
using CargoOrderList = std::list<CargoOrder>;
