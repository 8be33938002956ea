#pragma once

#include "AIOShipTracking.h"

#include <OgreVector.h>

#include <string>

// A torpedo bomber's run on a ship.  From too far or too close it first
// flies to a point on the ship's beam; then it steers a lead course down to
// a low attack height with the bays open, drops one torpedo once it is
// level, low, lined up and close, and climbs away.  It steers the aircraft
// itself: the order functions keep a direction up to date and "moveDir"
// turns the aircraft towards it each step.  A ship that turns by more than
// a few degrees spoils the lead, and the run is planned anew; so is a pass
// that leaves the ship behind without a drop.
class AIOTorpedoing : public AIOShipTracking
{
public:
    // Degrees the target may turn before the run is planned anew.
    static constexpr float REPLAN_TURN_DEGREES = 5.0f;
    // The torpedo's speed when its template gives none that is usable.
    static constexpr float DEFAULT_TORPEDO_SPEED = 22.0f;

    AIOTorpedoing() = default;
    explicit AIOTorpedoing(const TLUnit* target) : AIOShipTracking(target) {}

    bool registerStates() override;
    // Every event reaches the tracking part first; the start plans the run.
    // The answer is always to go on, so a check never drops the run.
    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    // The tracking part, then "TorpedoSpeed", "AttackHeight", "DropDistance"
    // and "MoveDir": a loaded run goes on with the values it had.
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;
    // A node without the run's values plans the run again.
    bool postLoad() override;

    // Order functions.  Steers for the point on the target's beam; true once
    // there.
    static bool computeManeurPos(AIOrder* order);
    // Steers the lead course; never done by itself.
    static bool computeAttackPos(AIOrder* order);
    // Turns the aircraft a step towards the steering direction; never done.
    static bool moveDir(AIOrder* order);
    // Whether the torpedo may go now.
    static bool checkDrop(AIOrder* order);

    // How far ahead of its position the target will be in `seconds`,
    // level and at most the longest lead.
    static Ogre::Vector3 leadOf(const TLUnit& target, float seconds);

    const Ogre::Vector3& getMoveDir() const { return mMoveDir; }
    void setMoveDir(const Ogre::Vector3& direction) { mMoveDir = direction; }
    float getTorpedoSpeed() const { return mTorpedoSpeed; }
    float getAttackHeight() const { return mAttackHeight; }
    float getDropDistance() const { return mDropDistance; }

private:
    void buildPlan();
    void queueRun(const TLUnit& unit, const TLUnit& target);
    // The speed of the torpedo `unit` drops next.
    static float torpedoSpeedOf(const TLUnit& unit);
    // Seconds until a torpedo dropped now reaches the target's track.
    float runTime(const TLUnit& unit, const TLUnit& target) const;

    Ogre::Vector3 mMoveDir = Ogre::Vector3::ZERO;
    float mTorpedoSpeed = DEFAULT_TORPEDO_SPEED;
    float mAttackHeight = 0.0f;
    float mDropDistance = 0.0f;
    // A loaded order whose node held no run values.
    bool mPlanMissing = false;
    // Set by the lead course when the ship has fallen behind inside the
    // drop distance without a drop; the same update plans a new run.
    bool mPassMissed = false;
};
