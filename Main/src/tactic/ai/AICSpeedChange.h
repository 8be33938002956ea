#pragma once

#include "AICommand.h"

// Brings the aircraft's speed to a target evenly, over a time or over a
// distance, and ends within one step of it rather than exactly on it.
class AICSpeedChange : public virtual AICommand
{
public:
    enum Condition : int
    {
        WITHIN_SECONDS = 0,
        WITHIN_DISTANCE = 1,
    };

    AICSpeedChange() = default;
    AICSpeedChange(float targetSpeed, float targetCondition, float acceleration, int activateType)
        : mTargetSpeed(targetSpeed), mTargetCondition(targetCondition), mAcceleration(acceleration),
          mActivateType(activateType)
    {
    }

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    float getAcceleration() const { return mAcceleration; }

private:
    float mTargetSpeed = 0.0f;
    float mTargetCondition = 0.0f;
    float mAcceleration = 0.0f;
    int mActivateType = WITHIN_DISTANCE;
};
