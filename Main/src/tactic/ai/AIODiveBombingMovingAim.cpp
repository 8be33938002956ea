// The aiming of the moving dive: its height, its error, its approach, and
// the order functions that time and steer the dive.
#include "AIDivePlan.h"
#include "AIODiveBombing.h"
#include "AIODiveBombingMoving.h"
#include "LevelDistance.h"
#include "OgreExt/Math.h"
#include "TLAirUnit.h"
#include "TLBombFall.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::int32_t DIVE_TARGET_SUBMARINE_CLASS = 6;
// Beyond this the aircraft attacks straight from where it is, unless the
// target lies behind it.
constexpr float DIRECT_ATTACK_DISTANCE = 1500.0f;

// Drops the height and scales to length one. A vertical direction stays zero, because Ogre's
// normalise leaves a zero vector alone.
Ogre::Vector3 levelDirection(const Ogre::Vector3& direction)
{
    Ogre::Vector3 level(direction.x, 0.0f, direction.z);
    level.normalise();
    return level;
}

float divePlaneSpeed(const TLUnit& unit)
{
    const TLPlaneUnitData* plane = unit.getPlaneData();
    return plane != nullptr ? plane->getScaledLinSpeed() : 0.0f;
}

float divePitchRate(const TLUnit& unit)
{
    const TLPlaneUnitData* plane = unit.getPlaneData();
    return plane != nullptr ? plane->staticValues.handling.z : 0.0f;
}

// The zero returned without plane data matters to the callers: releaseNow() releases at once and
// followTargetTurn() makes no turn.
float diveBaseYawRate(const TLUnit& unit)
{
    const TLPlaneUnitData* plane = unit.getPlaneData();
    return plane != nullptr ? plane->staticValues.handlingBase.y : 0.0f;
}

// Experience times morale: 0 for a raw, disheartened crew, more for a good one.
float crewSkill(TLUnit& unit) { return unit.getExperience() * unit.Mood; }
}

// Adds room for a straight dive of four times the speed to the height lost on two arcs of radius
// speed / pitchRate. At speed 200, pitch rate 0.5 and 50 degrees, the radius is 400 and the sum
// about 613 + 286 = 899. Slower aircraft get the minimum of 700.
float AIODiveBombingMoving::attackHeight(float speed, float pitchRate)
{
    const float a = Ogre::Degree(AIDivePlan::DIVE_ANGLE).valueRadians();
    const float radius = pitchRate > 0.0f ? speed / pitchRate : 0.0f;
    return std::max(700.0f, 4.0f * speed * std::sin(a) + 2.0f * radius * (1.0f - std::cos(a)));
}

// The result is in the target's own axes; checkPos() turns it by the target's heading, so the
// error keeps its place on the hull when the target turns.
Ogre::Vector3 AIODiveBombingMoving::aimingError(TLUnit& unit, const TLUnit& target)
{
    float margin = 20.0f;
    Ogre::Vector3 extra = Ogre::Vector3::ZERO;
    if (target.isShip() && target.getUnitClass() == DIVE_TARGET_SUBMARINE_CLASS)
    {
        margin = 50.0f;
        // Four runs in five get a further offset of 80 to 160 in a random direction. It is added
        // after the scaling below, so skill does not shrink it.
        if (OgreExt::Math::UnitRandom() < 0.8f)
        {
            const float angle = OgreExt::Math::RangeRandom(0.0f, Ogre::Math::TWO_PI);
            const float length = OgreExt::Math::RangeRandom(80.0f, 160.0f);
            extra = Ogre::Quaternion(Ogre::Radian(angle), Ogre::Vector3::UNIT_Y) * Ogre::Vector3::UNIT_X * length;
        }
    }
    const Ogre::AxisAlignedBox& box = target.BoundingBox;
    // Ogre's box has a centre only when it is finite; otherwise the margin alone sets the size of
    // the error.
    const Ogre::Vector3 centre = box.isFinite() ? box.getCenter() : Ogre::Vector3::ZERO;
    const Ogre::Vector3 half = box.isFinite() ? box.getHalfSize() : Ogre::Vector3::ZERO;
    // Skill 0 keeps the full error, 0.5 halves it, and from 0.9 up a tenth remains, so no crew is
    // perfect.
    const float spread = std::max(0.1f, 1.0f - crewSkill(unit));
    // Separate statements fix the order of the draws; as constructor arguments the order would be
    // left to the compiler.
    const float z = OgreExt::Math::SymmetricRandom();
    const float x = OgreExt::Math::SymmetricRandom();
    // With a half length of 60, margin 20 and spread 0.5, a draw of 1 shifts the aim by (60 + 20)
    // * 0.5 = 40 from the box's centre.
    Ogre::Vector3 miss = centre + (half + Ogre::Vector3(margin, 0.0f, margin)) * Ogre::Vector3(x, 0.0f, z) * spread;
    miss.y = 0.0f;
    return miss + extra;
}

