#pragma once

#include "AICommand.h"

#include <string>
#include <utility>

// Drives a named set of the unit's movable parts (flaps, bay doors) to a
// state and finishes when the set has reached it; a unit without the set
// finishes at once.
class AICComponentMove : public virtual AICommand
{
public:
    AICComponentMove() = default;
    AICComponentMove(std::string componentName, float targetValue)
        : mComponentName(std::move(componentName)), mTargetValue(targetValue)
    {
    }

    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

private:
    std::string mComponentName;
    float mTargetValue = 0.0f;
};
