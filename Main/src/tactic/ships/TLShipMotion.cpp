// How a ship moves from one logic step to the next: speed, waves, steering,
// separation from other ships.  Every draw here is from the synchronised
// table and every search answers in the manager's update order, so peers
// move their ships alike.

#include "OgreExt/Math.h"
#include "TLAIPathManager.h"
#include "TLShip.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreQuaternion.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace
{
// Lengths at or below this count as zero: moveStep takes no course from them and computeSeparation
// does not divide by them.
constexpr float SHIP_EPSILON = 1.1920929e-7f;
constexpr float SHIP_PI = 3.14159265f;
// Unit motion counts 0.02 s per step.
constexpr float SHIP_STEPS_PER_SECOND = 50.0f;

float shipWeatherSpeed()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getShipSpeedWeatherFactor() : 1.0f;
}

float shipWaveFactor()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getWaveWeatherFactor() : 1.0f;
}

Ogre::Vector3 shipFlat(const Ogre::Vector3& v) { return Ogre::Vector3(v.x, 0.0f, v.z); }
}

// Brings an angle into one turn, from 0 up to just under TWO_PI. One turn is added or taken off at
// most, so the input must lie between -TWO_PI and twice TWO_PI.
float TLShip::wrapAngle(float angle)
{
    if (angle < 0.0f)
        angle += TWO_PI;
    else if (angle >= TWO_PI)
        angle -= TWO_PI;
    // The last sliver below a full turn counts as 0: an input of -0.00005 becomes TWO_PI - 0.00005
    // above and ends as 0, so that rounding does not make a heading of nought look like a whole
    // turn.
    if (angle >= TWO_PI - 0.0001f)
        angle = 0.0f;
    return angle;
}

// The two ways round from one angle to the other, which together make a full turn. From 6.0 to
// 0.5, up is about 0.78 and down 5.5; equal angles give 0 and TWO_PI.
void TLShip::angleArcs(float from, float to, float& up, float& down)
{
    up = wrapAngle(to - from);
    down = TWO_PI - up;
}

float TLShip::angleDistance(float a, float b)
{
    float up = 0.0f;
    float down = 0.0f;
    angleArcs(a, b, up, down);
    return std::min(up, down);
}

// The inverse of forwardOf: +X is heading 0 and -Z a quarter turn. The height is ignored. atan2
// less a quarter turn stays within what wrapAngle can bring back.
float TLShip::headingOf(const Ogre::Vector3& direction)
{
    return wrapAngle(std::atan2(direction.x, direction.z) - SHIP_PI * 0.5f);
}

Ogre::Vector3 TLShip::forwardOf(float heading)
{
    return Ogre::Quaternion(Ogre::Radian(heading), Ogre::Vector3::UNIT_Y) * Ogre::Vector3::UNIT_X;
}

void TLShip::updateSpeedMultiplier()
{
    const float share = getMaxHealth() > 0.0f ? getHealth() / getMaxHealth() : 1.0f;
    // A perfect crew keeps full speed down to about 77% health. At half health with skill times
    // mood at 0.5 it is 0.65 - 0.1 = 0.55. The floor of 0.4 also keeps setSpeed from dividing by
    // zero here.
    SpeedMultiplierByHealthAndProf =
        std::clamp(1.3f * share - 0.2f * (1.0f - ProfessionalismPercent * Mood), 0.4f, 1.0f);
}

float TLShip::getEnvironmentSpeedFactor() const
{
    const float weather = shipWeatherSpeed();
    if (!IsSubmarine)
        return weather;
    const float y = heightOf();
    const float b = y < 3.0f ? 1.0f : weather;
    // Below -10 a submarine slows evenly with depth: the full factor at -10, half of it at -55,
    // nothing at -100.
    const float c = y < -10.0f ? b * (y + 100.0f) / 90.0f : b;
    return c * 1.1f;
}

void TLShip::updateSpeed()
{
    updateSpeedMultiplier();
    const float factor = getEnvironmentSpeedFactor();
    // A ship that neither follows a route nor backs away stays where it is;
    // its commanded speed is only what it will make once under way, and
    // gunners leading it by that would shoot ahead of a standing ship.
    // The velocity is in world axes, as every unit's is: whoever leads the
    // ship (gunners, bomb aimers) adds it to the ship's position, so it
    // points along the heading, astern while the ship backs away.
    const bool underWay = isMoving() || IsMoveBack;
    // CurSpeed is a distance per step, as moveStep uses it; this makes it one per second. With 0.2
    // per step, a multiplier of 0.8 and a factor of 1, the ship makes 8 units a second.
    const float way = factor * SpeedMultiplierByHealthAndProf * CurSpeed * SHIP_STEPS_PER_SECOND;
    Speed = underWay ? forwardOf(OrientationAngle) * (IsMoveBack ? -way : way) : Ogre::Vector3::ZERO;
    updateEngineSound();
}

