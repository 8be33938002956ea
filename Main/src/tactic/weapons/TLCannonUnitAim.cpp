/*
 * Lays a gun on its target: works out the wanted yaw and elevation, moves the turret towards them
 * in steps and turns the scene nodes to match. aimAt drives this: it steps elevation, then
 * traverse, clamps both to the mount's limits and writes them to the nodes. The steps share
 * mMyYAngle, mWeaponYAngle and mNowOrientedOnTarget, the flag that says the gun bears. canAim and
 * isAimedAt move nothing: they answer whether a target lies within the arc and whether the gun
 * points at it. PointAttack, and the point given to isAimedAt, count as unset when they equal
 * ZERO.
 */
#include "OgreExt/Math.h"
#include "TLCannonUnit.h"
#include "LevelDistance.h"

#include <OgreMath.h>
#include <OgreRay.h>
#include <OgreSceneNode.h>
#include <OgreSphere.h>

#include <algorithm>
#include <cmath>

namespace
{
const float AIM_PI = Ogre::Math::PI;
const float AIM_TWO_PI = Ogre::Math::TWO_PI;

// One correction towards [−π, π]; never a remainder, so that every machine
// lands on the same side of the seam.
float aimWrapPi(float angle)
{
    // 3.5 becomes 3.5 − 6.283 = −2.783. One turn is enough only for inputs within ±3π, so a caller
    // may sum at most three angles that are themselves within ±π.
    if (angle > AIM_PI)
        return angle - AIM_TWO_PI;
    if (angle < -AIM_PI)
        return angle + AIM_TWO_PI;
    return angle;
}

// Zero stays zero: stepTurretYaw relies on that to notice a target exactly half a turn away.
float aimSign(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }

// The node's X axis is its line of fire. Dropping y leaves the horizontal bearing, so elevation
// does not disturb the traverse; an axis pointing straight up has no bearing left to normalise.
Ogre::Vector3 flatAxisX(const Ogre::Quaternion& orientation)
{
    Ogre::Vector3 axis = orientation * Ogre::Vector3::UNIT_X;
    axis.y = 0.0f;
    axis.normalise();
    return axis;
}

Ogre::Vector3 flatAxisX(const Ogre::SceneNode* node) { return flatAxisX(node->_getDerivedOrientation()); }

// A node's place and turn in the world, composed from its parent's in the
// engine's own order, so that they equal what the node would cache to the
// bit.  The node's cache is left stale: laying a battery each step then reads
// only the lines of each gun's node that turning it writes anyway, and the
// engine brings the node up to date once, for the frame.
void aimFrameOf(const Ogre::Node& node, Ogre::Vector3& position, Ogre::Quaternion& orientation)
{
    const Ogre::Node* parent = node.getParent();
    if (parent == nullptr)
    {
        position = node._getDerivedPosition();
        orientation = node._getDerivedOrientation();
        return;
    }
    const Ogre::Quaternion& parentOrientation = parent->_getDerivedOrientation();
    orientation = node.getInheritOrientation() ? parentOrientation * node.getOrientation() : node.getOrientation();
    // Scale, then rotation, then translation: another order would place the gun elsewhere on a
    // turned or scaled parent.
    position = parentOrientation * (parent->_getDerivedScale() * node.getPosition());
    position += parent->_getDerivedPosition();
}
}

// Brings an angle into [0, 2π) with a single turn, so the input must lie within [−2π, 4π). A value
// less than 0.0001 short of a full turn becomes 0, but a tiny negative input takes the first
// return and stays just below 2π.
float TLCannonUnit::wrapAngleTwoPi(float angle)
{
    if (angle < 0.0f)
        return angle + AIM_TWO_PI;
    if (angle >= AIM_TWO_PI)
        return angle - AIM_TWO_PI;
    if (angle >= AIM_TWO_PI - 0.0001f)
        return 0.0f;
    return angle;
}

// atan2(x, z) measures from +Z, while a node at yaw 0 points along +X, hence the quarter turn
// taken off. Direction +X gives π/2 − π/2 = 0; direction +Z gives −π/2, returned as 3π/2.
float TLCannonUnit::yawOfDirection(const Ogre::Vector3& direction)
{
    return wrapAngleTwoPi(std::atan2(direction.x, direction.z) - AIM_PI * 0.5f);
}

