#include "AICMoveTo.h"

#include "AICommandValues.h"
#include "AIFlightGeometry.h"
#include "OgreExt/Math.h"
#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitMovableComponentManager.h"
#include "TreeValues.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace G = AIFlightGeometry;

namespace
{
// The debug controls' slow-motion key (the keypad's Enter).
constexpr int MOVE_TO_SLOW_KEY = 0x9C;
constexpr float MOVE_TO_STEP = 0.02f;
constexpr float MOVE_TO_SLOW_STEP = 0.001f;
constexpr float MOVE_TO_AHEAD = 1000.0f;
constexpr float MOVE_TO_WAY_OUT = 5000.0f;
constexpr std::int32_t MOVE_TO_WAY_OUT_STEPS = 30;
constexpr float MOVE_TO_MAX_BANK = 45.0f;
constexpr float MOVE_TO_MAX_PITCH = 35.0f;
constexpr float MOVE_TO_PITCH_RANGE = 300.0f;
constexpr float MOVE_TO_EFFECTS_BANK = 20.0f;
constexpr float MOVE_TO_EFFECTS_GAME_SPEED = 8.0f;
constexpr float MOVE_TO_KAMIKAZE_AIM_RANGE = 600.0f;
constexpr float MOVE_TO_FINAL_DIVE_RANGE = 300.0f;
constexpr float MOVE_TO_TERRAIN_LOOK_AHEAD = 500.0f;
constexpr float MOVE_TO_CEILING = 2300.0f;
// The height an aircraft keeps over land whatever point it steers at, and
// the places along its nose where the land is looked at.
constexpr float MOVE_TO_LAND_CLEARANCE = 50.0f;
constexpr int MOVE_TO_LAND_STATIONS = 4;

// The target a kamikaze dives into; null for any other aircraft.
const TLUnit* moveToKamikazeTarget(const TLUnit& unit)
{
    const auto* air = dynamic_cast<const TLAirUnit*>(&unit);
    return air != nullptr && air->IsKamikadzeEnabled ? unit.Target.get() : nullptr;
}

// The ground's height under a point; the sea counts as 0.
float moveToGround(float x, float z)
{
    const TLUnitHost* host = TLUnitHost::get();
    return std::max(0.0f, host != nullptr ? host->getTerrainHeight(x, z) : 0.0f);
}

// A share of the half size between −1.1 and 0.9 (times q) from the fraction `f`.
float moveToSpread(float f, float q) { return ((f + 0.1f) * 2.0f - 1.1f) * q; }

// The box a kamikaze aims into: its parts' boxes together, or its own.
Ogre::AxisAlignedBox moveToTargetBox(const TLUnit& target)
{
    Ogre::AxisAlignedBox box;
    for (auto part = target.componentsBegin(); part != target.componentsEnd(); ++part)
        (*part)->mergeBubbleBounds(box);
    return box.isNull() ? target.BoundingBox : box;
}

float moveToDegrees(float radians) { return Ogre::Radian(radians).valueDegrees(); }

float moveToCommandStep()
{
    const TLUnitHost* host = TLUnitHost::get();
    const bool slow = host != nullptr && host->getDebugControlUnits() && host->isKeyDown(MOVE_TO_SLOW_KEY);
    return slow ? MOVE_TO_SLOW_STEP : MOVE_TO_STEP;
}

// A velocity that reaches a wanted angle: full rate when far off, a tenth of
// the error per second near it, none inside `deadZone` degrees.
float moveToApproach(float error, float rate, float deadZone)
{
    if (std::fabs(error) > 10.0f)
        return G::signOf(error) * rate;
    if (std::fabs(error) > deadZone)
        return error * rate * 0.1f;
    return 0.0f;
}
}

struct AICMoveTo::Rates
{
    float roll = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
};

struct AICMoveTo::Turn
{
    float roll = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    // Degrees, right wing down and nose up positive.
    float bank = 0.0f;
    float pitchAngle = 0.0f;
};

float AICMoveTo::speedFactor(float degrees)
{
    if (degrees > 45.0f)
        return 0.5f;
    if (degrees < -45.0f)
        return 2.0f;
    const float c = std::cos(Ogre::Degree(degrees).valueRadians());
    return degrees > 0.0f ? c * c : 1.0f / (c * c);
}

