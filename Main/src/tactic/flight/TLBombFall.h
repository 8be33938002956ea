#pragma once

#include <OgreVector.h>

class TLUnit;

// Where and when a bomb released now from `unit` (the aircraft, or the bomb
// itself) would hit, for the bombing AI and the bomb sight.  The release
// leaves the bomb with the aircraft's speed slowed by the air sideways and
// pushed 5 m/s out of the bomb bay; a retarded bomb (one braked by a
// parachute) falls under a gravity of 1 m/s² at a fraction of that speed.
// The terrain comes from the unit host.  Main thread only.

// Seconds until the bomb reaches the height 0; never below 0.01.
float calcBombFallTime(const TLUnit* unit, bool retarded);
// On the sea the point at height 0; over land a point within 2 m of the
// ground, refined at most 21 times.  ZERO without a unit.
Ogre::Vector3 calcBombImpactPoint(const TLUnit* unit, bool retarded);