// Elevation for a thrown bomb from g·d/v², with the distance taken from the point at height 0
// below the gun. A speed of 100 and a distance of 500 give x = 0.4905 and a result of asin(x),
// about 0.513 rad. The cap keeps the barrel 0.1 rad short of vertical. A result of 0 also means
// that there is no solution, because the target is nearer than one second of flight or out of
// reach.
float TLCannonUnit::getBallisticElevation(const Ogre::Vector3& point) const
{
    const float speed = mBombThrowSpeed;
    Ogre::Vector3 origin = getPosition();
    origin.y = 0.0f;
    const float distance = (origin - point).length();
    if (distance < speed)
        return 0.0f;
    const float x = distance * 9.81f / (speed * speed);
    if (std::fabs(x) >= 1.0f)
        return 0.0f;
    float half = wrapAngleTwoPi(std::asin(x) * 0.5f);
    if (half > AIM_PI * 0.5f)
        half -= AIM_TWO_PI;
    if (half < 0.0f || half >= AIM_PI * 0.5f)
        return 0.0f;
    return std::min(2.0f * half, AIM_PI * 0.5f - 0.1f);
}

// Stores the ballistic angle that layElevation reads later in the same aimAt call. It is reset to
// 0 first, so a weapon that throws no bombs, or has nothing to aim at, does not keep an old angle.
void TLCannonUnit::updateStvolAngleToTarget(const Ogre::Vector3& point)
{
    if (!mCanRotate)
        return;
    mStvolAngleToTarget = 0.0f;
    if ((Target == nullptr && point == Ogre::Vector3::ZERO) || !mCanThrowBomb || mBombThrowSpeed <= 0.0f)
        return;
    const Ogre::Vector3 aim = point == Ogre::Vector3::ZERO ? Target->getPosition() : point;
    mStvolAngleToTarget = getBallisticElevation(aim);
}

// Tells whether the mount's arc allows the target. angleError is written only once the arc is
// actually measured; the earlier returns leave the caller's value alone, so the caller must set it
// beforehand, as canAttackUnit does.
bool TLCannonUnit::canAim(const TLUnit* target, float& angleError, const Ogre::Vector3& point)
{
    if (target != nullptr && (target->Flags & UF_LEFT_BATTLE) != 0)
        return false;
    // These weapons have no arc of their own to test.
    if ((Flags & UF_PRIMARY_WEAPON) != 0 || mCanThrowDeepBomb)
        return true;
    const TLUnit* top = getTopParent();
    if (canLaunchAmmo() && top != nullptr && !top->TorpedoAttackEnabled)
        return false;
    const Ogre::Vector3 aim = target != nullptr ? target->getPosition() : point;
    const Ogre::Vector3& origin = getPosition();
    const float bearing = std::atan2(aim.z - origin.z, aim.x - origin.x);
    const Ogre::SceneNode* frame = top != nullptr ? top->getSceneNode() : getSceneNode();
    const Ogre::Vector3 forward = frame->_getDerivedOrientation() * Ogre::Vector3::UNIT_X;
    const float heading = aimWrapPi(std::atan2(forward.z, forward.x) + mRestYaw);
    if (!mCanRotate && mYawMin == 0.0f && mYawMax == 0.0f)
        return true;
    // mRestYaw was added to the heading and comes off again, so rel is the yaw from the carrier's
    // bow to the target, in the same sense as mMyYAngle. With the bow along +X and the target
    // towards +Z the bearing is π/2 and rel is −π/2.
    const float rel = aimWrapPi(heading - bearing - mRestYaw);
    angleError = std::fabs(rel);
    if (!mCanRotate)
        return mYawMin < rel && rel < mYawMax;
    const bool inside = mYawMin < rel && rel < mYawMax;
    // In an inverted sector the limits enclose the dead zone: with −0.5 and 0.5 a rel of 0.2 is
    // refused and one of 2.0 is allowed. In a normal sector the limits themselves still count as
    // inside.
    if (mYawSectorInverted ? inside : (rel < mYawMin || rel > mYawMax))
        return false;
    if (isBombThrowerOnly())
    {
        const float elevation = getBallisticElevation(aim);
        // An elevation of 0 means that no ballistic solution was found, so it is not held against
        // the barrel's limits.
        if (elevation != 0.0f && (elevation < mElevationMin || elevation > mElevationMax))
            return false;
    }
    return true;
}