int AICMoveTo::onEvent(int event)
{
    if (event == EVENT_REMOVED)
    {
        TLUnit* unit = getUnit();
        TLPlaneUnitData* plane = G::planeOf(unit);
        if (plane != nullptr && !unit->isDead())
            plane->setEffectsEnabled(false);
    }
    return ANSWER_CONTINUE;
}

int AICMoveTo::update()
{
    // A unit that cannot fly has nothing to steer.
    return steer() ? RUNNING : FINISHED;
}

bool AICMoveTo::steer()
{
    TLUnit* unit = getUnit();
    TLPlaneUnitData* plane = G::planeOf(unit);
    if (plane == nullptr)
        return false;
    G::setCommandStep(moveToCommandStep());
    aimKamikaze(*unit);
    if (mIsCheckingHeight && OgreExt::Math::UnitRandom() > 0.7f)
        clearTerrain(*unit);
    const TLUnit* diveTarget = moveToKamikazeTarget(*unit);
    const bool finalDive =
        diveTarget != nullptr && diveTarget->getPosition().distance(unit->getPosition()) < MOVE_TO_FINAL_DIVE_RANGE;
    Ogre::SceneNode& node = *unit->getSceneNode();
    const float speed = plane->getScaledLinSpeed();
    plane->rigidBody.velocity = G::compute(node, G::FORWARD).forward * speed;
    plane->updateHandling();
    const Rates rates{G::rollRate(*plane), G::flatTurnYawRate(*plane), G::pitchRate(*plane)};
    // Flight data that give no rate to turn by would turn the aircraft into
    // an undefined attitude: it flies straight on instead.
    if (!(rates.roll > 0.0f && rates.yaw > 0.0f && rates.pitch > 0.0f))
    {
        moveOn(node, *plane, speed, 0.0f);
        return true;
    }
    Ogre::Vector3 point = steeringPointFor(*unit, node, *plane, speed);
    if (!finalDive)
        keepOffTheLand(node, point);
    const Turn turn = turnTowards(node, point, rates, finalDive);
    plane->rigidBody.angularVelocity = Ogre::Vector3(turn.roll, turn.yaw, turn.pitch);
    const float dt = G::getCommandStep();
    const G::Vectors axes = G::compute(node, G::FORWARD | G::SIDE);
    G::rotateInWorld(node, dt * turn.roll, axes.forward);
    G::rotateInWorld(node, dt * turn.yaw, Ogre::Vector3::UNIT_Y);
    G::rotateInWorld(node, dt * turn.pitch, axes.side);
    moveSurfaces(*unit, turn, rates);
    moveOn(node, *plane, speed, turn.pitchAngle);
    switchEffects(*unit, *plane, turn.bank, speed);
    return true;
}

void AICMoveTo::aimKamikaze(const TLUnit& unit)
{
    const TLUnit* target = moveToKamikazeTarget(unit);
    if (!mIsCheckingHeight || target == nullptr)
        return;
    const Ogre::Vector3 between = target->getPosition() - unit.getPosition();
    if (Ogre::Vector2(between.x, between.z).length() >= MOVE_TO_KAMIKAZE_AIM_RANGE)
        return;
    mIsCheckingHeight = false;
    const Ogre::AxisAlignedBox box = moveToTargetBox(*target);
    Ogre::Vector3 half = box.getHalfSize();
    const float r = unit.RandomNumber;
    const float q = 1.0f - unit.ProfessionalismPercent * unit.Mood;
    const float hundredths = 100.0f * r - std::trunc(100.0f * r);
    const float tenThousandths = 10000.0f * r - std::trunc(10000.0f * r);
    half.x *= moveToSpread((r + 1.0f) * 0.5f, q);
    half.z *= moveToSpread(hundredths, q);
    half.y *= moveToSpread(tenThousandths, q);
    mTargetPos = target->getPosition() + target->getOrientation() * (box.getCenter() + half);
    mTargetPos.y = std::max(mTargetPos.y, 1.0f);
}

namespace
{
// The least height an aircraft keeps above the ground; 0 for other units.
float moveToKeptHeight(const TLUnit& unit)
{
    const auto* air = dynamic_cast<const TLAirUnit*>(&unit);
    return air != nullptr ? air->FlyingHeightMin : 0.0f;
}
} // namespace