// Takes the speed the ship shall really make and works back to the CurSpeed that gives it once
// updateSpeed applies weather and health. Only the request is capped, not the result: 10 asked at
// a multiplier of 0.5 and a factor of 1 stores 20.
void TLShip::setSpeed(float speed)
{
    if (MaxSpeed == 0.0f)
        return;
    speed = std::min(speed, MaxSpeed);
    updateSpeedMultiplier();
    const float factor = getEnvironmentSpeedFactor();
    CurSpeed = (speed / MaxSpeed) / factor / SpeedMultiplierByHealthAndProf * MaxSpeed;
    updateEngineSound();
}

// Unlike setSpeed this leaves the weather out, uses the multiplier as last worked out, and caps
// after the division, so CurSpeed does not pass MaxSpeed.
void TLShip::setCommandedSpeed(float speed)
{
    const float base = SpeedMultiplierByHealthAndProf != 0.0f ? speed / SpeedMultiplierByHealthAndProf : speed;
    CurSpeed = std::min(base, MaxSpeed);
    updateEngineSound();
}

// Following a route under its own way. Backing away does not count, so callers that mean any
// movement also ask IsMoveBack.
bool TLShip::isMoving() const
{
    return !(isStay() || CurTargetPoints.empty() || WaitCount != 0 || IsGround || IsMoveBack || FoolCannotMove ||
             StayByUnAccessiblePos);
}

void TLShip::updateEngineSound()
{
    TLUnitHost* host = TLUnitHost::get();
    if (MoveSound < 0 || IsGround || host == nullptr || MaxSpeed == 0.0f)
        return;
    const float share = isMoving() || IsMoveBack ? getSpeed() / MaxSpeed : 0.0f;
    // Half pitch when standing, one and a half times at MaxSpeed.
    host->setSoundFrequencyScale(MoveSound, share + 0.5f);
}

// One step towards the target, landing on it exactly once it is nearer than one and a half steps;
// otherwise the value would hover around it. From 0 to 0.03 by 0.01 it goes 0.01, 0.02, 0.03.
float TLShip::approachValue(float value, float target, float step)
{
    if (std::fabs(value - target) < 1.5f * step)
        return target;
    return value < target ? value + step : value - step;
}

// Moves the sizes of the swings slowly towards what weather and template ask, so that stopping or
// a change of weather does not jerk the hull, and advances the three phases. A full wave takes
// about 800 steps, or 16 seconds.
void TLShip::updateWaves()
{
    if (IsSubmarine)
    {
        // Zero swings make placeOnWaves and applyOrientation leave the waves out altogether.
        MaxUnderWater = MaximumDAngle = MaximumDZAngle = 0.0f;
        return;
    }
    const TLUnitTemplateInfo* info = getTemplateParams();
    if (info == nullptr)
        return;
    const float w = shipWaveFactor();
    const bool standing = isStay();
    const float dy = standing ? info->ShipWaveMaxDYStay : info->ShipWaveMaxDY;
    const float dx = standing ? info->ShipWaveMaxDXStay : info->ShipWaveMaxDX;
    const float dz = standing ? info->ShipWaveMaxDZStay : info->ShipWaveMaxDZ;
    MaxUnderWater = approachValue(MaxUnderWater, w * dy, 0.01f);
    MaximumDAngle = approachValue(MaximumDAngle, w * dx, 0.01f);
    MaximumDZAngle = approachValue(MaximumDZAngle, w * dz, 0.001f);
    // A little less than π/400, as the waves have always run.
    ShipWaveDY = wrapAngle(ShipWaveDY + 0.0078539f);
    ShipWaveZAngle = wrapAngle(ShipWaveZAngle + 0.0078539f);
    ShipWaveXAngle = wrapAngle(ShipWaveXAngle + 0.0078539f);
}

void TLShip::applyWaveOffset()
{
    // The node moves first, then the grid entry follows; getUnitsNear finds its candidates through
    // that grid.
    placeOnWaves();
    refileInGrid();
}

