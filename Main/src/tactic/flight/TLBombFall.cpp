#include "TLBombFall.h"

#include "TLUnit.h"
#include "TLUnitHost.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float FALL_GRAVITY = -9.81f;
constexpr float RETARDED_GRAVITY = -1.0f;
constexpr float RETARDED_SPEED_FACTOR = 0.233f;
// The air takes this much of a released bomb's sideways speed.
constexpr float AIR_SPEED_FACTOR = 0.904f;
constexpr float EJECTION_SPEED = 5.0f;
constexpr float FALL_TIME_FLOOR = 0.01f;
constexpr float IMPACT_TOLERANCE = 2.0f;
constexpr int IMPACT_REFINEMENTS = 21;

struct BombRelease
{
    Ogre::Vector3 velocity;
    float gravity;
};

BombRelease releaseOf(const TLUnit& unit, bool retarded)
{
    if (retarded)
        return {unit.Speed * RETARDED_SPEED_FACTOR, RETARDED_GRAVITY};
    Ogre::Vector3 velocity(unit.Speed.x * AIR_SPEED_FACTOR, unit.Speed.y, unit.Speed.z * AIR_SPEED_FACTOR);
    velocity += unit.getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Y * EJECTION_SPEED;
    return {velocity, FALL_GRAVITY};
}

// The later root of h + v t + g t² / 2 = 0 for a drop of `drop` metres.  A
// body already below the height it falls to (under a ridge) would take the
// root of a negative number: it counts as there, the answer stays finite.
float fallTime(const BombRelease& release, float drop)
{
    const float vy = release.velocity.y;
    const float radicand = std::max(vy * vy - 2.0f * release.gravity * drop, 0.0f);
    return (-vy - std::sqrt(radicand)) / release.gravity;
}

// Without a level there is only sea.
constexpr float NO_GROUND = -1000.0f;

float groundHeight(float x, float z)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getTerrainHeight(x, z) : NO_GROUND;
}
}

float calcBombFallTime(const TLUnit* unit, bool retarded)
{
    if (unit == nullptr)
        return FALL_TIME_FLOOR;
    return std::max(fallTime(releaseOf(*unit, retarded), unit->getPosition().y), FALL_TIME_FLOOR);
}

Ogre::Vector3 calcBombImpactPoint(const TLUnit* unit, bool retarded)
{
    if (unit == nullptr)
        return Ogre::Vector3::ZERO;
    const BombRelease release = releaseOf(*unit, retarded);
    const Ogre::Vector3 from = unit->getPosition();
    float t = fallTime(release, from.y);
    Ogre::Vector3 point(from.x + t * release.velocity.x, 0.0f, from.z + t * release.velocity.z);
    if (groundHeight(point.x, point.z) <= 0.0f)
        return point;
    for (int i = 0; i < IMPACT_REFINEMENTS; ++i)
    {
        const float ground = groundHeight(point.x, point.z);
        if (std::fabs(ground - point.y) <= IMPACT_TOLERANCE)
            break;
        t = fallTime(release, from.y - ground);
        point = Ogre::Vector3(from.x + t * release.velocity.x, ground, from.z + t * release.velocity.z);
    }
    return point;
}
