#pragma once

#include "AICJustFly.h"

// Flies on along the nose until the summed length of its steps reaches the
// distance it was given; a distance of 0 still flies one step.
class AICJustFlyDistance : public AICJustFly
{
public:
    AICJustFlyDistance() = default;
    explicit AICJustFlyDistance(float neededDistance) : mNeededDistance(neededDistance) {}

    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    float getCurrentDistance() const { return mCurrentDistance; }

private:
    float mNeededDistance = 0.0f;
    float mCurrentDistance = 0.0f;
};
