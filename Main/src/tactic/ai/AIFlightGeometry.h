#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>

class TLPlaneUnitData;
class TLUnit;

namespace Ogre
{
class SceneNode;
}

// What every flight command shares: the command step, the direction
// vectors and attitude angles of an aircraft, and its next position.  The
// vectors are computed into one scratch record that the next computation
// overwrites, so a command reads them within the call that asked for them
// and never keeps them.  Main thread only.
namespace AIFlightGeometry
{
// Which vectors a computation fills.
enum Flags : unsigned
{
    FORWARD = 0x01,
    LEVEL_FORWARD = 0x02,
    SIDE = 0x04,
    LEVEL_SIDE = 0x08,
    TO_POINT = 0x10,
    LEVEL_TO_POINT = 0x20,
    // The side vector made from the level forward vector instead.
    SIDE_FROM_LEVEL = 0x40,
    UP = 0x80,
};

struct Vectors
{
    Ogre::Vector3 forward = Ogre::Vector3::ZERO;
    Ogre::Vector3 levelForward = Ogre::Vector3::ZERO;
    Ogre::Vector3 side = Ogre::Vector3::ZERO;
    Ogre::Vector3 levelSide = Ogre::Vector3::ZERO;
    Ogre::Vector3 toPoint = Ogre::Vector3::ZERO;
    Ogre::Vector3 levelToPoint = Ogre::Vector3::ZERO;
    Ogre::Vector3 up = Ogre::Vector3::ZERO;
};

// Seconds one command update stands for.
float getCommandStep();
void setCommandStep(float seconds);

// Fills the scratch record with the flagged vectors of an aircraft at
// `position` turned by `orientation`; `point` serves the flags that aim at
// a point.
const Vectors& compute(const Ogre::Quaternion& orientation, const Ogre::Vector3& position, unsigned flags,
                       const Ogre::Vector3& point = Ogre::Vector3::ZERO);
const Vectors& compute(const Ogre::SceneNode& node, unsigned flags,
                       const Ogre::Vector3& point = Ogre::Vector3::ZERO);

// Radians in [0, 2π): 0 wings level, growing as the right wing drops; 0
// with the nose vertical, where no bank is defined.
float bankAngle(const Ogre::Quaternion& orientation);
// Radians in [0, 2π): 0 level, π/2 nose up, π inverted, 3π/2 nose down.
float pitchAngle(const Ogre::Quaternion& orientation);
// Only the turn about the vertical of `orientation`.
Ogre::Quaternion headingOnly(const Ogre::Quaternion& orientation);
// Turns `node` by `angle` about the world axis `axis`.
void rotateInWorld(Ogre::SceneNode& node, float angle, const Ogre::Vector3& axis);

// Where the aircraft is one command step ahead at its present speed.
Ogre::Vector3 nextPosition(const Ogre::SceneNode& node, const TLPlaneUnitData& plane);
// The aircraft's data; null for a unit that is none or has none.
TLPlaneUnitData* planeOf(const TLUnit* unit);
// Radians per second of the level turn without bank.
float flatTurnYawRate(const TLPlaneUnitData& plane);
// The level turn banks at the roll rate; the flight data know no other.
float flatTurnBankRate(const TLPlaneUnitData& plane);
float rollRate(const TLPlaneUnitData& plane);
float pitchRate(const TLPlaneUnitData& plane);
float signOf(float value);
// −1 to turn right, +1 to turn left towards `toPoint` (both level), seen
// from `levelForward`; a point dead ahead or behind takes the sign of
// synchronised draws, repeated until one is not 0.
float turnSide(const Ogre::Vector3& levelForward, const Ogre::Vector3& toPoint);
// The synchronised side of a turn that has none of its own.
float randomSide();
// The synchronised draws the turn sides have taken since the program
// started; a desync hunt compares them between peers.
std::uint64_t getSideDraws();
// The right-hand side of a level direction.
Ogre::Vector3 rightOf(const Ogre::Vector3& levelForward);
}
