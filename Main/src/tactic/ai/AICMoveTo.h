#pragma once

#include "AICommand.h"

#include <OgreVector.h>

class TLPlaneUnitData;
class TLUnit;

namespace Ogre
{
class SceneNode;
}

// The autopilot of computer-flown aircraft: each step it turns the aircraft
// towards its point within the roll, yaw and pitch rates of its flight data,
// keeps it above the terrain, moves it along its nose at a speed its climb or
// dive changes, and moves its control surfaces.  At the point it flies
// through and on; it never finishes by itself, its order decides arrival.
class AICMoveTo : public virtual AICommand
{
public:
    AICMoveTo() = default;
    AICMoveTo(const Ogre::Vector3& targetPos, bool isCheckingHeight)
        : mTargetPos(targetPos), mIsCheckingHeight(isCheckingHeight)
    {
    }

    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    const Ogre::Vector3& getTargetPos() const { return mTargetPos; }
    bool isCheckingHeight() const { return mIsCheckingHeight; }

    // The share of the speed an aircraft keeps at a pitch of `degrees`: it
    // slows in a climb and gains in a dive.
    static float speedFactor(float degrees);

protected:
    void setTargetPos(const Ogre::Vector3& target) { mTargetPos = target; }
    // One step of the autopilot; false when the unit cannot fly.
    bool steer();

private:
    // A kamikaze within reach of its target picks the point of the target it
    // dives into, once, and stops minding the terrain from then on.
    void aimKamikaze(const TLUnit& unit);
    // Keeps the point the flying height above the ground under it and under
    // the point ahead of the nose.
    void clearTerrain(const TLUnit& unit);
    struct Rates;
    struct Turn;
    // The point to steer at this step: the point itself, a point ahead once
    // the point is reached, or the way out of the turning circle.
    Ogre::Vector3 steeringPointFor(const TLUnit& unit, const Ogre::SceneNode& node, TLPlaneUnitData& plane,
                                   float speed) const;
    // The way out of the turning circle, `point`, kept in the height band
    // that the move point keeps.
    static Ogre::Vector3 wayOutPoint(const TLUnit& unit, Ogre::Vector3 point);
    // Lifts the point to steer at over the land under the aircraft and along
    // its nose up to the point, whether the terrain check runs or not.
    static void keepOffTheLand(const Ogre::SceneNode& node, Ogre::Vector3& point);
    Turn turnTowards(const Ogre::SceneNode& node, const Ogre::Vector3& point, const Rates& rates,
                     bool finalDive) const;
    void moveSurfaces(TLUnit& unit, const Turn& turn, const Rates& rates) const;
    void moveOn(Ogre::SceneNode& node, TLPlaneUnitData& plane, float speed, float pitch) const;
    void switchEffects(const TLUnit& unit, TLPlaneUnitData& plane, float bank, float speed) const;

    Ogre::Vector3 mTargetPos = Ogre::Vector3::ZERO;
    bool mIsCheckingHeight = true;
};