// The target's present position wins unless a point attack is set, so a moving target is followed
// even if the caller passes an older point.
Ogre::Vector3 TLCannonUnit::aimPointOf(const Ogre::Vector3& point) const
{
    if (PointAttack == Ogre::Vector3::ZERO && Target != nullptr)
        return Target->getPosition();
    return point;
}

// The order of the steps matters. Elevation runs before traverse because it may veto the oriented
// flag through stopped, and the angles are clamped before they reach the nodes. The closing ray
// test needs the nodes already turned.
void TLCannonUnit::aimAt(const Ogre::Vector3& point)
{
    const bool primary = (Flags & UF_PRIMARY_WEAPON) != 0;
    if (Target == nullptr && PointAttack == Ogre::Vector3::ZERO)
    {
        if (!primary)
            returnTurretToRest();
        return;
    }
    if (primary)
    {
        layPrimaryWeapon();
        return;
    }
    if (mCanThrowDeepBomb)
    {
        mNowOrientedOnTarget = true;
        return;
    }
    updateStvolAngleToTarget(point);
    Ogre::Vector3 origin;
    Ogre::Quaternion orientation;
    aimFrameOf(*getSceneNode(), origin, orientation);
    const Ogre::Vector3 aim = aimPointOf(point);
    float dy = aim.y - origin.y;
    // A positive height difference is what lets elevation run, and a bomb thrower must elevate
    // even at a ship below its own height. For a ballistic lay the value itself is not used.
    if (isBombThrowerOnly() && !mCanFireToAirAndThrowBomb)
        dy = 100.0f;
    bool stopped = false;
    // For an aim point level with the gun or below it, the barrel keeps its last elevation.
    if (dy > 0.0f && mCanRotate)
        layElevation(dy, levelDistance(aim, origin), stopped);
    layTraverse(aim, origin, flatAxisX(orientation), stopped);
    clampTurretAngles();
    applyTurretOrientation();
    // Traverse alone may call an anti-aircraft gun oriented while its barrel still points past the
    // aircraft, so the barrel's own line has the last word.
    if (mNowOrientedOnTarget && !mCanThrowBomb && mCanFireToAir && !isAimedAt(Ogre::Vector3::ZERO))
    {
        ceaseFire(-1);
        mNowOrientedOnTarget = false;
    }
}

void TLCannonUnit::layPrimaryWeapon()
{
    // The ship that carries a primary weapon turns it; the gun only tells
    // whether it points at the target.
    if (Target == nullptr)
    {
        mNowOrientedOnTarget = false;
        return;
    }
    mNowOrientedOnTarget = rayMeetsSphere(getSceneNode(), Target->getPosition(), Target->BoundingRadius);
    if (!mNowOrientedOnTarget)
        ceaseFire(0);
    clampTurretAngles();
    applyTurretOrientation();
}

// Moves the elevation one step towards the wanted angle and snaps to it within one step. stopped
// is only ever raised here, so the caller must start it at false.
void TLCannonUnit::layElevation(float dy, float horizontal, bool& stopped)
{
    const bool ballistic = isBombThrowerOnly() && (Target == nullptr || (Target->Flags & UF_IS_PLANE) == 0);
    const float desired = ballistic ? mStvolAngleToTarget : std::atan2(dy, horizontal);
    // Nearly vertical angles are not followed; the barrel stays where it is.
    if (desired < 0.0f || desired >= 1.5f)
        return;
    const float error = std::fabs(mWeaponYAngle - desired);
    if (error <= mYChangeSpeed)
        mWeaponYAngle = desired;
    else
    {
        // Small errors are tracked while firing goes on. With a step of 0.02 the limit is min(0.1,
        // 0.471) = 0.1 rad: an error of 0.08 keeps firing, one of 0.15 stops it.
        if (error > std::min(5.0f * mYChangeSpeed, 0.15f * AIM_PI))
        {
            ceaseFire(-1);
            mNowOrientedOnTarget = false;
            stopped = true;
        }
        mWeaponYAngle += mWeaponYAngle < desired ? mYChangeSpeed : -mYChangeSpeed;
    }
    mWeaponYAngle = std::max(0.0f, std::min(mWeaponYAngle, 1.5f));
}

