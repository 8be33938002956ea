#pragma once

#include "AIOrder.h"

#include <string>

// A full roll to a side the synchronised draw picks, from level flight.
class AIOBarrelRoll : public AIOrder
{
public:
    int onEvent(int event) override;
    const std::string& getName() const override;
};
