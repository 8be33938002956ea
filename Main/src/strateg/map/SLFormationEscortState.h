#pragma once

#include "SLMapState.h"

#include <cstdint>

// "FormationEscort": the formation popup's escort order for the first
// selected formation; the next right click sets it to escort the formation
// marker under the cursor and selects the escort again.  A left press
// gives up.
class SLFormationEscortState : public SLMapState
{
public:
    static constexpr const char* NAME = "FormationEscort";

    SLFormationEscortState();
    ~SLFormationEscortState() override;

    // Without a formation the map goes back to "Starting".
    SLMapState* onEnter() override;
    std::string getName() const override { return NAME; }
    SLMapState* onRightRelease(float cx, float cy) override;
    SLMapState* onLeftPress(float cx, float cy) override;

    std::int32_t getFormationId() const { return mFormationId; }

private:
    std::int32_t mFormationId = -1;
};
