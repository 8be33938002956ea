/*
 * Advances one aircraft by one step, turning control deflections into turn rates, and thrust, drag
 * and weight into one speed along the nose. updateUnit refreshes the handling, limits the ailerons
 * and sends the deflections to the movable sets, then reads the sets' current states back as the
 * controls. Speed, turn rates, bank coupling and stall follow in that order, before the node is
 * turned by the rates and moved. The step moves at the speed read at its start; the newly
 * integrated one counts from the next step. The trapezoid history and the coupling state live in
 * TLPlaneUnitData.
 */
#include "TLPlaneArcadeDynamicModel.h"

#include "StringUtils.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitMovableComponentManager.h"
#include "TLUnitPlayerSlots.h"
#include "OgreExt/Math.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* ARCADE_UPDATE = "TLPlaneArcadeDynamicModel::updateUnit";
constexpr int ARCADE_KEY_NUMPAD_ENTER = 156;
constexpr int ARCADE_KEY_RIGHT_CONTROL = 157;
constexpr float ARCADE_SLOW_MOTION_STEP = 0.0002f;
constexpr float ARCADE_CEILING = 5000.0f;
constexpr float ARCADE_FATAL_OVERSPEED = 1.3f;
constexpr float ARCADE_CRITICAL_OVERSPEED = 1.15f;
constexpr int ARCADE_OVERSPEED_LINE = 14;
constexpr int ARCADE_FUEL_LINE = 19;
constexpr int ARCADE_STALL_LINE = 6;
// Without a turbocharger the engines lose power above this height.
constexpr float ARCADE_TURBO_HEIGHT = 2000.0f;
constexpr float ARCADE_GRAVITY = 9.81f;
constexpr float ARCADE_FAST_GAME_SPEED = 8.0f;
constexpr float ARCADE_EFFECT_ROLL_RATE = 0.2f;

// The movable sets in the order the controls turn them, with the
// deflection each follows.
struct ControlSet
{
    const char* name;
    // A pointer to member, so that one table serves any aircraft's flight data.
    float TLPlaneUnitData::*deflection;
};
const ControlSet ARCADE_CONTROL_SETS[] = {
    {"wheels", &TLPlaneUnitData::wheels},       {"bays", &TLPlaneUnitData::bays},
    {"flaps", &TLPlaneUnitData::flaps},         {"wings", &TLPlaneUnitData::wings},
    {"ailerons", &TLPlaneUnitData::ailerons},   {"elevators", &TLPlaneUnitData::elevators},
    {"rudders", &TLPlaneUnitData::rudders},
};

// An aircraft without movable sets reads as having its controls centred, so only damping acts on
// its turn rates.
float arcadeControlState(const TLUnit& unit, const char* name)
{
    return unit.MovableComponents != nullptr ? unit.MovableComponents->getCurrentState(name) : 0.0f;
}

float arcadeSign(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }

// A zero moment of inertia leaves its axis unturned rather than spinning.
float arcadeDivideOrNothing(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// A vertical vector has no horizontal part, and normalisedCopy leaves a zero vector as it is;
// arcadeAngleBetween then sees a product of 0 and answers 90 degrees, which is the right angle for
// it.
Ogre::Vector3 arcadeHorizontal(const Ogre::Vector3& v) { return Ogre::Vector3(v.x, 0.0f, v.z).normalisedCopy(); }

// acos of a product of unit vectors that rounding may carry past 1.
float arcadeAngleBetween(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    return std::acos(std::max(-1.0f, std::min(1.0f, a.dotProduct(b))));
}

// The aircraft this machine's player flies.
bool arcadeIsOwn(const TLUnit& unit, const TLUnitHost* host)
{
    // Without a host no aircraft is the player's own, so code behind an `own` test may use the
    // host without checking it again.
    if (host == nullptr)
        return false;
    return TLUnitPlayerSlots::planeSlotOf(unit) == host->getMyPlayerNum();
}

void arcadeLogSpeed(TLUnitHost* host, const TLUnit& unit, const char* function)
{
    if (host == nullptr || !host->isNetworkLogging())
        return;
    const Ogre::Vector3& v = unit.Speed;
    host->logUnitNetInfo(&unit, std::string(function) + " Speed: " + floatToString(v.x) + " " + floatToString(v.y) +
                                    " " + floatToString(v.z));
}
}

