#pragma once

#include "AIOrder.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <string>

// The base of the orders that follow a target unit (torpedo it, dive on it,
// land on it).  The target is held by name and looked up in the unit
// manager at each use, so an order never reaches a unit that has left the
// battle; such a target counts as missing.  On its start and at each check
// the order notes the target's heading and position.  Main thread only.
class AIOShipTracking : public AIOrderEx
{
public:
    AIOShipTracking() = default;
    // Follows `target`, known by its name from now on; null follows none.
    explicit AIOShipTracking(const TLUnit* target);

    // Started and checked: ANSWER_DROP when the target is gone, else the
    // heading and position are noted and the order goes on.
    int onEvent(int event) override;
    // The "AIOrderEx" part, then "TargetName", "PreviousTargetPosition" and
    // "PreviousTargetOrientation" in the node.
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;
    // Finds the target again by name, then the commands.
    bool postLoad() override;

    // The registered unit of the target's name; null when it is gone.  Ask
    // again at each use: a unit found once may leave the battle later.
    TLUnit* getTarget() const;
    const std::string& getTargetName() const { return mTargetName; }
    const Ogre::Quaternion& getPreviousTargetOrientation() const { return mPreviousTargetOrientation; }
    const Ogre::Vector3& getPreviousTargetPosition() const { return mPreviousTargetPosition; }

    // The rotation from the x axis to the horizontal part of the x axis
    // turned by `orientation`; a heading along −x gives the identity.
    static Ogre::Quaternion horizontalHeading(const Ogre::Quaternion& orientation);
    // The heading of the unit's node in the world.
    static Ogre::Quaternion headingOf(const TLUnit& unit);

    // Whether a dive must end now: once the pull-out circle (radius speed
    // over pitch rate, above the wings) reaches down to 20 over the ground
    // or the sea, the speed is cut to what clears that and the answer is
    // true.  `reason` names the cut in the network log.
    static bool pullOutReached(AIOrder* order, const std::string& reason);
    // The tracking orders' own form of that test.
    static bool checkHeightOut(AIOrder* order);

protected:
    // Kinds with members of their own keep this base's layout in the child
    // "AIOShipTracking" and write their members beside it.
    bool saveTrackingPart(const ObjectAttributeRef& node) const;
    bool loadTrackingPart(const ObjectAttributeRef& node);
    void setPreviousTargetOrientation(const Ogre::Quaternion& heading) { mPreviousTargetOrientation = heading; }

private:
    // Notes the target's heading and position; false when it is gone.
    bool noteTarget();

    std::string mTargetName;
    Ogre::Quaternion mPreviousTargetOrientation = Ogre::Quaternion::IDENTITY;
    Ogre::Vector3 mPreviousTargetPosition = Ogre::Vector3::ZERO;
};
