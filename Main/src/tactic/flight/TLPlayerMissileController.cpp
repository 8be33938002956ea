/*
 * Lets the player fly a missile from the keyboard. In each step update first releases a missile
 * that is dead, given up by key or left with a dead target; fly then sets the thrust, steer turns
 * keys into spin and speed, and turnAndMove applies both to the scene node. While
 * IsPlaneControlling is set, steering is skipped and the missile coasts on its last spin and
 * speed. The flags live in the controller, not in the missile, so they carry over to the next one
 * unless releaseMissile resets them.
 */
#include "TLPlayerMissileController.h"

#include "BoundValues.h"
#include "CombatRules.h"
#include "Log.h"
#include "OgreExt/Clock.h"
#include "OgreExt/KeyCode.h"
#include "TLCameraControllerManager.h"
#include "TLMissileUnit.h"
#include "TLMissileCameraController.h"
#include "TLPlaneCameraController.h"
#include "TLMissileUnitController.h"
#include "TLPlayerPlaneController.h"
#include "TLUnitControllerManager.h"
#include "TLUnitHost.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

#include <algorithm>
#include <cmath>

namespace
{
using OgreExt::Clock;

constexpr std::uint32_t UF_GUIDED_START = 0x1;
constexpr float BOOST_THRUST = 10000.0f;
// Steps of life to seconds, as the boost's burn time counts them.
constexpr float STEP_SECONDS = 0.030303031f;
constexpr float BOOST_SECONDS = 5.0f;
constexpr std::uint32_t DETONATE_AFTER_MS = 1000;
constexpr std::uint32_t VIEW_BACK_AFTER_MS = 500;
constexpr float CONTROL_STEP = 0.1f;
constexpr float MASS = 550.0f;
constexpr float GRAVITY = 9.81f;
constexpr float SLOW_SPEED = 30.0f;
// Out of sight of its pilot the missile is not let climb past this.
constexpr float CEILING = 2500.0f;

TLUnitHost* missileHost()
{
    return TLUnitHost::get();
}

// Without a host each key reads as up, so the controls drift back to centre and the detonate,
// release and view keys do nothing.
bool missileKeyHeld(int key)
{
    return missileHost() != nullptr && missileHost()->isKeyDown(key);
}

// -1, 0 or +1 from two keys, the first lowering.
float keyPair(int lower, int raise)
{
    // With both keys held the lowering one wins; they do not cancel out.
    return missileKeyHeld(lower) ? -1.0f : (missileKeyHeld(raise) ? 1.0f : 0.0f);
}

// A held key moves the control by 0.1 a call, so full deflection from centre takes ten calls; a
// released one halves it, 0.8 to 0.4 to 0.2. Neither depends on dt.
float nextControl(float value, float direction)
{
    const float moved = direction == 0.0f ? value * 0.5f : value + direction * CONTROL_STEP;
    return std::clamp(moved, -1.0f, 1.0f);
}

// Null when there is no manager or the controller under that name is of another type, so callers
// test the result before touching the pilot's flags.
TLPlayerPlaneController* playerPilot()
{
    if (theTLUnitControllerManager == nullptr)
        return nullptr;
    return dynamic_cast<TLPlayerPlaneController*>(
        theTLUnitControllerManager->getController(TLPlayerPlaneController::NAME).get());
}

void dropFromMissileCamera()
{
    if (TLMissileCameraController* camera = TLMissileCameraController::registered())
        camera->setMissile(nullptr);
}

// An unregistered camera name is passed over silently and the present view stays.
void activateCamera(const char* name)
{
    if (theTLCameraControllerManager != nullptr && theTLCameraControllerManager->getController(name))
        theTLCameraControllerManager->activate(name);
}

// Decides which axis the left and right keys drive: x, the roll about the nose, for "Xwing"
// ammunition, and y, the turn about the vertical, for the rest.
bool isXwing(const TLUnit& missile)
{
    const TLUnitHost* host = missileHost();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const ObjectAttributeRef ammo = getChildObject(getChildObject(params, "Ammos", false), missile.TemplateName, false);
    return ammoTextValue(ammo, "ControlType") == "Xwing";
}

// Both branches meet at 0.85 at 2500. Above that the value rises steeply, to about 3.83 at 2510,
// so drag soon brakes a missile that the player steers past the ceiling.
float airDensity(float height)
{
    return height < CEILING ? 0.95f - 0.00004f * height : (height - CEILING) * 0.2983f + 0.85f;
}
}