std::optional<AIODiveBombingMoving::Approach> AIODiveBombingMoving::approach(TLUnit& unit, const TLUnit& target,
                                                                             float height)
{
    const Ogre::Vector3& aim = target.getPosition();
    // All three conditions must hold to skip the approach. A target behind the aircraft, or one
    // within 1500, gets a starting point instead.
    if ((unit.Flags & TLUnit::UF_IS_PLANE) != 0 && !TLAirUnit::isPointBehind(unit, aim)
        && levelDistance(aim, unit.getPosition()) > DIRECT_ATTACK_DISTANCE)
        return std::nullopt;
    Approach way;
    way.heading = headingOf(target);
    // Experience shortens the run: a value of 1 starts 900 behind a moving target and, with the
    // doubling below, 1800 behind a still one.
    const float behind = 1000.0f - 100.0f * unit.getExperience();
    if (target.isMoving())
    {
        way.point = aim + way.heading * Ogre::Vector3(-behind, 0.0f, 0.0f);
        // Here the height is absolute, whereas for a still target it is added to the target's own.
        way.point.y = height;
    }
    else
        way.point = aim + way.heading * Ogre::Vector3(-2.0f * behind, height, 0.0f);
    return way;
}

bool AIODiveBombingMoving::checkPos(AIOrder* order)
{
    auto* self = dynamic_cast<AIODiveBombingMoving*>(order);
    const TLUnit* unit = order != nullptr ? order->getUnit() : nullptr;
    const TLUnit* target = self != nullptr ? self->getTarget() : nullptr;
    // The update ends an attack without its target; nothing to wait for.
    if (unit == nullptr || target == nullptr)
        return true;
    const float speed = divePlaneSpeed(*unit);
    const float pitchRate = divePitchRate(*unit);
    const AIODiveBombing::DiveRelease release = AIODiveBombing::diveRelease(speed, pitchRate, unit->getPosition().y);
    // A still target gets no lead, so only the aiming error shifts the point.
    const float shipSpeed = target->isMoving() ? target->getSpeed() * 2.9411764f : 0.0f;
    const float diveAngle = Ogre::Degree(AIDivePlan::DIVE_ANGLE).valueRadians();
    // The lead covers the time to pitch down into the dive plus the bombs' fall.
    const float time = (pitchRate > 0.0f ? diveAngle / pitchRate : 0.0f) + release.fallTime;
    const Ogre::Quaternion heading = headingOf(*target);
    Ogre::Vector3 aim = target->getPosition();
    aim.y = 0.0f;
    // The two speed factors multiply to about 50: speed 0.2 and a time of 5 move the aim 50 ahead
    // along the heading.
    aim += heading * Ogre::Vector3::UNIT_X * shipSpeed * time * 17.0f + heading * self->mMissVector;
    // Refreshed at each call until the dive begins; releaseNow() then measures the bombs' miss
    // against the last value.
    self->mTargetPos = aim;
    return levelDistance(unit->getPosition(), aim) < release.startDistance();
}