// The heave goes to the node only. BasePos stays as it was, so the waves do not add up from step
// to step. With MaxUnderWater at 2 the hull rides between 0.2 and 2.2 below BasePos.
void TLShip::placeOnWaves()
{
    Ogre::Vector3 position = BasePos;
    if (MaxUnderWater != 0.0f)
        position.y += std::sin(ShipWaveDY) * MaxUnderWater * 0.5f - MaxUnderWater * 0.6f;
    if (mRootUnitNode->getPosition() != position)
        mRootUnitNode->setPosition(position);
}

void TLShip::applyOrientation()
{
    // Heading comes first, so that the roll and pitch multiplied in after it turn about the ship's
    // own axes: X runs along the hull, Z across it.
    Ogre::Quaternion q(Ogre::Radian(OrientationAngle), Ogre::Vector3::UNIT_Y);
    if (MaximumDAngle != 0.0f || MaximumDZAngle != 0.0f)
    {
        const float roll = MaximumDAngle != 0.0f ? std::sin(ShipWaveXAngle) * MaximumDAngle : 0.0f;
        const float pitch = MaximumDZAngle != 0.0f ? std::sin(ShipWaveZAngle) * MaximumDZAngle : 0.0f;
        q = q * Ogre::Quaternion(Ogre::Radian(roll), Ogre::Vector3::UNIT_X) *
            Ogre::Quaternion(Ogre::Radian(pitch), Ogre::Vector3::UNIT_Z);
    }
    // The capsizing of a wreck: sinkStep lets this angle grow until about half a turn, keel up.
    if (isDead())
        q = q * Ogre::Quaternion(Ogre::Radian(DeadShipWaveXAngle), Ogre::Vector3::UNIT_X);
    mRootUnitNode->setOrientation(q);
}

// The unit must not be null: typeid of a null pointer's target throws. Classes derived from TLShip
// fail the exact match and take the slower way below.
TLShip* TLShip::shipOf(TLUnit* unit)
{
    // Nearly every unit asked about is a plain ship: spare it the full cast.
    if (typeid(*unit) == typeid(TLShip))
        return static_cast<TLShip*>(unit);
    return unit->isShip() ? dynamic_cast<TLShip*>(unit) : nullptr;
}

// Other ships within the radius, height included, split into two layers. Dead ships are still
// listed until they are flagged for removal.
void TLShip::getUnitsNear(float radius, std::vector<TLShip*>& out, bool includeDeep, bool includeShallow) const
{
    out.clear();
    if (theTLUnitManager == nullptr)
        return;
    const Ogre::Vector3 centre = getPosition();
    // Kept between searches: a step searches two or three times per ship.
    static std::vector<TLUnit*> candidates;
    // The grid files by the horizontal place; the exact distance below
    // decides, so the answer is that of a walk over the update list.
    theTLUnitManager->getUnitGrid().findNear(centre, radius, candidates, nullptr);
    const float radiusSq = radius * radius;
    for (TLUnit* unit : candidates)
    {
        if (unit == this)
            continue;
        TLShip* ship = shipOf(unit);
        if (ship == nullptr || (ship->Flags & UF_REMOVE) != 0)
            continue;
        if (ship->getPosition().squaredDistance(centre) > radiusSq)
            continue;
        // Only submarines can be deep; a surface ship's wreck stays in the shallow layer however
        // far it has sunk.
        const bool deep = ship->IsSubmarine && ship->heightOf() <= -10.0f;
        if ((deep && includeDeep) || (!deep && includeShallow))
            out.push_back(ship);
    }
}

