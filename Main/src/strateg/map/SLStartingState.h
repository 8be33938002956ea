#pragma once

#include "SLMapState.h"

// "Starting": the map's resting state, with nothing selected and no order
// pending.  Every state that gives up falls back to it.
class SLStartingState : public SLMapState
{
public:
    static constexpr const char* NAME = "Starting";

    std::string getName() const override { return NAME; }
};
