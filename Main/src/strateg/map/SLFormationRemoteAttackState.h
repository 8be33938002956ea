#pragma once

#include "SLMapState.h"

#include <cstdint>

// "FormationRemoteAttack": the formation window's attack order for a
// formation that another one carries; the next right click detaches it and
// sends it against the formation marker or the base under the cursor, or
// to the point there at once.  A left press gives up.  Leaving restores the
// cursor and deselects the formation.
class SLFormationRemoteAttackState : public SLMapState
{
public:
    static constexpr const char* NAME = "FormationRemoteAttack";

    explicit SLFormationRemoteAttackState(std::int32_t formationId);
    ~SLFormationRemoteAttackState() override;

    // Without the formation the map goes back to "Starting".
    SLMapState* onEnter() override;
    std::string getName() const override { return NAME; }
    SLMapState* onRightRelease(float cx, float cy) override;
    SLMapState* onLeftPress(float cx, float cy) override;

private:
    std::int32_t mFormationId;
};
