#pragma once

#include "AICommand.h"

// Moves the aircraft towards a height by a fixed amount per update, from
// the height it set last: whatever else lifts or drops the aircraft in
// between is overruled.
class AICAdjustHeight : public virtual AICommand
{
public:
    AICAdjustHeight() = default;
    AICAdjustHeight(float targetHeight, float verticalDelta)
        : mTargetHeight(targetHeight), mVerticalDelta(verticalDelta)
    {
    }

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

private:
    float mTargetHeight = 0.0f;
    float mPreviousHeight = 0.0f;
    float mVerticalDelta = 0.01f;
};