float TLPlaneArcadeDynamicModel::densityFactor(float y)
{
    return y < 2500.0f ? 0.75f - 0.00004f * y : (y - 2500.0f) * 0.2993f + 0.35f;
}

// Rises in a straight line from 5 at 1.5 times the minimum speed to 12 at cruising speed: with 40
// and 100, a speed of 80 gives 5 + 7 * 20 / 40 = 8.5. The two early returns also keep the divisor
// above zero, since a cruising speed at or below 1.5 `minSpeed` never reaches the last line.
float TLPlaneArcadeDynamicModel::thrustGain(float s, float minSpeed, float cruiseSpeed)
{
    const float slow = 1.5f * minSpeed;
    if (s <= slow)
        return 5.0f;
    if (s >= cruiseSpeed)
        return 12.0f;
    return 5.0f + 7.0f * (s - slow) / (cruiseSpeed - slow);
}

void TLPlaneArcadeDynamicModel::updateControlSurfaces(TLUnit& unit)
{
    TLPlaneUnitData* data = unit.getPlaneData();
    if (data == nullptr || unit.MovableComponents == nullptr)
        return;
    for (const ControlSet& set : ARCADE_CONTROL_SETS)
        unit.MovableComponents->setTargetState(set.name, data->*set.deflection);
}

void TLPlaneArcadeDynamicModel::updateEffects(TLUnit& unit, bool stalling)
{
    TLPlaneUnitData* data = unit.getPlaneData();
    if (data == nullptr)
        return;
    const TLUnitHost* host = TLUnitHost::get();
    const float gameSpeed = host != nullptr ? host->getGameSpeed() : 1.0f;
    const bool on = data->areEffectsCreated();
    const float roll = std::fabs(data->rigidBody.angularVelocity.z);
    if (gameSpeed >= ARCADE_FAST_GAME_SPEED || ((unit.Flags & TLUnit::UF_FULL_DETAIL) != 0 && on))
        data->setEffectsEnabled(false);
    else if (roll > ARCADE_EFFECT_ROLL_RATE && !on)
        data->setEffectsEnabled(true);
    else if (roll < ARCADE_EFFECT_ROLL_RATE && on)
        data->setEffectsEnabled(false);
    else if (stalling)
        data->setEffectsEnabled(true);
}

