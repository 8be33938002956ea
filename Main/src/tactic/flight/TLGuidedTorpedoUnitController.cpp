/*
 * Turns a torpedo's velocity about the vertical axis each step, towards its current target or else
 * to its preset side.
 */
#include "TLGuidedTorpedoUnitController.h"

#include "TLTorpedoUnit.h"

#include <OgreQuaternion.h>

#include <cmath>

void TLGuidedTorpedoUnitController::steer(TLTorpedoUnit& torpedo, float dt)
{
    // The half angle of the quaternion: the velocity turns by twice this.
    float half = torpedo.HalvedTurningSpeed * dt;
    if (const TLUnit* target = torpedo.CurrentTarget.get())
    {
        // Speed (10, 0, 0) gives side (0, 0, 10), so a target at positive z needs the negative
        // angle.
        const Ogre::Vector3 side = torpedo.Speed.crossProduct(Ogre::Vector3::UNIT_Y);
        if (side.dotProduct(target->getPosition() - torpedo.getPosition()) >= 0.0f)
            half = -half;
    }
    else if (!torpedo.TurnDirection)
        half = -half;
    const Ogre::Quaternion turn(std::cos(half), 0.0f, std::sin(half), 0.0f);
    torpedo.Speed = turn * torpedo.Speed;
}
