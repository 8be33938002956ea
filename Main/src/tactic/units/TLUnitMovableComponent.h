#pragma once

#include "TLUnitMeshComponent.h"

#include <map>

// A part that turns, slides or shows itself with the state of its set
// (landing gear, bay doors, ailerons).  The state runs from -1 to 1; the
// part's delays, full time and optional timeline shape its motion within
// the set's common time.  Main thread only.
class TLUnitMovableComponent : public TLUnitMeshComponent
{
public:
    enum MotionType : std::int32_t
    {
        MOTION_ROTATE = 0,
        MOTION_SLIDE = 1,
        MOTION_VISIBILITY = 2,
    };

    struct Keyframe
    {
        float mState = 0.0f;
        std::int32_t mFunc = 0;
    };
    using Timeline = std::multimap<float, Keyframe>;

    // Throws an engine exception (code 4) for a port without a usable "SPort":
    // none, an unknown motion, or numbers that would move the part past the
    // battle's limits.
    explicit TLUnitMovableComponent(const ObjectAttributeRef& port, const std::string& templateName = std::string());
    ~TLUnitMovableComponent() override;

    void setUnit(TLUnit* unit) override;
    void attachEntity() override;
    virtual void bindMotionDescription(const ObjectAttributeRef& node, bool loading);
    virtual bool save(const ObjectAttributeRef& node);
    virtual bool load(const ObjectAttributeRef& node);

    void applyState(float state);
    // Lengthens the part's motion so it ends at `time`, the set's time.
    void extendTo(float time);
    float getTotalTime() const;
    // The motion fraction in [-1, 1] for a state.
    float motionFraction(float state) const;

    // Keyframes separated by ";": a state alone, or state "-" function
    // letter and duration ("0.5-l2").
    static Timeline parseTimeline(const std::string& text);

    std::string mSetName;
    std::int32_t mMotionType = MOTION_ROTATE;
    Ogre::Vector3 mPivotPoint = Ogre::Vector3::ZERO;
    Ogre::Vector3 mAxis = Ogre::Vector3::ZERO;
    float mMinTransformValue = 0.0f;
    float mMaxTransformValue = 0.0f;
    float mDelayBefore = 0.0f;
    float mFullTime = 1.0f;
    float mDelayAfter = 0.0f;
    Timeline mTimeline;

private:
    void checkReach(const Ogre::Vector3& secondPoint) const;
    // The largest keyframe state in magnitude; 0 without a timeline.
    float largestState() const;
};