void TLPlayerMissileController::_notifyAdd(TLUnit* unit)
{
    if (unit == nullptr)
        return;
    // Only the two flags, the graph count and the start time are set for a unit that is no
    // TLMissileUnit. IsPlaneControlling is not touched here, so a new missile relies on the last
    // release having cleared it.
    unit->Flags = (unit->Flags & ~UF_GUIDED_START) | TLUnit::UF_PLAYER_FLOWN;
    unit->GraphUpdateCount = 0;
    TimeFromStart = Clock::getTickCount();
    if (auto* missile = dynamic_cast<TLMissileUnit*>(unit))
        missile->IsControlXAxis = isXwing(*missile);
}

void TLPlayerMissileController::_notifyRemove(TLUnit* unit)
{
    if (unit != nullptr)
        unit->Flags &= ~static_cast<std::uint32_t>(TLUnit::UF_PLAYER_FLOWN);
}

void TLPlayerMissileController::update(TLUnit* unit, float dt)
{
    auto* missile = dynamic_cast<TLMissileUnit*>(unit);
    if (missile == nullptr || missile->getSceneNode() == nullptr)
        return;
    if (TLPlayerPlaneController::isNetworkBattle() && mNetworkWarned != unit)
    {
        // Flown from one machine's keys it cannot stay in step; said once
        // per missile, not every step.
        mNetworkWarned = unit;
        logError("TLPlayerMissileController::update", "TLPlayerMissileController::update in network game");
    }
    releaseWhenDone(*missile);
    // Taken after releaseWhenDone, which has already released a missile found dead. Without it
    // such a missile would be released twice, since a dead one keeps this controller.
    const bool diedBefore = missile->isDead();
    fly(*missile, dt);
    // A missile that bursts is taken out of the battle before its next
    // step, so that step cannot let go of it: the pilot would keep steering
    // a unit that no longer exists.
    if (!diedBefore && missile->isDead() && missile->getController() == this)
        releaseMissile(missile, true, true);
}

void TLPlayerMissileController::fly(TLMissileUnit& missile, float dt)
{
    // The burn time is counted as its first flight code counted it, the
    // product kept wider than a float: 165 steps come out just above 5 s.
    const double boostTime = static_cast<double>(missile.LifetimeFramesCount) * static_cast<double>(STEP_SECONDS);
    const float thrust = boostTime <= BOOST_SECONDS ? BOOST_THRUST : 0.0f;
    // A false from steer means the missile was just detonated, so it must not be moved or tested
    // against the land in this step.
    if (!IsPlaneControlling && !steer(missile, thrust, dt))
        return;
    turnAndMove(missile, dt);
    if (IsPlaneControlling && missile.getPosition().y > CEILING)
    {
        missile.detonateOrFall(0);
        return;
    }
    if (!missile.UnitIsCrashed)
        TLMissileUnitController::burstOnLand(missile);
}

// The release key counts only while the player steers the missile. A dead target also ends
// control, but the live missile then goes on under the ordinary missile controller.
void TLPlayerMissileController::releaseWhenDone(TLMissileUnit& missile)
{
    const TLUnit* target = missile.Target.get();
    const bool dead = missile.isDead();
    if (dead || (missileKeyHeld(OgreExt::KC_U) && !IsPlaneControlling) || (target != nullptr && target->isDead()))
        releaseMissile(&missile, true, dead);
}

bool TLPlayerMissileController::steer(TLMissileUnit& missile, float thrust, float dt)
{
    // Space held from launch has no effect until more than 1000 ms have passed.
    if (missileKeyHeld(OgreExt::KC_SPACE) && Clock::getTickCount() - TimeFromStart > DETONATE_AFTER_MS)
    {
        missile.detonateOrFall(0);
        return false;
    }
    moveControls(missile);
    spin(missile, dt);
    const Ogre::Vector3 nose = missile.getOrientation() * Ogre::Vector3::UNIT_X;
    // Rounding can leave a unit vector's component slightly beyond 1, for which asin gives NaN;
    // that would spread into the speed and position.
    const float pitchAngle = std::asin(std::clamp(nose.y, -1.0f, 1.0f));
    const float sideAngle = std::asin(std::clamp(nose.z, -1.0f, 1.0f));
    accelerate(missile, thrust, pitchAngle, dt);
    if (missile.LinearSpeed < SLOW_SPEED)
        sink(missile, sideAngle, dt);
    if (missileHost() != nullptr && missileHost()->getDebugControlUnits() && missileKeyHeld(OgreExt::KC_BACK))
        missile.getSceneNode()->setOrientation(Ogre::Quaternion::IDENTITY);
    giveViewBack();
    return true;
}

