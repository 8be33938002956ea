#pragma once

#include "AIOrder.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

// Dive-bombs a point, or a unit that stands still: climb or descend to an
// attack height, line up, open the bays, dive at 50 degrees, release when
// the bombs' impact point reaches the target, pull out, close the bays and
// fly away.  A target unit is held by name and looked up at each use; one
// that starts to move hands the attack over to the moving form of it.
class AIODiveBombing : public AIOrderEx
{
public:
    // Where the dive begins and how the bombs fall from it, for an
    // aircraft of speed `speed` and pitch rate `pitchRate` at height
    // `height` diving at 50 degrees.
    struct DiveRelease
    {
        // Level distances from the dive's start to its pull-out point
        // (`reach`) and to the release point (`release`).
        float reach = 0.0f;
        float release = 0.0f;
        // The bombs' level speed at release and their fall time.
        float bombSpeed = 0.0f;
        float fallTime = 0.0f;

        // The level distance from the target at which to start the dive.
        float startDistance() const { return reach - release + bombSpeed * fallTime; }
    };
    static DiveRelease diveRelease(float speed, float pitchRate, float height);

    AIODiveBombing() = default;
    // `target` may be null: the point alone is attacked.
    AIODiveBombing(const Ogre::Vector3& targetPos, const TLUnit* target, std::int32_t framesDelay);
    AIODiveBombing(const Ogre::Vector3& targetPos, std::int32_t framesDelay);

    bool registerStates() override;
    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    // Order functions.  Whether to start the dive now.
    static bool checkPos(AIOrder* order);
    // Whether to release now.
    static bool checkHeight(AIOrder* order);
    // Whether the dive must end now (the pull-out would go too low).
    static bool checkHeightOut(AIOrder* order);

    const std::string& getTargetUnitName() const { return mTargetUnitName; }
    const Ogre::Vector3& getTargetPos() const { return mTargetPos; }
    std::int32_t getFramesDelay() const { return mFramesDelay; }
    bool isDelayNow() const { return mIsDelayNow; }
    float getTargetPosDistance() const { return mTargetPosDistance; }
    std::int32_t getDistanceIncreasingFrames() const { return mDistanceIncreasingFrames; }

private:
    // The registered unit of the target's name; null when there is none.
    TLUnit* findTarget() const;
    void buildPlan();
    // Whether the attack is to become the moving one now; draws one number.
    bool shouldHandOver();

    std::string mTargetUnitName;
    std::int32_t mFramesDelay = 0;
    bool mIsDelayNow = false;
    Ogre::Vector3 mTargetPos = Ogre::Vector3::ZERO;
    float mTargetPosDistance = 1000000.0f;
    std::int32_t mDistanceIncreasingFrames = 0;
};