bool AIODiveBombingMoving::setNoTurnBack(AIOrder* order)
{
    auto* self = dynamic_cast<AIODiveBombingMoving*>(order);
    const TLUnit* unit = order != nullptr ? order->getUnit() : nullptr;
    const TLUnit* target = self != nullptr ? self->getTarget() : nullptr;
    if (unit == nullptr || target == nullptr)
        return true;
    const Ogre::Vector3 toTarget = levelDirection(target->getPosition() - unit->getPosition());
    const Ogre::Vector3 nose = levelDirection(unit->getOrientation() * Ogre::Vector3::UNIT_X);
    // A dot product of 0.99 allows about 8 degrees between nose and target, height ignored.
    if (nose.dotProduct(toTarget) < 0.99f)
    {
        // Not lined up: a fresh approach after a few steps.
        self->mIsDelayNow = true;
        self->mFramesDelay = 10;
        return true;
    }
    // Sets the starting heading for followTargetTurn(), which would otherwise count turns made
    // before the dive.
    self->setPreviousTargetOrientation(headingOf(*target));
    self->mNoTurnBack = true;
    return true;
}

bool AIODiveBombingMoving::checkHeight(AIOrder* order)
{
    auto* self = dynamic_cast<AIODiveBombingMoving*>(order);
    TLUnit* unit = order != nullptr ? order->getUnit() : nullptr;
    const TLUnit* target = self != nullptr ? self->getTarget() : nullptr;
    // Without a target to follow, the bombs go where the dive points.
    if (unit == nullptr || target == nullptr)
        return true;
    self->followTargetTurn(*unit, *target);
    return self->releaseNow(*unit);
}

void AIODiveBombingMoving::followTargetTurn(TLUnit& unit, const TLUnit& target)
{
    const Ogre::Quaternion heading = headingOf(target);
    const Ogre::Vector3 now = heading * Ogre::Vector3::UNIT_X;
    const Ogre::Vector3 before = levelDirection(getPreviousTargetOrientation() * Ogre::Vector3::UNIT_X);
    // Rounding can push the product just past 1, where acos gives no number, hence the clamp.
    float turned = std::acos(std::clamp(now.dotProduct(before), -1.0f, 1.0f));
    // The angle alone has no sign; the cross product supplies it, so that a positive value matches
    // a positive yaw about the vertical.
    if (now.crossProduct(before).y > 0.0f)
        turned = -turned;
    const float sink = divePlaneSpeed(unit) * (unit.getOrientation() * Ogre::Vector3::UNIT_X).y;
    const float limit = 0.05f * diveBaseYawRate(unit);
    // In a dive sink is negative, so this is 0.3 times the time left to fall times the target's
    // turn. At height 600 and sink -150, a turn of 0.01 gives 4 * 0.3 * 0.01 = 0.012. Level flight
    // gives none.
    float turn = sink != 0.0f ? unit.getPosition().y / sink * -0.3f * turned : 0.0f;
    turn = std::clamp(turn, -limit, limit);
    // The yaw is about the world's vertical, since the aircraft's own axis is tilted in the dive.
    if (Ogre::SceneNode* node = unit.getSceneNode())
        node->yaw(Ogre::Radian(turn), Ogre::Node::TS_WORLD);
    // Stored even when the turn was clipped, so the clipped part is not made up later.
    setPreviousTargetOrientation(heading);
}

bool AIODiveBombingMoving::releaseNow(TLUnit& unit)
{
    const float yawRate = diveBaseYawRate(unit);
    const float height = unit.getPosition().y;
    // Too low to aim any longer: the pull-out needs the rest.
    if (yawRate <= 0.0f || (2.0f - crewSkill(unit)) * 50.0f + divePlaneSpeed(unit) / yawRate > height)
        return true;
    const float distance = mTargetPos.distance(calcBombImpactPoint(&unit, false));
    // The counter rises only when the miss grew since the last call, and shrinking does not reset
    // it. Eleven such calls are tolerated; the twelfth releases, as the best moment has passed.
    if (distance > mTargetPosDistance && mDistanceIncreasingFrames++ > 10)
        return true;
    mTargetPosDistance = distance;
    return distance <= 4.0f;
}
