#pragma once

#include "SLMapState.h"

#include <cstdint>

// "FormationAttack": the formation popup's attack order for the first
// selected formation; the next right click sends it against the formation
// marker and the base under the cursor.  A left press gives up.  Leaving
// restores the cursor and deselects the formation.
class SLFormationAttackState : public SLMapState
{
public:
    static constexpr const char* NAME = "FormationAttack";

    SLFormationAttackState();
    ~SLFormationAttackState() override;

    // Without a formation the map goes back to "Starting".
    SLMapState* onEnter() override;
    std::string getName() const override { return NAME; }
    SLMapState* onRightRelease(float cx, float cy) override;
    SLMapState* onLeftPress(float cx, float cy) override;

    std::int32_t getFormationId() const { return mFormationId; }

private:
    std::int32_t mFormationId = -1;
};