// Compares world bearings, so the carrier's own turning is corrected as well. Once within one step
// the turret stands still, which keeps it from swinging to and fro across the target.
void TLCannonUnit::layTraverse(const Ogre::Vector3& point, const Ogre::Vector3& origin, const Ogre::Vector3& forward,
                               bool stopped)
{
    const float current = std::atan2(forward.x, forward.z);
    const float wanted = std::atan2(point.x - origin.x, point.z - origin.z);
    if (std::fabs(current - wanted) <= mMyYChangeSpeed)
    {
        if (!stopped)
            mNowOrientedOnTarget = true;
        return;
    }
    if (!mCanRotate)
        return;
    mNowOrientedOnTarget = false;
    // The world error is added to the present yaw to give a yaw in the mount's own terms. Both
    // bearings and the yaw lie within ±π, so one wrap is enough.
    stepTurretYaw(aimWrapPi(wanted - current + mMyYAngle));
    ceaseFire(-1);
}

bool TLCannonUnit::rayMeetsSphere(Ogre::SceneNode* node, const Ogre::Vector3& centre, float radius) const
{
    const Ogre::Vector3 direction = node->_getDerivedOrientation() * Ogre::Vector3::UNIT_X;
    const Ogre::Ray ray(getPosition(), direction);
    const std::pair<bool, Ogre::Real> hit = ray.intersects(Ogre::Sphere(centre, radius));
    // Ogre reports distance 0 when the ray starts inside the sphere, so a gun within the target's
    // bounds does not count as pointing at it.
    return hit.first && hit.second > 0.0f;
}

bool TLCannonUnit::isAimedAt(const Ogre::Vector3& point)
{
    if (mNoOrientation)
        return true;
    if (Target == nullptr && point == Ogre::Vector3::ZERO)
        return false;
    const bool primary = (Flags & UF_PRIMARY_WEAPON) != 0;
    // Primary weapons and pure anti-aircraft guns are judged by the barrel's ray against a widened
    // sphere: a target radius of 20 gives 1.6 · 20 + 10 = 42. Other weapons compare yaw and
    // elevation separately with mMissAngle.
    if (primary || (!mCanThrowDeepBomb && !mCanThrowBomb && !canLaunchAmmo() && mCanFireToAir))
    {
        const float radius = Target != nullptr ? 1.6f * Target->BoundingRadius + 10.0f : 50.0f;
        const Ogre::Vector3 centre = Target != nullptr ? Target->getPosition() : point;
        const Ogre::Vector3 direction = getWeaponNode()->_getDerivedOrientation() * Ogre::Vector3::UNIT_X;
        return Ogre::Ray(getPosition(), direction).intersects(Ogre::Sphere(centre, radius)).first;
    }
    // Target cannot be null here when point is ZERO; the test at the top has returned already.
    const Ogre::Vector3 aim = point == Ogre::Vector3::ZERO ? Target->getPosition() : point;
    const Ogre::Vector3& origin = getPosition();
    const Ogre::Vector3 forward = flatAxisX(getSceneNode());
    if (std::fabs(std::atan2(forward.x, forward.z) - std::atan2(aim.x - origin.x, aim.z - origin.z)) > mMissAngle)
        return false;
    const float elevation = mCanRotate ? std::atan2(aim.y - origin.y, levelDistance(aim, origin)) : 0.0f;
    return std::fabs(mWeaponYAngle - elevation) <= mMissAngle;
}

