#pragma once

#include "AIOShipTracking.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <optional>
#include <string>

// Dive-bombs a unit that moves: the attack height allows for the aircraft's
// turn, the approach comes from behind the target, the dive leads the target
// by its speed and follows its turns, and each run misses by an error that
// the crew's skill narrows.  Until the dive begins, a target that starts or
// stops moving makes the plan start again.
class AIODiveBombingMoving : public AIOShipTracking
{
public:
    // A point and the heading to reach it with.
    struct Approach
    {
        Ogre::Vector3 point = Ogre::Vector3::ZERO;
        Ogre::Quaternion heading = Ogre::Quaternion::IDENTITY;
    };

    AIODiveBombingMoving() = default;
    AIODiveBombingMoving(const TLUnit* target, std::int32_t framesDelay);

    bool registerStates() override;
    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    // Order functions.  Whether to start the dive now (and where to aim).
    static bool checkPos(AIOrder* order);
    // Starts a new approach unless the nose points at the target.
    static bool setNoTurnBack(AIOrder* order);
    // Follows the target's turns in the dive; whether to release now.
    static bool checkHeight(AIOrder* order);

    // The attack height before its random step, for an aircraft of speed
    // `speed` and pitch rate `pitchRate`.
    static float attackHeight(float speed, float pitchRate);
    // The aiming error of a run of `unit` on `target`; draws as it goes.
    static Ogre::Vector3 aimingError(TLUnit& unit, const TLUnit& target);
    // Where to begin the attack from at height `height`; none when the
    // aircraft is far off and the target lies ahead of it.
    static std::optional<Approach> approach(TLUnit& unit, const TLUnit& target, float height);

    std::int32_t getFramesDelay() const { return mFramesDelay; }
    bool isDelayNow() const { return mIsDelayNow; }
    const Ogre::Vector3& getTargetPos() const { return mTargetPos; }
    const Ogre::Vector3& getMissVector() const { return mMissVector; }
    bool isNoTurnBack() const { return mNoTurnBack; }
    bool isTargetMoving() const { return mTargetIsMoving; }
    // Updates a target must hold its new moving state for before the plan is
    // built anew for it.
    static constexpr std::int32_t STATE_CHANGE_UPDATES = 30;
    float getTargetPosDistance() const { return mTargetPosDistance; }
    std::int32_t getDistanceIncreasingFrames() const { return mDistanceIncreasingFrames; }
    std::int32_t getStateChangeUpdates() const { return mStateChangeUpdates; }

private:
    void buildPlan();
    // Whether the target has held a moving state other than the plan's long
    // enough to plan again.
    bool targetChangedState(const TLUnit& target);
    void queueAttack(const TLUnit& target);
    // Turns the aircraft about the vertical as the target turned since the
    // last look.
    void followTargetTurn(TLUnit& unit, const TLUnit& target);
    // The release test once the turn is followed.
    bool releaseNow(TLUnit& unit);

    std::int32_t mFramesDelay = 0;
    bool mIsDelayNow = false;
    Ogre::Vector3 mTargetPos = Ogre::Vector3::ZERO;
    float mTargetPosDistance = 1000000.0f;
    std::int32_t mDistanceIncreasingFrames = 0;
    Ogre::Vector3 mMissVector = Ogre::Vector3::ZERO;
    bool mNoTurnBack = false;
    bool mTargetIsMoving = false;
    // Updates in a row in which the target's moving state differed from
    // the plan's; saved, so a loaded attack plans anew at the same update.
    std::int32_t mStateChangeUpdates = 0;
};
