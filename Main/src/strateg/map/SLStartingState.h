#pragma once

#include "SLMapState.h"

// "Starting": the map's resting state, with no order pending.  A left click
// selects a formation marker, opens a battle or a base, or starts a
// selection frame; a right click opens a formation's popup or selects a
// zone.  Every state that gives up falls back to it.
class SLStartingState : public SLMapState
{
public:
    static constexpr const char* NAME = "Starting";

    std::string getName() const override { return NAME; }
    SLMapState* onLeftPress(float cx, float cy) override;
    SLMapState* onLeftRelease(float cx, float cy) override;
    SLMapState* onRightPress(float cx, float cy) override;
    SLMapState* onRightRelease(float cx, float cy) override;
};