bool TLCannonUnit::stepTurretYaw(float desiredYaw)
{
    const float yaw = mMyYAngle;
    // Picks the shorter way round. From 3.0 to −3.0 the gap is 6.0, more than π, so the yaw
    // increases and crosses the seam. A gap of exactly π gives 0 and is settled as positive.
    float direction = desiredYaw > yaw ? -aimSign(desiredYaw - yaw - AIM_PI) : aimSign(yaw - desiredYaw - AIM_PI);
    if (direction == 0.0f)
        direction = 1.0f;
    const auto positive = [](float angle) { return angle < 0.0f ? angle + AIM_TWO_PI : angle; };
    const float min2 = positive(mYawMin);
    const float max2 = positive(mYawMax);
    const float yaw2 = positive(yaw);
    const float desired2 = positive(desiredYaw);
    const float width = std::fabs(mYawMin - mYawMax);
    // Only a sector that reaches across the seam can make the short way
    // pass through the dead zone; an unlimited one has none.
    const bool limited = mYawMin > -100.0f;
    if (limited && ((!mYawSectorInverted && width > AIM_PI) || (mYawSectorInverted && width < AIM_PI)))
    {
        if (direction < 0.0f)
        {
            // Turns the long way when the short one crosses the dead zone. With limits ±2.5, going
            // from −2.4 to 2.4 would pass through π; yaw2 3.88 > 3.78 and desired2 2.4 < 2.5, so
            // the turret goes through 0 instead.
            if (mYawSectorInverted ? (yaw > mYawMax && desiredYaw < mYawMin) : (yaw2 > min2 && desired2 < max2))
                direction = 1.0f;
        }
        else if (mYawSectorInverted ? (yaw < mYawMin && desiredYaw > mYawMax) : (yaw2 < max2 && desired2 > min2))
            direction = -1.0f;
    }
    float next = yaw + direction * mMyYChangeSpeed;
    if (next > AIM_PI)
        next -= AIM_TWO_PI;
    else if (next <= -AIM_PI)
        next += AIM_TWO_PI;
    mMyYAngle = next;
    return true;
}

void TLCannonUnit::clampTurretAngles()
{
    if ((Flags & UF_PRIMARY_WEAPON) != 0 || !mCanRotate)
        return;
    if (mYawSectorInverted)
    {
        // A yaw inside the dead zone is pushed to the nearer edge: with limits −0.5 and 0.5, a yaw
        // of 0.1 goes to 0.5.
        if (mYawMin < mMyYAngle && mMyYAngle < mYawMax)
            mMyYAngle = (mMyYAngle - mYawMin) < (mYawMax - mMyYAngle) ? mYawMin : mYawMax;
    }
    else
        mMyYAngle = std::max(mYawMin, std::min(mMyYAngle, mYawMax));
    mMyYAngle = aimWrapPi(mMyYAngle);
    if (mWeaponYAngle < mElevationMin)
        mWeaponYAngle = mElevationMin;
    else if (mWeaponYAngle > mElevationMax)
        mWeaponYAngle = mElevationMax;
}

// Steps both angles home, one step per call, and leaves each alone once it is less than a step
// away. The nodes are written only if something moved.
void TLCannonUnit::returnTurretToRest()
{
    if ((Flags & UF_PRIMARY_WEAPON) != 0 || !mCanRotate)
        return;
    bool moved = false;
    if (std::fabs(mWeaponYAngle - mRestElevation) >= mYChangeSpeed)
    {
        mWeaponYAngle += mWeaponYAngle > mRestElevation ? -mYChangeSpeed : mYChangeSpeed;
        moved = true;
    }
    if (std::fabs(mMyYAngle - mRestYaw) >= mMyYChangeSpeed)
    {
        const float ahead = mMyYAngle - mRestYaw;
        // The second case goes home across the seam: from −3.0 to a rest yaw of 3.0 the gap is
        // 6.0, so the yaw decreases past −π and clampTurretAngles wraps it.
        const bool decrease = (ahead > 0.0f && ahead < AIM_PI) || (mRestYaw - mMyYAngle >= AIM_PI);
        mMyYAngle += decrease ? -mMyYChangeSpeed : mMyYChangeSpeed;
        moved = true;
    }
    if (moved)
    {
        clampTurretAngles();
        applyTurretOrientation();
    }
}

