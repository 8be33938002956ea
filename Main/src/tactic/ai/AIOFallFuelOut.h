#pragma once

#include "AIOrder.h"

#include <string>

// What an aircraft with empty tanks does: level the wings and glide down
// at 20 degrees until it meets the ground or the sea.  It never ends by
// itself, and a check of the unit's orders starts the glide afresh rather
// than dropping it.
class AIOFallFuelOut : public AIOrder
{
public:
    int onEvent(int event) override;
    const std::string& getName() const override;
};