void TLPlaneArcadeDynamicModel::updateSpeed(TLUnit& unit, TLPlaneUnitData& data, float y, float s, float dt,
                                            bool own)
{
    const TLPlaneUnitData::__static_values& values = data.staticValues;
    const Ogre::Quaternion& q = unit.getSceneNode()->getOrientation();
    const float flaps = arcadeControlState(unit, "flaps");
    const float wheels = arcadeControlState(unit, "wheels");
    const Ogre::Vector3 x = q * Ogre::Vector3::UNIT_X;
    // Positive with the nose up, so that the weight's pull below slows a climb and speeds up a
    // dive.
    const float pitchAngle = arcadeSign(x.y) * arcadeAngleBetween(arcadeHorizontal(x), x);
    const float r = densityFactor(y);
    // Negative for positive drag values, which is why k * s * s is added to the force further
    // down. Flaps count by their square, so half flaps add a quarter of the full flap drag.
    const float k = (values.skr * values.cx + 0.3f * values.weaponsEpr) * (1.0f + values.cxZk * flaps * flaps) *
                    (1.0f + 0.2f * wheels) * -r;
    float power = values.enginePower;
    if (data.methanolBoost)
        power *= 1.2f;
    if (y > ARCADE_TURBO_HEIGHT && !values.turbocharger)
        power *= 0.7f;
    if (unit.FuelPercent <= 0.0f)
    {
        power = 0.0f;
        if (own)
            TLUnitHost::get()->showText("IDS_FUEL_OUT", ARCADE_FUEL_LINE);
    }
    const float g = thrustGain(s, values.minSpeed, values.speed);
    // The smaller of two limits: at low speed the gain decides, at high speed the power divided by
    // the speed. With power 1000, gain 12 and speed 100 these are 12000 and 7500, so full throttle
    // pulls with 7500.
    const float thrust = data.rigidBody.throttle * std::min(power * g, power / s * 750.0f);
    const float weightPull = std::sin(pitchAngle) * values.totalMass * ARCADE_GRAVITY;
    // v0 is the speed at which thrust, weight and drag balance. In level flight with a thrust of
    // 6000 and k = -0.6 the quotient is 10000 and v0 is 100. Above v0 an extra braking force grows
    // with the excess: at 110 with one engine it is 2 * 10 * 110 = 2200. A negative quotient has
    // no such speed and counts as 0.
    const float quotient = (weightPull - thrust) / k;
    const float v0 = quotient >= 0.0f ? std::sqrt(quotient) : 0.0f;
    const float braking = s > v0 ? 2.0f * (s - v0) * static_cast<float>(values.engineCount) * s : 0.0f;
    const float a = (-r - braking + thrust - weightPull + k * s * s) / values.totalMass;
    float& previous = data.rigidBody.previousSpeedDerivative;
    // Averages this step's acceleration with the last one's. The sum is built on the unscaled
    // speed, not on `s`, so that the weather factor does not pile up step after step; the floor of
    // 1 keeps later divisions by the speed finite.
    data.setLinSpeed(std::max(1.0f, data.getLinSpeed() + (a + previous) * 0.5f * dt), ARCADE_UPDATE);
    previous = a;
}

void TLPlaneArcadeDynamicModel::updateTurnRates(TLPlaneUnitData& data, const Ogre::Vector3& controls, float dt)
{
    const TLPlaneUnitData::__static_values& values = data.staticValues;
    Ogre::Vector3& omega = data.rigidBody.angularVelocity;
    // The products are taken axis by axis. With a negative cmRatio the second term opposes the
    // turn, so a held control settles where both cancel: cm 2, ratio -4 and control 0.5 end at a
    // rate of 0.25. Both coefficients must already be this step's, from updateHandling.
    const Ogre::Vector3 moment = values.cm * controls + values.cmRatio * omega;
    const Ogre::Vector3 e(arcadeDivideOrNothing(moment.x, values.inertiaMoments.x),
                          arcadeDivideOrNothing(moment.y, values.inertiaMoments.y),
                          arcadeDivideOrNothing(moment.z, values.inertiaMoments.z));
    Ogre::Vector3& previous = data.rigidBody.previousAngularAcceleration;
    omega += (e + previous) * 0.5f * dt;
    previous = e;
}

