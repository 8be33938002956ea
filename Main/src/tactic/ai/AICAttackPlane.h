#pragma once

#include "AICMoveTo.h"

#include <string>

// Chases a plane: the autopilot steers at the target's present position
// each step.  It finishes at the first update after the target died, left
// the battle or was removed.  Only loading builds it; the target is kept by
// name.
class AICAttackPlane : public AICMoveTo
{
public:
    int update() override;
    const std::string& getName() const override;
    // "TargetPlane", then the autopilot's part in the child "AICMoveTo".
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    const std::string& getTargetName() const { return mTargetName; }

private:
    std::string mTargetName;
};
