#pragma once

#include "AICJustFly.h"
#include "AICPitchTo.h"

// Pitches to a pitch angle while flying on along the nose.
class AICFlyPitchTo : public AICJustFly, public AICPitchTo
{
public:
    AICFlyPitchTo() = default;
    AICFlyPitchTo(float pitchAngleTarget, int activateType) : AICPitchTo(pitchAngleTarget, activateType) {}

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;
};