void AICMoveTo::clearTerrain(const TLUnit& unit)
{
    const float keep = moveToKeptHeight(unit);
    mTargetPos.y = std::max(mTargetPos.y, moveToGround(mTargetPos.x, mTargetPos.z) + keep);
    const Ogre::Vector3 ahead =
        unit.getPosition() + G::compute(*unit.getSceneNode(), G::FORWARD).forward * MOVE_TO_TERRAIN_LOOK_AHEAD;
    mTargetPos.y = std::max(mTargetPos.y, moveToGround(ahead.x, ahead.z) + keep);
    mTargetPos.y = std::min(mTargetPos.y, MOVE_TO_CEILING);
}

Ogre::Vector3 AICMoveTo::wayOutPoint(const TLUnit& unit, Ogre::Vector3 point)
{
    // Straight along a climbing or diving nose the point may lie under the
    // sea or above the ceiling; the way out stays where the aircraft may fly.
    point.y = std::max(point.y, moveToGround(point.x, point.z) + moveToKeptHeight(unit));
    point.y = std::min(point.y, MOVE_TO_CEILING);
    return point;
}

void AICMoveTo::keepOffTheLand(const Ogre::SceneNode& node, Ogre::Vector3& point)
{
    // The terrain check keeps the flying height only on some steps, a point
    // renewed every step (a run on a moving ship) may never be checked, and
    // an approach to land does not check at all: without this floor any of
    // them flies the aircraft into high ground on its way.  Open water gives
    // no floor, so runs and approaches over the sea go as low as they aim.
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return;
    const Ogre::Vector3 position = node.getPosition();
    const Ogre::Vector3 level = G::compute(node, G::LEVEL_FORWARD).levelForward;
    // Land beyond the point is none of the aircraft's business: it may turn
    // or be taken over there.
    const float reach =
        std::min(MOVE_TO_TERRAIN_LOOK_AHEAD, Ogre::Vector2(point.x - position.x, point.z - position.z).length());
    for (int station = 0; station <= MOVE_TO_LAND_STATIONS; ++station)
    {
        const Ogre::Vector3 at = position + level * (reach * static_cast<float>(station) / MOVE_TO_LAND_STATIONS);
        const float ground = host->getTerrainHeight(at.x, at.z);
        if (ground > 0.0f)
            point.y = std::max(point.y, ground + MOVE_TO_LAND_CLEARANCE);
    }
}

Ogre::Vector3 AICMoveTo::steeringPointFor(const TLUnit& unit, const Ogre::SceneNode& node, TLPlaneUnitData& plane,
                                          float speed) const
{
    const Ogre::Vector3 position = node.getPosition();
    const G::Vectors& v = G::compute(node, G::FORWARD | G::LEVEL_FORWARD);
    const Ogre::Vector3 forward = v.forward;
    Ogre::Vector3 point = mTargetPos;
    if (position.distance(mTargetPos) < 5.0f * speed * G::getCommandStep())
        point = position + forward * MOVE_TO_AHEAD;
    const Ogre::Vector3 w = point - position;
    const Ogre::Vector3 normal(-v.levelForward.z, 0.0f, v.levelForward.x);
    const float needed = w.squaredLength() / (2.0f * std::fabs(w.dotProduct(normal)));
    TLPlaneUnitData::SteeringPoint& wayOut = plane.steeringPoint;
    if (needed < speed / G::flatTurnYawRate(plane))
    {
        if (!wayOut.active)
            wayOut = {wayOutPoint(unit, position + forward * MOVE_TO_WAY_OUT), true, MOVE_TO_WAY_OUT_STEPS};
        return wayOut.point;
    }
    if (wayOut.active && wayOut.countdown > 0)
    {
        --wayOut.countdown;
        point = wayOut.point;
    }
    if (wayOut.countdown <= 0)
        wayOut.active = false;
    return point;
}