void TLPlaneArcadeDynamicModel::coupleBankIntoTurn(TLUnit& unit, TLPlaneUnitData& data, float bank, float dt)
{
    TLPlaneUnitData::TurnCoupling& coupling = data.turnCoupling;
    float& r = coupling.rate;
    const std::int32_t bankSign = static_cast<std::int32_t>(arcadeSign(bank));
    // While the aircraft is banked and hardly rolling about its nose, the coupling builds up by 1
    // per second to at most 10. This branch leaves `sign` alone; it is compared and stored only in
    // the next one.
    if (std::fabs(bank) > 1.0f && std::fabs(data.rigidBody.angularVelocity.x) < 0.1f)
        r = std::min(r + dt, 10.0f);
    else if (bankSign != coupling.sign)
    {
        coupling.sign = bankSign;
        coupling.active = true;
        // A changed bank side flips the built-up rate instead of dropping it: 4 becomes -3.9 with
        // a step of 0.02. The following branch then brings it back to 0 at 5 per second.
        r = std::min(-r + 5.0f * dt, 0.0f);
        coupling.active = r != 0.0f;
    }
    else if (coupling.active)
    {
        r = std::min(r + 5.0f * dt, 0.0f);
        coupling.active = r != 0.0f;
    }
    else
        r = std::max(r - 3.0f * dt, 0.0f);
    const float t = r * dt * 0.02f;
    const float b = -bank;
    const float magnitude = std::fabs(b);
    const float rate = arcadeSign(b) * (1.0f / 45.0f) * data.staticValues.handlingBase.x * t;
    Ogre::SceneNode* node = unit.getSceneNode();
    if (magnitude <= 45.0f)
    {
        node->rotate(Ogre::Vector3::UNIT_Y, Ogre::Radian(magnitude * rate), Ogre::Node::TS_PARENT);
        return;
    }
    // Past 45 degrees the turn about the vertical fades out and one about the aircraft's own Y
    // axis takes over. At 45 degrees both forms give 45 * rate, so there is no jump; at 90 degrees
    // the vertical part is 0 and the local part 180 * rate.
    node->rotate(Ogre::Vector3::UNIT_Y, Ogre::Radian((90.0f - magnitude) * rate), Ogre::Node::TS_PARENT);
    node->rotate(Ogre::Vector3::UNIT_Y, Ogre::Radian((magnitude - 45.0f) * rate * 4.0f), Ogre::Node::TS_LOCAL);
}

bool TLPlaneArcadeDynamicModel::stall(TLUnit& unit, TLPlaneUnitData& data, float s, float dt, bool own)
{
    const float minSpeed = data.staticValues.minSpeed;
    if (s >= minSpeed)
    {
        data.sinkRate = 0.0f;
        return false;
    }
    Ogre::SceneNode* node = unit.getSceneNode();
    // Grows as the aircraft slows, with the divisor held at 3 or more: a minimum speed of 40 and a
    // speed of 20 give -0.2.
    const float sink = -0.1f * minSpeed / std::max(s, 3.0f);
    // The wing's axis: the nose's heading about the vertical, with its arcadeSign,
    // so that the nose drops whichever way the aircraft points.
    const Ogre::Vector3 nose = arcadeHorizontal(node->getOrientation() * Ogre::Vector3::UNIT_X);
    // A nose along -Z gives a heading of 90 degrees and a wing axis along +X; the negative turn
    // about it then lowers the nose.
    const Ogre::Radian heading(std::atan2(-nose.z, nose.x));
    const Ogre::Vector3 wingAxis = Ogre::Quaternion(heading, Ogre::Vector3::UNIT_Y) * Ogre::Vector3::UNIT_Z;
    // Only the picture flickers: the local stream, never the battle's.
    if (own && OgreExt::Math::UnitRandomNoNet() > 0.8f)
        TLUnitHost::get()->showText("IDS_STALL", ARCADE_STALL_LINE);
    node->rotate(wingAxis, Ogre::Radian(sink * dt), Ogre::Node::TS_PARENT);
    node->translate(Ogre::Vector3(0.0f, 2.0f * sink, 0.0f), Ogre::Node::TS_PARENT);
    // The drop above is a distance per step, so dividing by `dt` gives the rate: -0.4 in 0.02 s is
    // -20. `dt` must not be zero here.
    data.sinkRate = 2.0f * sink / dt;
    // Sinking starts below the minimum speed, but only below 70% of it is a stall reported: with
    // 40, speeds from 28 up to 40 sink and still return false.
    return s < 0.7f * minSpeed;
}