// Sums up how the neighbours push this ship aside. The result says whether any was too close, even
// if the pushes cancel out; push is for steerTo to add to its course, and hardContacts holds the
// directions away from ships that are nearly touching.
bool TLShip::computeSeparation(Ogre::Vector3& push, std::vector<Ogre::Vector3>& hardContacts)
{
    push = Ogre::Vector3::ZERO;
    hardContacts.clear();
    if (!ConcretePathPoints.empty() || FoolCannotMove || IsGround)
        return false;
    const float y = heightOf();
    // The layers overlap: between -5 and -10 a submarine minds both surface ships and deep ones,
    // so none is lost while it changes depth.
    const bool shallow = !IsSubmarine || y > -10.0f;
    const bool deep = IsSubmarine && y < -5.0f;
    // Kept between calls to spare an allocation per ship and step; nothing
    // in the loop below searches again.
    static std::vector<TLShip*> near;
    getUnitsNear(NEIGHBOUR_RANGE, near, deep, shallow);
    const Ogre::Vector3 own = getPosition();
    bool overlapped = false;
    for (TLShip* other : near)
    {
        if (other->IsGround)
            continue;
        const Ogre::Vector3 away = own - other->getPosition();
        const float d = away.length();
        // Ships keep 70 units between their bounding circles. With radii of 30 and 40 the push
        // begins at a distance of 140.
        const float radii = other->BoundingRadius + BoundingRadius + 70.0f;
        float c = radii - d;
        if (c < 0.0f)
            continue;
        overlapped = true;
        Ogre::Vector3 e;
        if (other->CurTargetPoints.empty() || !CurTargetPoints.empty())
        {
            // Two ships on one spot part in a random direction.
            e = d <= SHIP_EPSILON ? forwardOf(TWO_PI * OgreExt::Math::UnitRandom()) : away / d;
        }
        else
        {
            // The other is under way and this one is not: step aside across its course.
            e = Ogre::Quaternion(Ogre::Radian(other->OrientationAngle + SHIP_PI * 0.5f), Ogre::Vector3::UNIT_Y) *
                (Ogre::Vector3::UNIT_X * (other->IsMoveBack ? -1.0f : 1.0f));
            // Choose the side of the other's course this ship already lies on. For another going
            // ahead at heading 1 and this ship lying at heading 0 from it, up is 1 and the shorter
            // arc, so e is turned round.
            float up = 0.0f;
            float down = 0.0f;
            angleArcs(headingOf(away), other->OrientationAngle, up, down);
            if (down > up)
                e = -e;
            // Now measured across the course instead of straight between the ships: being right in
            // the other's path counts as the deepest intrusion, even at some distance.
            c = radii - e.dotProduct(away);
        }
        // The push below divides by 50 - c, so c must stay under 50. A gap of less than about 20
        // between the circles gets here and pushes like a wall.
        if (c > 49.9999f)
        {
            hardContacts.push_back(e);
            c = 49.9999f;
        }
        // The bigger ship gives way less: with radii of 30 and 10, the small one is pushed by 1.5
        // and the big one by 0.5.
        float k = other->BoundingRadius / (other->BoundingRadius + BoundingRadius) * 2.0f;
        // Equals would mirror each other's moves, so the names break the tie: the lower name keeps
        // the full push, the other takes half. Names give the same answer on each peer.
        if (std::fabs(k - 1.0f) < 0.001f)
            k = k * ((getNameRef() < other->getNameRef() ? 1.0f : 0.0f) + 1.0f) * 0.5f;
        // Gentle at first, steep at the end: 0.02 at c = 0, 0.54 at 25, about 10000 at the cap.
        push += e * k * (1.0f / (50.0f - c) + c * 0.02f);
    }
    for (const Ogre::Vector3& h : hardContacts)
    {
        // The sum of the other pushes may lead into a near contact; the part that does is taken
        // out, leaving the sideways part.
        const float along = h.dotProduct(push);
        if (along <= 0.0f)
            push -= h * along;
    }
    return overlapped;
}

// One step towards a route point. True means done with it: reached, or blocked with no route left;
// false means to go on. push is used up by a step that succeeds.
bool TLShip::steerTo(const Ogre::Vector3& point, Ogre::Vector3& push, const std::vector<Ogre::Vector3>& hardContacts)
{
    (void)hardContacts;
    const Ogre::Vector3 d = shipFlat(point - BasePos);
    const float a = d.length();
    if ((Flags & UF_TURN_IN_PLACE) != 0)
    {
        // A ship turning on the spot has arrived once it faces the point to within one turning
        // step; neighbours must not bend that course.
        push = Ogre::Vector3::ZERO;
        if (angleDistance(headingOf(d), OrientationAngle) <= RotateAngle)
            return true;
    }
    else if (a <= 100.0f * MaxSpeed)
        return true;
    const Ogre::Vector3 course = a > 0.0f ? d / a : Ogre::Vector3::ZERO;
    if (course.dotProduct(push) < -0.5f)
        BlockedValue += 3;
    if (moveStep(course + push, a, false))
    {
        push = Ogre::Vector3::ZERO;
        return false;
    }
    // No way forward. The local route is dropped, but its last point goes to the front of
    // GlobalTargetPos, so the destination is kept for later.
    StayByUnAccessiblePos = true;
    if (CurTargetPoints.empty())
        return true;
    BlockedValue += 60;
    WaitCount = 30;
    GlobalTargetPos.insert(GlobalTargetPos.begin(), CurTargetPoints.back());
    CurTargetPoints.clear();
    return false;
}