AICMoveTo::Turn AICMoveTo::turnTowards(const Ogre::SceneNode& node, const Ogre::Vector3& point, const Rates& rates,
                                       bool finalDive) const
{
    const float dt = G::getCommandStep();
    const G::Vectors v =
        G::compute(node, G::FORWARD | G::LEVEL_FORWARD | G::SIDE | G::LEVEL_SIDE | G::LEVEL_TO_POINT, point);
    Turn turn;
    float side = G::signOf(G::rightOf(v.levelForward).dotProduct(v.levelToPoint));
    if (side == 0.0f)
        side = G::randomSide();
    const float a = v.levelToPoint.angleBetween(v.levelForward).valueRadians();
    if (a > 30.0f * dt * rates.yaw)
        turn.yaw = -(rates.yaw * side);
    else if (a > dt * rates.yaw)
        turn.yaw = a / dt * side * (-1.0f / 30.0f);
    turn.bank = -G::signOf(v.side.y) * moveToDegrees(v.side.angleBetween(v.levelSide).valueRadians());
    float wantedBank = turn.yaw / rates.yaw * -MOVE_TO_MAX_BANK;
    if (std::fabs(wantedBank - turn.bank) <= 0.5f)
        wantedBank = turn.bank;
    const float bankError = wantedBank - turn.bank;
    turn.roll = std::fabs(bankError) > 10.0f ? G::signOf(bankError) * rates.roll : bankError * rates.roll * 0.1f;
    turn.pitchAngle = G::signOf(v.forward.y) * moveToDegrees(v.levelForward.angleBetween(v.forward).valueRadians());
    const Ogre::Vector3 toPoint = point - node.getPosition();
    float wantedPitch = 0.0f;
    if (finalDive)
    {
        const float level = Ogre::Vector2(toPoint.x, toPoint.z).length();
        wantedPitch = std::clamp(moveToDegrees(std::atan2(toPoint.y, level)), -MOVE_TO_MAX_PITCH, MOVE_TO_MAX_PITCH);
    }
    else if (std::fabs(toPoint.y) < MOVE_TO_PITCH_RANGE)
        wantedPitch = toPoint.y * MOVE_TO_MAX_PITCH / MOVE_TO_PITCH_RANGE;
    else
        wantedPitch = G::signOf(toPoint.y) * MOVE_TO_MAX_PITCH;
    turn.pitch = moveToApproach(wantedPitch - turn.pitchAngle, rates.pitch, 1.0f);
    return turn;
}

void AICMoveTo::moveSurfaces(TLUnit& unit, const Turn& turn, const Rates& rates) const
{
    TLUnitMovableComponentManager* sets = unit.MovableComponents;
    if (sets == nullptr)
        return;
    using Set = TLUnitMovableComponentManager::FlightSet;
    sets->setTargetState(Set::AILERONS, turn.roll / rates.roll);
    sets->setTargetState(Set::RUDDERS, -turn.yaw / rates.yaw);
    sets->setTargetState(Set::ELEVATORS, -turn.pitch / rates.pitch);
}

void AICMoveTo::moveOn(Ogre::SceneNode& node, TLPlaneUnitData& plane, float speed, float pitch) const
{
    plane.currentSpeed = speed * speedFactor(pitch);
    const Ogre::Vector3 forward = G::compute(node, G::FORWARD).forward;
    Ogre::Vector3 next = node.getPosition() + forward * (G::getCommandStep() * plane.currentSpeed);
    // Skimming the water level: the last metre is taken exactly.
    if (next.y < 20.0f && std::fabs(next.y - mTargetPos.y) < 1.0f && std::fabs(forward.y) < 0.1f)
        next.y = mTargetPos.y;
    node.setPosition(next);
}

void AICMoveTo::switchEffects(const TLUnit& unit, TLPlaneUnitData& plane, float bank, float speed) const
{
    if ((unit.Flags & TLUnit::UF_FULL_DETAIL) != 0)
        return;
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->getGameSpeed() >= MOVE_TO_EFFECTS_GAME_SPEED)
        plane.setEffectsEnabled(false);
    else if (std::fabs(bank) > MOVE_TO_EFFECTS_BANK)
        plane.setEffectsEnabled(true);
    else if (std::fabs(bank) < MOVE_TO_EFFECTS_BANK)
        plane.setEffectsEnabled(false);
    if (speed < 0.7f * plane.staticValues.minSpeed)
        plane.setEffectsEnabled(true);
}

const std::string& AICMoveTo::getName() const
{
    static const std::string NAME = "AICMoveTo";
    return NAME;
}

bool AICMoveTo::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    AICommandValues::putVector(node, "TargetPos", mTargetPos);
    writeChildValue<BooleanAttribute>(node, "IsCheckingHeight", mIsCheckingHeight);
    return true;
}

bool AICMoveTo::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICMoveTo::load";
    mTargetPos = AICommandValues::getVector(node, "TargetPos", where);
    mIsCheckingHeight = readChildValue<BooleanAttribute>(node, "IsCheckingHeight", true, false, where);
    return true;
}
