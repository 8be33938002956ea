#pragma once

#include "AICPitchTo.h"

// Changes height by diving or climbing at 35 degrees, then levels off with
// the height it spent reaching that angle left in hand.  It ends by putting
// a level flight that holds the new height, and a pitch back to level, at
// the back of its queue; a descent whose next command must start level (a
// landing's steps near the water) puts them straight behind itself instead.
class AICDiveClimb : public AICPitchTo
{
public:
    enum Height : int
    {
        RELATIVE_TO_START = 0,
        ABSOLUTE_HEIGHT = 1,
    };
    enum Phase : int
    {
        PITCHING = 0,
        // Half the change was done before the angle was reached.
        LEVELLING_EARLY = 1,
        AT_ANGLE = 2,
    };

    AICDiveClimb() = default;
    AICDiveClimb(float targetHeight, int activateType, bool levelStraightAfter = false)
        : mTargetHeight(targetHeight), mHeightType(activateType), mLevelStraightAfter(levelStraightAfter)
    {
    }

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    int getPhase() const { return mPhase; }
    float getDeltaHeight() const { return mDeltaHeight; }

private:
    float choosePitchTarget(float height);
    void queueLevelFlight();

    float mInitialHeight = 0.0f;
    float mTargetHeight = 0.0f;
    float mDeltaHeight = 0.0f;
    float mPreviousPitchTarget = 0.0f;
    int mPhase = PITCHING;
    int mHeightType = RELATIVE_TO_START;
    bool mLevelStraightAfter = false;
};
