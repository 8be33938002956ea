#pragma once

#include "AIOShipTracking.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

// A rocket run on a ship: to a random attack height, on until the turn
// towards a point beside the target is wide enough, turn in, follow the
// target, nose down to 45° and fire a salvo once the line of flight meets
// the target.  A run that got too low without firing is flown again; the
// attack height stays for every run of the order.
class AIOMissileAttack : public AIOShipTracking
{
public:
    AIOMissileAttack() = default;
    AIOMissileAttack(const TLUnit* target, std::int32_t framesDelay);

    // The four order functions, which the guided kind uses too.
    bool registerStates() override;
    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    // The tracking part, then "FramesDelay", "IsDelayNow", "FlyingHeight",
    // "NoDrop", "MissVector" and "RotateTarget".
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    // Clears the commands and plans a run.
    virtual void buildPlan();
    // Whether the weapons are aimed (NoDrop false), or the dive must end
    // unfired (NoDrop true); false while neither.
    virtual bool checkDirection();

    // Order functions.  Whether the target is close enough to dive.
    static bool checkDistance(AIOrder* order);
    // The kind's own aiming test.
    static bool checkDirectionOf(AIOrder* order);
    // Whether the run was called off, so nothing is fired.
    static bool checkNoDrop(AIOrder* order);
    // Whether the turn towards the aimed point is wide enough to fly.
    static bool checkRadius(AIOrder* order);

    // The aiming error of a crew of `experience`; two symmetric draws.
    static Ogre::Vector3 drawMissVector(float experience);
    // The radius of the level circle that leaves `from` along `heading` and
    // passes through `point`; infinite for a point on the heading's line.
    static float tangentCircleRadius(const Ogre::Vector3& from, const Ogre::Vector3& heading,
                                     const Ogre::Vector3& point);
    // The horizontal distance at which a dive starts on `target`.
    float diveDistance(const TLUnit& target) const;

    std::int32_t getFramesDelay() const { return mFramesDelay; }
    bool isDelayNow() const { return mIsDelayNow; }
    float getFlyingHeight() const { return mFlyingHeight; }
    bool isNoDrop() const { return mNoDrop; }
    const Ogre::Vector3& getMissVector() const { return mMissVector; }
    const Ogre::Vector3& getRotateTarget() const { return mRotateTarget; }

protected:
    // Below this a dive ends unfired.
    static constexpr float LOWEST_AIMING_HEIGHT = 200.0f;
    // The horizontal distance at which a dive starts on a target of the
    // usual distance type.
    virtual float baseDiveDistance() const;
    // The plane's salvo switch; planes without flight data have none.
    void setSalvo(bool on);
    // Calls the run off when the plane is too low to aim; true then.
    bool tooLowToAim();
    void setNoDrop(bool noDrop) { mNoDrop = noDrop; }

private:
    void queueRun(TLUnit& unit, const TLUnit& target);

    std::int32_t mFramesDelay = 0;
    bool mIsDelayNow = false;
    float mFlyingHeight = 0.0f;
    bool mNoDrop = true;
    Ogre::Vector3 mMissVector = Ogre::Vector3::ZERO;
    Ogre::Vector3 mRotateTarget = Ogre::Vector3::ZERO;
};