// Writes the angles to the nodes only where they differ from those last written, which spares the
// scene graph needless updates.
void TLCannonUnit::applyTurretOrientation()
{
    if ((Flags & UF_PRIMARY_WEAPON) != 0 || !mCanRotate)
        return;
    // A mount without barrels is its own barrel: it elevates as a whole, or
    // its line of fire and its aim stay level whatever it aims at.
    const bool ownBarrel = getGunBarrels().empty() && (Parent == nullptr || !Parent->isCannon());
    if (mMyYAngle != mMyPreviousYAngle || (ownBarrel && mWeaponYAngle != mPreviousWeaponYAngle))
    {
        const Ogre::Quaternion qx(Ogre::Radian(mSlotRotation.x), Ogre::Vector3::UNIT_X);
        const Ogre::Quaternion qy(Ogre::Radian(mMyYAngle), Ogre::Vector3::UNIT_Y);
        const Ogre::Quaternion qz(Ogre::Radian(mSlotRotation.z), Ogre::Vector3::UNIT_Z);
        const Ogre::Quaternion qe(Ogre::Radian(ownBarrel ? mWeaponYAngle : 0.0f), Ogre::Vector3::UNIT_Z);
        // Elevation stands last, so it acts in the mount's own frame after slot tilt and yaw.
        // mMyYAngle takes the place of the slot's y rotation.
        getSceneNode()->setOrientation(qx * qy * qz * qe);
        mMyPreviousYAngle = mMyYAngle;
    }
    if (mWeaponYAngle == mPreviousWeaponYAngle)
        return;
    // The barrels of a launcher that throws no bombs are not elevated.
    if (mCanThrowBomb || !canLaunchAmmo())
        for (TLCannonUnit* barrel : getGunBarrels())
            barrel->getSceneNode()->setOrientation(
                Ogre::Quaternion(Ogre::Radian(mWeaponYAngle), Ogre::Vector3::UNIT_Z));
    // Updated last because both tests above compare against the old value; set any earlier, the
    // barrels would miss the change.
    mPreviousWeaponYAngle = mWeaponYAngle;
}

// No limits are applied, so the caller must pass angles the mount allows. On a fixed or primary
// weapon the values are stored but the node is not turned.
void TLCannonUnit::setTurretAngles(float yaw, float elevation)
{
    mMyYAngle = yaw;
    mWeaponYAngle = elevation;
    applyTurretOrientation();
}

void TLCannonUnit::getTurretAngles(float& yaw, float& elevation) const
{
    yaw = mMyYAngle;
    elevation = mWeaponYAngle;
}

// The first barrel stands for the whole mount.
Ogre::SceneNode* TLCannonUnit::getWeaponNode()
{
    const std::vector<TLCannonUnit*>& barrels = getGunBarrels();
    return barrels.empty() ? getSceneNode() : barrels.front()->getSceneNode();
}

// A depth-charge thrower has no real line of fire, so each call draws a fresh one: within ±27° of
// the target's bearing, or any yaw with up to 72° of elevation when there is no target. Calling it
// twice gives two directions and uses up random numbers.
Ogre::Quaternion TLCannonUnit::getDerivedOrientation()
{
    if (!mCanThrowDeepBomb)
        return (IsStvol ? getSceneNode() : getWeaponNode())->_getDerivedOrientation();
    if (Target != nullptr)
    {
        const float yaw = yawOfDirection(Target->getPosition() - getPosition());
        const float spread = OgreExt::Math::RangeRandom(-0.15f * AIM_PI, 0.15f * AIM_PI);
        return Ogre::Quaternion(Ogre::Radian(yaw + spread), Ogre::Vector3::UNIT_Y);
    }
    const float yaw = OgreExt::Math::RangeRandom(0.0f, AIM_TWO_PI);
    const float elevation = OgreExt::Math::RangeRandom(0.0f, 0.4f * AIM_PI);
    return Ogre::Quaternion(Ogre::Radian(yaw), Ogre::Vector3::UNIT_Y)
           * Ogre::Quaternion(Ogre::Radian(elevation), Ogre::Vector3::UNIT_Z);
}