void TLPlayerMissileController::moveControls(TLMissileUnit& missile) const
{
    // The side is negated for y because a positive turn about the vertical swings the nose from +X
    // towards -Z.
    const float side = keyPair(OgreExt::KC_LEFT, OgreExt::KC_RIGHT);
    if (missile.IsControlXAxis)
        missile.Controls.x = nextControl(missile.Controls.x, side);
    else
        missile.Controls.y = nextControl(missile.Controls.y, -side);
    missile.Controls.z = nextControl(missile.Controls.z, keyPair(OgreExt::KC_UP, OgreExt::KC_DOWN));
}

void TLPlayerMissileController::spin(TLMissileUnit& missile, float dt) const
{
    const float speed = missile.Speed.length();
    // The control moment grows with the square of speed, the spin-dependent one linearly: at speed
    // 100 both factors are 1, at 200 they are 4 and 2. Speed is the vector turnAndMove left in the
    // previous step.
    const Ogre::Vector3 moment =
        missile.CM * (speed * speed / 10000.0f) * missile.Controls + missile.CM_ * (speed / 100.0f) * missile.AngularSpeed;
    const Ogre::Vector3 acceleration = moment / missile.IMoments;
    // Averages this step's acceleration with the previous one, so the previous value may be
    // overwritten only after this line.
    missile.AngularSpeed += (acceleration + missile.AngularAcceleration_prv) / 2.0f * dt;
    missile.AngularAcceleration_prv = acceleration;
}

void TLPlayerMissileController::accelerate(TLMissileUnit& missile, float thrust, float pitchAngle, float dt) const
{
    const float density = airDensity(missile.getPosition().y);
    // Level at height 0 and speed 300, drag is 0.95 * 90000 * 0.1 = 8550. Under boost that leaves
    // (10000 - 8550) / 550, about 2.6; after burnout it is about -15.5. A raised nose takes off up
    // to 9.81 more.
    const float acceleration =
        (thrust - density * missile.LinearSpeed * missile.LinearSpeed * 0.1f) / MASS - std::sin(pitchAngle) * GRAVITY;
    missile.LinearSpeed += (acceleration + missile.LinearAcceleration_prv) * dt * 0.5f;
    missile.LinearAcceleration_prv = acceleration;
}

// Too slow to fly: the nose drops and the missile sinks.
void TLPlayerMissileController::sink(TLMissileUnit& missile, float sideAngle, float dt) const
{
    // The slower the missile, the stronger the effect: -0.2 at speed 15, which lowers it by 0.4 a
    // call. The floor of 1 limits it to -3 and avoids dividing by zero.
    const float s = -3.0f / std::max(missile.LinearSpeed, 1.0f);
    const Ogre::Vector3 axis = Ogre::Quaternion(Ogre::Radian(sideAngle), Ogre::Vector3::UNIT_Y) * Ogre::Vector3::UNIT_Z;
    Ogre::SceneNode* node = missile.getSceneNode();
    node->setOrientation(Ogre::Quaternion(Ogre::Radian(s * dt), axis) * node->getOrientation());
    missile.setPosition(missile.getPosition() + Ogre::Vector3(0.0f, 2.0f * s, 0.0f));
}

// Hands the keys back to the aircraft but leaves the missile in flight: CurrentMissile is kept,
// unlike in releaseMissile.
void TLPlayerMissileController::giveViewBack()
{
    if (!missileKeyHeld(OgreExt::KC_TAB) || theTLCameraControllerManager == nullptr)
        return;
    const SharedRef<TLCameraController> camera = theTLCameraControllerManager->getController("CCMissile");
    // A Tab still held just after the missile view opened must not flip it straight back, so the
    // key is ignored for the first 500 ms.
    if (camera && Clock::getTickCount() - camera->ActivationTime <= VIEW_BACK_AFTER_MS)
        return;
    if (IsFromPlane)
    {
        if (TLPlayerPlaneController* pilot = playerPilot())
            pilot->MissileControlling = false;
        if (TLPlaneCameraController* camera = TLPlaneCameraController::registered())
            camera->IsTemporarySwitchedFromMissile = true;
        activateCamera("CCPlane");
    }
    IsPlaneControlling = true;
}

