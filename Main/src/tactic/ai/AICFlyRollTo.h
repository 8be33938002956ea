#pragma once

#include "AICJustFly.h"
#include "AICRollTo.h"

// Rolls to a bank angle while flying on along the nose.
class AICFlyRollTo : public AICJustFly, public AICRollTo
{
public:
    AICFlyRollTo() = default;
    AICFlyRollTo(float rollAngleTarget, int hackParam) : AICRollTo(rollAngleTarget, hackParam) {}

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;
};