void TLPlaneArcadeDynamicModel::updateUnit(TLUnit* unit, float dt)
{
    TLPlaneUnitData* data = unit != nullptr ? unit->getPlaneData() : nullptr;
    Ogre::SceneNode* node = unit != nullptr ? unit->getSceneNode() : nullptr;
    if (data == nullptr || node == nullptr)
        return;
    TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->hasNetClient())
        node->_update(true, false);
    const bool own = arcadeIsOwn(*unit, host);
    const float y = node->getPosition().y;
    const float s = data->getScaledLinSpeed();
    const TLPlaneUnitData::__static_values& values = data->staticValues;
    const bool debugControls = host != nullptr && host->getDebugControlUnits();
    if (debugControls)
    {
        if (host->isKeyDown(ARCADE_KEY_NUMPAD_ENTER))
            dt = ARCADE_SLOW_MOTION_STEP;
    }
    else if (y > ARCADE_CEILING || s > ARCADE_FATAL_OVERSPEED * values.maxSpeed)
    {
        unit->makeMeDead(false, ARCADE_UPDATE, unit->getPlayerId(), 0);
        return;
    }
    data->updateHandling();
    // Shrinks with the square of the speed. With kompEl 0 and seBe 0.3 the limit is about 0.96 at
    // speed 50 and 0.24 at 100. It must be applied before updateControlSurfaces, which passes the
    // deflection on to the movable set.
    const float aileronLimit =
        (1.0f / 30.0f) / (s * s * (1.0f - values.kompEl / 30.0f) * values.seBe * 0.0065f) * 140.0f;
    if (std::fabs(data->ailerons) > aileronLimit)
        data->ailerons = arcadeSign(data->ailerons) * aileronLimit;
    updateControlSurfaces(*unit);
    // Ordered by body axis: X for the ailerons, Y for the rudders, Z for the elevators, matching
    // cm, cmRatio and the turn rates.
    const Ogre::Vector3 controls(arcadeControlState(*unit, "ailerons"), -arcadeControlState(*unit, "rudders"),
                                 -arcadeControlState(*unit, "elevators"));
    if (own && s > values.maxSpeed)
    {
        const char* key = s > ARCADE_CRITICAL_OVERSPEED * values.maxSpeed ? "IDS_MAX_SPEED_EXCEED_CRITICAL"
                                                                    : "IDS_MAX_SPEED_EXCEED";
        host->addMessage(host->getTacticalText(key), ARCADE_OVERSPEED_LINE, Ogre::ColourValue::Red);
    }
    const Ogre::Quaternion q = node->getOrientation();
    unit->Speed = q * Ogre::Vector3::UNIT_X * s;
    arcadeLogSpeed(host, *unit, ARCADE_UPDATE);
    const Ogre::Vector3 z = q * Ogre::Vector3::UNIT_Z;
    // In degrees from -90 to 90, positive with the +Z wing tip low: a wing axis with y = -0.5
    // gives +30.
    const float bank = -180.0f * arcadeSign(z.y) * arcadeAngleBetween(arcadeHorizontal(z), z) / Ogre::Math::PI;
    updateSpeed(*unit, *data, y, s, dt, own);
    updateTurnRates(*data, controls, dt);
    if (debugControls && host->isKeyDown(ARCADE_KEY_RIGHT_CONTROL))
        data->rigidBody.angularVelocity = 5.0f * controls;
    coupleBankIntoTurn(*unit, *data, bank, dt);
    const bool stalling = stall(*unit, *data, s, dt, own);
    const Ogre::Vector3& omega = data->rigidBody.angularVelocity;
    // Ogre names its turns for a model facing along Z. With the nose along +X, roll() about Z
    // raises or lowers the nose and pitch() about X banks the aircraft.
    node->yaw(Ogre::Radian(omega.y * dt));
    node->roll(Ogre::Radian(omega.z * dt));
    node->pitch(Ogre::Radian(omega.x * dt));
    node->translate(node->getOrientation() * Ogre::Vector3::UNIT_X * (s * dt), Ogre::Node::TS_PARENT);
    updateEffects(*unit, stalling);
}