void TLPlayerMissileController::turnAndMove(TLMissileUnit& missile, float dt) const
{
    Ogre::SceneNode* node = missile.getSceneNode();
    Ogre::Quaternion q = node->getOrientation();
    // The order matters: first the turn about the world's vertical, then pitch and roll about the
    // missile's own axes as each earlier turn has left them.
    q = Ogre::Quaternion(Ogre::Radian(missile.AngularSpeed.y * dt), Ogre::Vector3::UNIT_Y) * q;
    q = Ogre::Quaternion(Ogre::Radian(missile.AngularSpeed.z * dt), q * Ogre::Vector3::UNIT_Z) * q;
    q = Ogre::Quaternion(Ogre::Radian(missile.AngularSpeed.x * dt), q * Ogre::Vector3::UNIT_X) * q;
    q.normalise();
    node->setOrientation(q);
    // The velocity is rebuilt along the nose, so the missile never slips sideways, and the next
    // spin reads it.
    missile.Speed = (q * Ogre::Vector3::UNIT_X).normalisedCopy() * missile.LinearSpeed;
    if (missileHost() != nullptr && missileHost()->isNetworkLogging())
        missileHost()->logUnitNetInfo(&missile, Ogre::StringConverter::toString(missile.Speed) +
                                                    " TLPlayerMissileController::update");
    missile.setPosition(missile.getPosition() + missile.Speed * dt);
}

// Only a live missile is given to the "Missile" controller. switchView matters just for one
// launched from the aircraft; otherwise the god view is chosen, unless the chase view lingers.
void TLPlayerMissileController::releaseMissile(TLUnit* missile, bool switchView, bool missileGone)
{
    if (!missileGone && missile != nullptr && !missile->isDead() && theTLUnitControllerManager != nullptr)
        missile->setController(theTLUnitControllerManager->getController("Missile").get());
    // Who flies what never depends on the view: the aircraft is the pilot's
    // again at once, whichever camera is shown.  A chase view that watched
    // the missile burst lingers there and hands the view back by itself.
    const bool viewLingers = missileGone && missile != nullptr &&
                             TLCameraControllerManager::activeControllerName() == TLMissileCameraController::NAME;
    Stay = missileGone && missile != nullptr;
    IsPlaneControlling = false;
    if (IsFromPlane)
        if (TLPlayerPlaneController* pilot = playerPilot())
        {
            pilot->MissileControlling = false;
            pilot->CurrentMissile = nullptr;
        }
    // Done even when the view lingers, so that the camera does not go on holding a missile about
    // to leave the battle.
    if (IsFromPlane || viewLingers)
        dropFromMissileCamera();
    if (viewLingers)
        return;
    if (!IsFromPlane)
        activateCamera("CCGodView");
    else if (switchView)
        activateCamera("CCPlane");
}

bool TLPlayerMissileController::save(const ObjectAttributeRef& node) const
{
    writeChildValue<BooleanAttribute>(node, "Stay", Stay);
    writeChildValue<BooleanAttribute>(node, "IsFromPlane", IsFromPlane);
    // Stores the time elapsed, not the tick, because a tick count means nothing in a later
    // session.
    writeChildValue<IntegerAttribute>(node, "TimeFromStart",
                                      static_cast<std::int32_t>(Clock::getTickCount() - TimeFromStart));
    writeChildValue<BooleanAttribute>(node, "IsPlaneControlling", IsPlaneControlling);
    return true;
}

bool TLPlayerMissileController::load(const ObjectAttributeRef& node)
{
    const char* function = "TLPlayerMissileController::load";
    bindChildValue<BooleanAttribute>(node, "Stay", Stay, true, function);
    bindChildValue<BooleanAttribute>(node, "IsFromPlane", IsFromPlane, true, function);
    // Read, not bound: the section outlives this call.
    const std::int32_t elapsed = readChildValue<IntegerAttribute>(node, "TimeFromStart", 0, true, function);
    // Moves the start back from the present tick: with 700 ms saved, detonation opens a little
    // over 300 ms after loading. A negative saved value counts as zero.
    TimeFromStart = Clock::getTickCount() - static_cast<std::uint32_t>(std::max(elapsed, 0));
    bindChildValue<BooleanAttribute>(node, "IsPlaneControlling", IsPlaneControlling, true, function);
    return true;
}