// Turns and advances by one step and returns whether the ship ended in a free place. If not, it
// tries turning without advancing, then advancing without turning, and at last puts place and
// heading back. A direction of no length counts as success.
bool TLShip::moveStep(const Ogre::Vector3& direction, float distance, bool noFreeWay)
{
    if (direction.length() < SHIP_EPSILON)
        return true;
    const float h = headingOf(direction);
    const float delta = angleDistance(h, OrientationAngle);
    const Ogre::Vector3 oldPos = BasePos;
    const float oldAngle = OrientationAngle;
    IsRotatingAndNotMoving = false;
    const bool turnInPlace = (Flags & UF_TURN_IN_PLACE) != 0;
    const float step = SpeedMultiplierByHealthAndProf * CurSpeed;
    bool turned = false;
    bool advanced = false;
    // For a radius of 30 that means nearer than 90 and within 18 degrees of dead astern.
    if (!turnInPlace && 3.0f * BoundingRadius > distance && std::fabs(delta - SHIP_PI) < 0.1f * SHIP_PI)
    {
        // The point is close and almost straight astern: back away.
        disableForwardTrail();
        BasePos -= forwardOf(OrientationAngle) * (step * 0.3f);
        IsMoveBack = true;
    }
    else
    {
        // A smaller difference is left alone: a whole turning step would overshoot and set the bow
        // swinging.
        if (delta > RotateAngle)
        {
            const bool up = wrapAngle(h - OrientationAngle) < SHIP_PI;
            OrientationAngle = wrapAngle(OrientationAngle + (up ? RotateAngle : -RotateAngle));
            IsRotatingAndNotMoving = true;
            turned = true;
        }
        // The turn takes delta / RotateAngle steps. If the way made meanwhile, and half as much
        // again, would reach the point, the ship turns standing, or it might circle the point.
        // With delta 1, RotateAngle 0.01 and step 0.2 that is 30 units.
        if (turnInPlace || (turned && delta / RotateAngle * step * 1.5f >= distance))
            disableForwardTrail();
        else
        {
            enableForwardTrail();
            BasePos += forwardOf(OrientationAngle) * step;
            IsRotatingAndNotMoving = false;
            advanced = true;
        }
    }
    // A negative margin makes isPositionFree ask the path map only and ignore other ships.
    const float margin = noFreeWay ? -20.0f : 20.0f;
    if (isPositionFree(BasePos, margin))
        return true;
    if (turned && advanced)
    {
        const Ogre::Vector3 newPos = BasePos;
        BasePos = oldPos;
        IsRotatingAndNotMoving = true;
        IsMoveBack = false;
        if (isPositionFree(BasePos, margin))
            return true;
        BasePos = newPos;
        OrientationAngle = oldAngle;
        IsRotatingAndNotMoving = false;
        if (isPositionFree(BasePos, margin))
            return true;
    }
    BasePos = oldPos;
    OrientationAngle = oldAngle;
    StayByUnAccessiblePos = true;
    return false;
}

bool TLShip::isPositionFree(const Ogre::Vector3& position, float margin)
{
    // A ship on a concrete path is not held up by anything; computeSeparation leaves it alone as
    // well.
    if (!ConcretePathPoints.empty())
        return true;
    if (theTLAIPathManager != nullptr && !theTLAIPathManager->isPointFree(position))
        return false;
    if (margin < 0.0f || theTLUnitManager == nullptr)
        return true;
    // The intersection test takes no position, so the node is moved there for its sake and must be
    // put back on every way out. Hence the loop breaks instead of returning.
    const Ogre::Vector3 before = mRootUnitNode->getPosition();
    mRootUnitNode->setPosition(position);
    // Kept between calls, as the separation's.
    static std::vector<TLShip*> near;
    // Submarines at -10 or deeper do not block the way.
    getUnitsNear(NEIGHBOUR_RANGE, near, false, true);
    bool free = true;
    for (TLShip* other : near)
        if (theTLUnitManager->areUnitsIntersecting(this, *other, margin, Ogre::Vector3::ZERO, false))
        {
            free = false;
            break;
        }
    mRootUnitNode->setPosition(before);
    return free;
}
