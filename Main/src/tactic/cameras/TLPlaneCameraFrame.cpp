// The plane camera's frame: keys, target choice, the views and the sights.

#include "TLPlaneCameraController.h"

#include "TLAimIndicator.h"
#include "TLAirUnit.h"
#include "TLPlaneInfoPanel.h"
#include "TLPlaneUnitData.h"
#include "TLUnitCockpit.h"
#include "TLUnitHost.h"
#include "TLUnitAmmo.h"
#include "TLUnitManager.h"

#include "OgreExt/Clock.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/InputSystem.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/Math.h"
#include "OgreExt/RandomTable.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
// Runs the plane camera once a frame. It settles target, distance, view type and look angles from
// keys, wheel and mouse, then places the camera node or cockpit view, and after that updates
// sights, panels and the sound listener. CurrentCamType is the chosen view and CurrentCamTypeTemp
// the one drawn this frame, so a held padlock can override the choice for a while. RotCam keeps
// look angles per view type, and KeyTime is one timer shared by the throttled keys.
const std::uint32_t CAMERA_KEY_GAP = 300;
const std::uint32_t TARGET_KEY_GAP = 500;
const std::uint32_t VIEW_POINT_KEY_GAP = 1000;
// Aircraft that keep their one view (unit flag).
const std::uint32_t FIXED_VIEW_FLAG = 0x20000;
const float LOST_TARGET_HEIGHT = -50.0f;
const float PLANE_CHASE_LAG = 0.1f;
// Stops just short of straight up or down, where the line of sight would run along the orbit's
// fixed yaw axis and leave the sideways direction undefined.
const float ORBIT_PITCH_LIMIT = Ogre::Math::HALF_PI - 0.01f;
// Added to SlerpValue once a frame, so the turn to the target takes about ten frames, however long
// they last.
const float PADLOCK_STEP = 0.1f;
const float GROUND_CLEARANCE = 10.0f;
// Squared, to compare with squaredDistance without a root: 400 units here and 100 for the near
// limit.
const float FLY_BY_FAR_SQ = 160000.0f;
const float FLY_BY_NEAR_SQ = 10000.0f;
const float FLY_BY_AHEAD = 300.0f;
const float FLY_BY_LOWEST = 150.0f;
const float KEY_TURN = 0.05f;
const float TURRET_MOUSE = 0.2f;
const int MOUSE_LOOK_BUTTON = 2;

const TLUnitHost* planeHost()
{
    return TLUnitHost::get();
}

bool planePaused()
{
    return planeHost() != nullptr && planeHost()->isBattlePaused();
}

bool interfaceDisabled()
{
    return planeHost() != nullptr && planeHost()->isInterfaceDisabledByScript();
}

std::uint32_t now()
{
    return OgreExt::Clock::getTickCount();
}

// One KeyTime serves several keys, so a press of one also holds back the others: after a view
// change, choosing a target waits 500 ticks. The unsigned subtraction stays right when the tick
// counter wraps past its maximum.
bool keyGapPassed(std::uint32_t gap)
{
    return now() - TLPlaneCameraController::KeyTime > gap;
}

TLUnit* targetOf(const TLUnit& aircraft)
{
    const TLPlaneUnitData* data = aircraft.getPlaneData();
    return data != nullptr ? data->target.get() : nullptr;
}

// Uses theTLUnitManager without a test, so the caller must check it first. The current target is
// passed over so that another key press moves on, unless fewUnits says there is hardly anything
// else to choose.
bool isCandidate(const TLUnit& aircraft, const TLUnit& unit, const TLUnit* current, bool fewUnits)
{
    return theTLUnitManager->areUnitsEnemies(aircraft, unit) && !unit.isDead() && (unit.Flags & TLUnit::UF_IS_PLANE) != 0
           && (unit.Flags & TLUnit::UF_INACTIVE) == 0 && (&unit != current || fewUnits);
}

void resetCockpitView(TLUnit& aircraft)
{
    if (TLUnitCockpit* cockpit = aircraft.getActiveCockpit())
        cockpit->setViewAngles(-Ogre::Math::HALF_PI, 0.0f, false);
}
}

void TLPlaneCameraController::processFrameEvent(const Ogre::FrameEvent& event)
{
    if (planeHost() != nullptr && planeHost()->isMainMenuActive())
        return;
    // Starts the timer on the first frame, so the key gaps count from here and not from tick zero.
    if (KeyTime == 0)
        KeyTime = now();
    centreCursor();
    TLCameraController::processFrameEvent(event);
    TLUnit* aircraft = getLocalUnit();
    if (aircraft == nullptr)
        return;
    if (aircraft->CurrentLodNode != aircraft->mUnitNode)
        showMainModel(*aircraft);
    if (IsUnitChanged)
        applyChangedUnit(*aircraft);
    debugNearClip();
    // Runs before the steps that follow the target, so the padlock does not aim at a unit the
    // manager no longer holds.
    checkTarget(*aircraft);
    changeDistance(*aircraft);
    switchViewPoint(*aircraft);
    readCameraKeys(*aircraft);
    if (!interfaceDisabled() && isKeyDown(OgreExt::KC_RETURN) && keyGapPassed(TARGET_KEY_GAP))
        chooseTarget(*aircraft);
    resetView(*aircraft);
    // Decides CurrentCamTypeTemp, which placeView reads. It must come after the camera keys, or a
    // new view would show a frame late, and before placeView.
    holdPadlock(*aircraft);
    const Ogre::Vector2 turn = readTurn(*aircraft);
    // Goes to the chosen view's angles even while a padlock is drawn, because the index is
    // CurrentCamType and not the temporary type.
    if (turn != Ogre::Vector2::ZERO)
        RotCam[static_cast<std::size_t>(CurrentCamType)] += turn;
    turnTurret(*aircraft);
    placeView(*aircraft, turn);
    guardGround();
    updatePlaneInfoPanel(*aircraft);
    updateSights(*aircraft);
    tellAimedUnit(*aircraft);
    if (TLUnit* target = targetOf(*aircraft); target != nullptr && target->isDead())
        dropTarget(*aircraft);
    // placePadlock only raises this flag when it loses its target; the type is changed here, once
    // the frame's placement and sights are finished with the old one.
    if (mFallBack)
    {
        mFallBack = false;
        setCameraType(TYPE_CHASE, NEXT_COCKPIT, true);
    }
    updateAmmoPanels(*this);
    moveListener();
}

void TLPlaneCameraController::applyChangedUnit(TLUnit& aircraft)
{
    applyRememberedView(aircraft);
    IsUnitChanged = false;
}

void TLPlaneCameraController::debugNearClip() const
{
    Ogre::Camera* camera = getCamera();
    if (!hasDebugControls() || camera == nullptr || !isKeyDown(OgreExt::KC_LCONTROL))
        return;
    const float clip = camera->getNearClipDistance();
    if (isKeyDown(OgreExt::KC_NUMPAD8) && clip > 0.1f)
        camera->setNearClipDistance(clip - 0.1f);
    else if (isKeyDown(OgreExt::KC_NUMPAD7))
        camera->setNearClipDistance(clip + 0.1f);
}

// A target is gone when the manager's unit of that name is not the same object, which also catches
// a new unit that took over the name. A dead one is dropped here once it is below height zero. A
// chosen padlock view then has nothing to follow, so it becomes the chase view.
void TLPlaneCameraController::checkTarget(TLUnit& aircraft)
{
    TLUnit* target = targetOf(aircraft);
    if (target == nullptr)
        return;
    const bool gone = theTLUnitManager == nullptr || theTLUnitManager->getUnit(target->getNameRef()).get() != target;
    if (!gone && !(target->isDead() && target->getPosition().y < 0.0f))
        return;
    dropTarget(aircraft);
    TLAimIndicator::setOverlayShown("TL/Debug/OnScreenInfo", false);
    if (CurrentCamType == TYPE_PADLOCK)
        setCameraType(TYPE_CHASE, NEXT_COCKPIT, true);
}

// Steps are a share of the present distance, so zooming feels even near and far. At 100 units the
// keypad minus gives 110 and plus gives 90 on the next frame, repeated for as long as the key is
// held.
void TLPlaneCameraController::changeDistance(const TLUnit& aircraft)
{
    float step = 0.0f;
    if (isKeyDown(OgreExt::KC_SUBTRACT))
        step = CamUnitDistance * 0.1f;
    if (isKeyDown(OgreExt::KC_ADD))
        step = -CamUnitDistance * 0.1f;
    // A wheel movement replaces the key step and does not add to it: at distance 100 a wheel value
    // of 0.1 gives a step of -20, so 80.
    const float wheel = mWheel->takeWheel();
    if (wheel != 0.0f)
        step = wheel * CamUnitDistance * -2.0f;
    CamUnitDistance += step;
    // The lower bound is applied last and wins if nearestDistance is above MAX_DISTANCE. With
    // debug controls the distance is not limited at all.
    if (!hasDebugControls())
        CamUnitDistance = std::max(std::min(CamUnitDistance, MAX_DISTANCE), nearestDistance(aircraft));
}

void TLPlaneCameraController::switchViewPoint(TLUnit& aircraft)
{
    TLUnitCockpit* cockpit = aircraft.getActiveCockpit();
    if (cockpit == nullptr || !isKeyDown(OgreExt::KC_LMENU) || !keyGapPassed(VIEW_POINT_KEY_GAP))
        return;
    if (cockpit->viewPoint != 0)
        cockpit->setViewPoint(0);
    else
    {
        cockpit->setViewPoint(1);
        // Looks along the nose again: yaw counts from -Z here, so minus a quarter turn points
        // along the aircraft's +X.
        cockpit->setViewAngles(-Ogre::Math::HALF_PI, 0.0f, false);
    }
    KeyTime = now();
}

// A held modifier blocks everything here, which leaves combinations such as left Ctrl with keypad
// 7 or 8 to debugNearClip. The fixed-view flag stops only the keys 1 to 5; the keypad can still
// pick a cockpit. If a number key and a keypad digit are down together, the keypad's request is
// made last.
void TLPlaneCameraController::readCameraKeys(TLUnit& aircraft)
{
    const bool modifier = isKeyDown(OgreExt::KC_LCONTROL) || isKeyDown(OgreExt::KC_RCONTROL)
                          || isKeyDown(OgreExt::KC_LSHIFT) || isKeyDown(OgreExt::KC_RSHIFT)
                          || isKeyDown(OgreExt::KC_LMENU) || isKeyDown(OgreExt::KC_RMENU);
    if (planePaused() || interfaceDisabled() || modifier || !keyGapPassed(CAMERA_KEY_GAP))
        return;
    static const int VIEW_KEYS[] = {OgreExt::KC_1, OgreExt::KC_2, OgreExt::KC_3, OgreExt::KC_4, OgreExt::KC_5};
    static const int VIEW_TYPES[] = {TYPE_COCKPIT, TYPE_CHASE, TYPE_LEVEL_CHASE, TYPE_ORBIT, TYPE_FLY_BY};
    if ((aircraft.Flags & FIXED_VIEW_FLAG) == 0)
        for (int i = 0; i < 5; ++i)
            if (isKeyDown(VIEW_KEYS[i]))
            {
                setCameraType(VIEW_TYPES[i], NEXT_COCKPIT, true);
                KeyTime = now();
                break;
            }
    // Keypad 1 to 9, then 0.
    static const int PAD_KEYS[] = {OgreExt::KC_NUMPAD1, OgreExt::KC_NUMPAD2, OgreExt::KC_NUMPAD3,
                                   OgreExt::KC_NUMPAD4, OgreExt::KC_NUMPAD5, OgreExt::KC_NUMPAD6,
                                   OgreExt::KC_NUMPAD7, OgreExt::KC_NUMPAD8, OgreExt::KC_NUMPAD9,
                                   OgreExt::KC_NUMPAD0};
    bool digit = false;
    for (int i = 0; i < 10 && !digit; ++i)
        if (isKeyDown(PAD_KEYS[i]))
        {
            // Index 0 is keypad 1 and index 9 is keypad 0, hence (9 + 1) % 10 = 0.
            setCameraType(TYPE_COCKPIT, keypadCockpitId((i + 1) % 10), true);
            digit = true;
        }
    if (isKeyDown(OgreExt::KC_NUMPADENTER))
    {
        IsInterfaceCompactMode = !IsInterfaceCompactMode;
        updateCockpitButton(*this);
        updateAmmoPanels(*this);
        KeyTime = now();
    }
    else if (digit)
        KeyTime = now();
}

// An enemy under the gun sight comes first, otherwise a random candidate is taken. With Ctrl held,
// or when nothing qualifies, chosen stays null and setTarget receives null. The sight is updated
// later in the frame, so the aimed unit read here is left from an earlier update.
void TLPlaneCameraController::chooseTarget(TLUnit& aircraft)
{
    TLUnit* chosen = nullptr;
    const bool ctrl = isKeyDown(OgreExt::KC_LCONTROL) || isKeyDown(OgreExt::KC_RCONTROL);
    TLUnit* sighted = mGunSight->getAimedUnit();
    if (!ctrl && sighted != nullptr && theTLUnitManager != nullptr && theTLUnitManager->areUnitsEnemies(aircraft, *sighted))
        chosen = sighted;
    else if (!ctrl && theTLUnitManager != nullptr)
    {
        const auto& all = theTLUnitManager->getUnitsInNameOrder();
        const TLUnit* current = targetOf(aircraft);
        std::vector<TLUnit*> candidates;
        for (TLUnit* unit : all)
            if (unit != nullptr && isCandidate(aircraft, *unit, current, all.size() <= 2))
                candidates.push_back(unit);
        if (!candidates.empty())
        {
            const float n = static_cast<float>(candidates.size());
            // The cast cuts off the fraction, so with three candidates 0.001 to 2.999 gives 0, 1
            // or 2. The min on the next line keeps the index valid if rounding of a large count
            // reaches n.
            const auto pick = static_cast<std::size_t>(OgreExt::Math::RangeRandomNoNet(0.001f, n - 0.001f));
            chosen = candidates[std::min(pick, candidates.size() - 1)];
        }
    }
    setTarget(aircraft, chosen);
    KeyTime = now();
}

void TLPlaneCameraController::resetView(TLUnit& aircraft)
{
    if (interfaceDisabled() || !isKeyDown(OgreExt::KC_HOME))
        return;
    RotCam[TYPE_CHASE] = Ogre::Vector2(0.0f, -0.2f);
    RotCam[TYPE_LEVEL_CHASE] = Ogre::Vector2(0.0f, -0.2f);
    RotCam[TYPE_COCKPIT] = Ogre::Vector2(Ogre::Math::HALF_PI, 0.0f);
    resetCockpitView(aircraft);
}

// Shift alone, with a target, overrides the drawn view for as long as it is held. Orbit is the
// exception: it is switched to chase for good, so release does not return to it. A nonzero
// SlerpValue is the memory that a padlock is in progress and has to be undone.
void TLPlaneCameraController::holdPadlock(TLUnit& aircraft)
{
    CurrentCamTypeTemp = CurrentCamType;
    const bool shift = isKeyDown(OgreExt::KC_LSHIFT) || isKeyDown(OgreExt::KC_RSHIFT);
    const bool other = isKeyDown(OgreExt::KC_LCONTROL) || isKeyDown(OgreExt::KC_RCONTROL)
                       || isKeyDown(OgreExt::KC_LMENU) || isKeyDown(OgreExt::KC_RMENU);
    Ogre::SceneNode* node = getCameraNode();
    if (shift && !other && targetOf(aircraft) != nullptr)
    {
        if (CurrentCamType == TYPE_ORBIT)
            setCameraType(TYPE_CHASE, NEXT_COCKPIT, true);
        if (aircraft.getActiveCockpit() != nullptr)
        {
            CurrentCamTypeTemp = TYPE_PADLOCK;
            // The cockpit view turns at once without blending; the value 1 only makes sure that
            // the release branch below runs.
            SlerpValue = 1.0f;
            return;
        }
        if (node != nullptr)
            node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
        // While SlerpValue is below 1 the camera is still swinging round; from then on it is
        // locked to the line and no longer blended.
        CurrentCamTypeTemp = TYPE_PADLOCK_TURN;
        SlerpValue += PADLOCK_STEP;
        if (SlerpValue >= 1.0f)
            CurrentCamTypeTemp = TYPE_PADLOCK;
        return;
    }
    // Runs once after Shift is let go, another modifier is pressed or the target is lost. Zeroing
    // the value keeps later frames from resetting the cockpit view again and undoing the player's
    // own look.
    if (SlerpValue != 0.0f)
    {
        SlerpValue = 0.0f;
        if (node != nullptr)
            node->setFixedYawAxis(false);
        resetCockpitView(aircraft);
    }
}

// Returns one source only, in the order mouse look, right Ctrl with arrows, hat. A held look
// button wins even when the mouse is still, and right Ctrl without an arrow gives zero, so the hat
// does not leak in. In the result x turns sideways and y up or down, which is why the hat's Y
// offset goes first.
Ogre::Vector2 TLPlaneCameraController::readTurn(const TLUnit& aircraft) const
{
    const OgreExt::InputReader* input = getInputReader();
    const TLPlaneUnitData* data = aircraft.getPlaneData();
    const float k = OgreExt::InputSystem::getMouseMoveCoef() * 0.01f;
    if (input != nullptr && data != nullptr && data->mouseLook && input->getMouseButton(MOUSE_LOOK_BUTTON))
        return Ogre::Vector2(-static_cast<float>(input->getMouseRelativeX()) * k,
                             -static_cast<float>(input->getMouseRelativeY()) * k);
    if (isKeyDown(OgreExt::KC_RCONTROL))
    {
        if (isKeyDown(OgreExt::KC_DOWN))
            return Ogre::Vector2(0.0f, -KEY_TURN);
        if (isKeyDown(OgreExt::KC_UP))
            return Ogre::Vector2(0.0f, KEY_TURN);
        if (isKeyDown(OgreExt::KC_LEFT))
            return Ogre::Vector2(KEY_TURN, 0.0f);
        if (isKeyDown(OgreExt::KC_RIGHT))
            return Ogre::Vector2(-KEY_TURN, 0.0f);
        return Ogre::Vector2::ZERO;
    }
    return data != nullptr ? Ogre::Vector2(data->hatOffsetY, data->hatOffsetX) : Ogre::Vector2::ZERO;
}

// The mouse drives the turret only while the look button is up, so the same movement cannot turn
// both view and gun. The cockpit's own update runs even without a turret or while paused.
void TLPlaneCameraController::turnTurret(TLUnit& aircraft) const
{
    TLUnitCockpit* cockpit = aircraft.getActiveCockpit();
    if (cockpit == nullptr)
        return;
    const OgreExt::InputReader* input = getInputReader();
    if (cockpit->hasTurret && !planePaused() && input != nullptr && !input->getMouseButton(MOUSE_LOOK_BUTTON))
    {
        const float k = OgreExt::InputSystem::getMouseMoveCoef() * 0.01f * TURRET_MOUSE;
        cockpit->updateCockpitOrientation(-static_cast<float>(input->getMouseRelativeX()) * k,
                                          -static_cast<float>(input->getMouseRelativeY()) * k, 0);
    }
    cockpit->update();
}

void TLPlaneCameraController::placeView(TLUnit& aircraft, Ogre::Vector2 turn)
{
    TLUnitCockpit* cockpit = aircraft.getActiveCockpit();
    switch (CurrentCamTypeTemp)
    {
    // Without an active cockpit nothing is placed and the camera node stays where the last frame
    // left it.
    case TYPE_COCKPIT:
        if (cockpit != nullptr)
            placeCockpitView(aircraft, *cockpit, turn);
        break;
    case TYPE_CHASE:
    case TYPE_LEVEL_CHASE:
        placeChase(aircraft);
        break;
    case TYPE_ORBIT:
        placeOrbit(aircraft);
        break;
    case TYPE_FLY_BY:
        placeFlyBy(aircraft);
        break;
    case TYPE_PADLOCK:
        if (cockpit != nullptr)
            aimPadlockCockpit(aircraft, *cockpit);
        else
            placePadlock(aircraft, false);
        break;
    case TYPE_PADLOCK_TURN:
        placePadlock(aircraft, true);
        break;
    default:
        break;
    }
}

void TLPlaneCameraController::placeCockpitView(TLUnit& aircraft, TLUnitCockpit& cockpit, Ogre::Vector2 turn) const
{
    cockpit.placeCamera();
    const bool debug = hasDebugControls();
    // At the second view point the player's turn is ignored, except with debug controls.
    if (!debug && cockpit.viewPoint != 0)
        turn = Ogre::Vector2::ZERO;
    const OgreExt::InputReader* input = getInputReader();
    const bool ctrl = isKeyDown(OgreExt::KC_LCONTROL) || isKeyDown(OgreExt::KC_RCONTROL);
    const bool shift = isKeyDown(OgreExt::KC_LSHIFT) || isKeyDown(OgreExt::KC_RSHIFT);
    const bool alt = isKeyDown(OgreExt::KC_LMENU) || isKeyDown(OgreExt::KC_RMENU);
    const TLPlaneUnitData* data = aircraft.getPlaneData();
    bool fire = (!interfaceDisabled() && isKeyDown(OgreExt::KC_SPACE) && !ctrl && !shift && !alt)
                || (input != nullptr && input->getMouseButton(0)) || (data != nullptr && data->isFired);
    // The reload time is read from the substituted unit when there is one, since that is the gun
    // being fired from this place.
    const TLUnit* gun = cockpit.substitutedUnit != nullptr ? cockpit.substitutedUnit : &aircraft;
    // A reload value from -100 to 0 with the trigger held gives recoil shake. Anything above 0 or
    // below -100 gives none.
    const bool shake = fire && !(gun->TimeReloadingCurrent > 0.0f || gun->TimeReloadingCurrent < -100.0f);
    if (planePaused())
        fire = false;
    cockpit.setFire(fire);
    if (!planePaused() && !debug)
    {
        if (cockpit.kind == TLUnitCockpit::GUNNER)
        {
            const float s = shake ? 0.005f : 0.0f;
            cockpit.shakeTurret(OgreExt::Math::SymmetricRandomNoNet() * s, OgreExt::Math::SymmetricRandomNoNet() * s);
        }
        const auto* air = dynamic_cast<const TLAirUnit*>(&aircraft);
        if (cockpit.kind == TLUnitCockpit::PILOT && air != nullptr && air->getActiveGunUnit() != nullptr
            && data != nullptr)
        {
            // Even steady flight trembles by 0.0005. A spin of length 2 while firing gives 0.002 +
            // 0.002 + 0.0005 = 0.0045 as the factor on the random values.
            const float a =
                data->rigidBody.angularVelocity.length() * 0.001f + (shake ? 0.002f : 0.0f) + 0.0005f;
            cockpit.setShakeOffset(OgreExt::Math::SymmetricRandomNoNet() * a,
                                   OgreExt::Math::SymmetricRandomNoNet() * a);
        }
    }
    // Counts down one per frame, also while paused, and fades as it goes. At 5 the factors are
    // 0.004 for the first offset and 0.005 for the second, because data and getPlaneData() show
    // the same counter before and after the decrement.
    if (data != nullptr && data->hitShake > 0)
    {
        const float before = static_cast<float>(data->hitShake);
        aircraft.getPlaneData()->hitShake -= 1;
        const float after = static_cast<float>(data->hitShake);
        cockpit.setShakeOffset(OgreExt::Math::SymmetricRandomNoNet() * after * 0.001f,
                               OgreExt::Math::SymmetricRandomNoNet() * before * 0.001f);
    }
    cockpit.rotateView(turn.x, turn.y, debug && isKeyDown(OgreExt::KC_SLASH));
}

// Puts the camera behind the tail, since the nose is +X. Chase and level chase share this code and
// differ here only in their RotCam entry, of which just the y angle is used. With y = -0.2, no
// spin and distance 100, a level aircraft is seen from about 98 units behind and 20 above.
void TLPlaneCameraController::placeChase(const TLUnit& aircraft)
{
    Ogre::SceneNode* node = getCameraNode();
    if (node == nullptr)
        return;
    const Ogre::Quaternion q = aircraft.getOrientation();
    const Ogre::Vector3 spin = aircraft.getPlaneData() != nullptr
                                   ? aircraft.getPlaneData()->rigidBody.angularVelocity
                                   : Ogre::Vector3::ZERO;
    const Ogre::Vector3 y = q * Ogre::Vector3::UNIT_Y;
    const Ogre::Vector3 z = q * Ogre::Vector3::UNIT_Z;
    // The rightmost rotation acts first: the player's angle, then the two spin terms. Their minus
    // sign swings the camera against the turn, so it trails towards where the tail was a moment
    // ago.
    const Ogre::Quaternion turn = Ogre::Quaternion(Ogre::Radian(-PLANE_CHASE_LAG * spin.y), y)
                                  * Ogre::Quaternion(Ogre::Radian(-PLANE_CHASE_LAG * spin.z), z)
                                  * Ogre::Quaternion(Ogre::Radian(RotCam[static_cast<std::size_t>(CurrentCamTypeTemp)].y), z);
    const Ogre::Vector3 offset = turn * (q * Ogre::Vector3::NEGATIVE_UNIT_X);
    // Points the camera along the nose with the aircraft's roll before look() turns it. While no
    // yaw axis is fixed, setDirection makes the shortest turn from here, so the roll carries over
    // into the picture.
    node->setOrientation(q * Ogre::Quaternion(Ogre::Radian(-Ogre::Math::HALF_PI), Ogre::Vector3::UNIT_Y));
    node->setPosition(aircraft.getPosition() + offset * CamUnitDistance);
    look(aircraft);
}

void TLPlaneCameraController::placeOrbit(const TLUnit& aircraft)
{
    Ogre::SceneNode* node = getCameraNode();
    if (node == nullptr)
        return;
    // A reference, so the clamped pitch is written back. Otherwise turning past the limit would
    // pile up and have to be unwound before the view moved again.
    Ogre::Vector2& turn = RotCam[TYPE_ORBIT];
    turn.y = std::max(-ORBIT_PITCH_LIMIT, std::min(turn.y, ORBIT_PITCH_LIMIT));
    Ogre::Quaternion q(Ogre::Radian(turn.x), Ogre::Vector3::UNIT_Y);
    q = Ogre::Quaternion(Ogre::Radian(turn.y), q * Ogre::Vector3::UNIT_X) * q;
    FreeCamDirection = q * Ogre::Vector3::UNIT_Z;
    node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
    node->setPosition(aircraft.getPosition() + FreeCamDirection * CamUnitDistance);
    look(aircraft);
}

// Does not test the node, so callers must. It turns the line to the aircraft by the slow random
// drift, then updates the node at once, because guardGround and moveListener read derived
// positions later in the same frame.
void TLPlaneCameraController::look(const TLUnit& aircraft)
{
    Ogre::SceneNode* node = getCameraNode();
    updateDrift(aircraft.getOrientation());
    const Ogre::Vector3 towards = aircraft.getPosition() - node->getPosition();
    node->setDirection(RandCam.qCurr * towards, Ogre::Node::TS_WORLD);
    node->_update(true, false);
}

float TLPlaneCameraController::Drift::drawTarget()
{
    // Masking works as a modulo only while the table size is a power of two.
    constexpr int TABLE_MASK = static_cast<int>(OgreExt::RandomTable::SIZE - 1);
    constexpr float LOWEST = -4.0f;
    constexpr float HIGHEST = 4.0f;
    const float unit = OgreExt::Math::getRandTableNoNet()[tablePos & TABLE_MASK];
    tablePos = (tablePos + 1) & TABLE_MASK;
    // Maps a table value from 0 to 1 onto -4 to 4 degrees: 0.75 gives 2.
    return (HIGHEST - LOWEST) * unit + LOWEST;
}

void TLPlaneCameraController::updateDrift(const Ogre::Quaternion& orientation)
{
    // Moves one angle from previous to target, and draws a new target on arrival. The speed is a
    // share of the whole way, per frame and not per second. From 0 to 2 degrees it moves 0.004 a
    // frame in the first and last 30 percent and 0.01 between, about 380 frames in all.
    const auto step = [this](float& target, float& current, float& previous) {
        const float total = std::fabs(previous - target);
        const float remaining = std::fabs(target - current);
        const float direction = target > current ? 1.0f : (target < current ? -1.0f : 0.0f);
        const float back = previous > current ? 1.0f : (previous < current ? -1.0f : 0.0f);
        // Both ends on the same side of current mean the last step overshot the target. Without
        // this test the angle could jitter around it and not come within 0.0001.
        if (remaining <= 0.0001f || back * direction > 0.0f)
        {
            previous = current;
            target = RandCam.drawTarget();
            return;
        }
        const bool slow = std::fabs(previous - current) < 0.3f * total || remaining < 0.3f * total;
        current += total * direction * (slow ? 0.002f : 0.005f);
    };
    step(RandCam.randY_Rand, RandCam.randY_Rand_curr, RandCam.randY_Rand_prv);
    step(RandCam.randZ_Rand, RandCam.randZ_Rand_curr, RandCam.randZ_Rand_prv);
    const Ogre::Quaternion aboutY(Ogre::Degree(RandCam.randY_Rand_curr), orientation * Ogre::Vector3::UNIT_Y);
    const Ogre::Quaternion aboutZ(Ogre::Degree(RandCam.randZ_Rand_curr), orientation * Ogre::Vector3::UNIT_Z);
    RandCam.qCurr = aboutZ * aboutY;
}

// Leaves the camera standing while the aircraft passes, and moves it only when too far off or
// about to be hit. Between 100 and 400 units it stays put. Only the position is set here, not the
// direction.
void TLPlaneCameraController::placeFlyBy(const TLUnit& aircraft) const
{
    Ogre::SceneNode* node = getCameraNode();
    if (node == nullptr)
        return;
    const Ogre::Vector3 at = aircraft.getPosition();
    const float d2 = node->getPosition().squaredDistance(at);
    if (d2 > FLY_BY_FAR_SQ)
    {
        // Ahead on the flight path, so the aircraft comes towards the camera. From level flight at
        // height 0 the raised spot is about 335 units away, still inside the 400 limit, so it is
        // not moved again next frame.
        Ogre::Vector3 place = at + aircraft.getOrientation() * Ogre::Vector3::UNIT_X * FLY_BY_AHEAD;
        place.y = std::max(place.y, FLY_BY_LOWEST);
        node->setPosition(place);
    }
    else if (d2 < FLY_BY_NEAR_SQ && d2 > 0.0f)
    {
        // The d2 > 0 test above keeps this from normalising a zero vector and the push below from
        // dividing by zero.
        const Ogre::Vector3 u = (node->getPosition() - at).normalisedCopy();
        // Clamped because rounding can take the dot product just past 1, where acos gives NaN.
        const float angle = std::acos(std::max(-1.0f, std::min(1.0f, (aircraft.getOrientation() * Ogre::Vector3::UNIT_X).dotProduct(u))));
        // Less than one radian off the nose means the aircraft is heading for the camera, which is
        // pushed along the aircraft's up axis. At 50 units dead ahead the push is 100 / 2500 / 0.1
        // = 0.4 units a frame, growing as it nears.
        if (angle < 1.0f)
            node->translate(aircraft.getOrientation() * Ogre::Vector3::UNIT_Y * (1.0f / d2) / (angle + 0.1f) * 100.0f);
    }
    node->_update(true, false);
}

void TLPlaneCameraController::placePadlock(TLUnit& aircraft, bool turning)
{
    Ogre::SceneNode* node = getCameraNode();
    TLUnit* target = targetOf(aircraft);
    if (node == nullptr || target == nullptr)
        return;
    // A target this far below zero is given up. The method returns at once because target must not
    // be used after the drop, and the type change waits for the end of the frame.
    if (target->getPosition().y < LOST_TARGET_HEIGHT)
    {
        dropTarget(aircraft);
        mFallBack = true;
        return;
    }
    // No null test is needed: targetOf finds a target only through the plane data.
    const float h = aircraft.getPlaneData()->padlockHeight;
    const Ogre::Vector3 lift(0.0f, h, 0.0f);
    const Ogre::Vector3 line = (target->getPosition() - aircraft.getPosition() + lift).normalisedCopy();
    const Ogre::Quaternion before = node->getOrientation();
    node->setPosition(aircraft.getPosition() + lift - line * CamUnitDistance * 1.5f);
    node->setDirection(line, Ogre::Node::TS_WORLD);
    if (turning)
        node->setOrientation(Ogre::Quaternion::Slerp(SlerpValue, before, node->getOrientation(), true));
    node->_update(true, false);
}

void TLPlaneCameraController::aimPadlockCockpit(TLUnit& aircraft, TLUnitCockpit& cockpit) const
{
    cockpit.placeCamera();
    const OgreExt::InputReader* input = getInputReader();
    const bool ctrl = isKeyDown(OgreExt::KC_LCONTROL) || isKeyDown(OgreExt::KC_RCONTROL);
    const bool alt = isKeyDown(OgreExt::KC_LMENU) || isKeyDown(OgreExt::KC_RMENU);
    // Shift is not tested, unlike in placeCockpitView, because holding Shift is what brings up
    // this view and the player must still be able to fire.
    bool fire = (isKeyDown(OgreExt::KC_SPACE) && !ctrl && !alt && !interfaceDisabled())
                || (input != nullptr && input->getMouseButton(0));
    cockpit.setFire(fire && !planePaused());
    const TLUnit* target = targetOf(aircraft);
    Ogre::SceneNode* frame = cockpit.modelNode;
    if (target == nullptr || frame == nullptr)
        return;
    Ogre::Vector3 line = (target->getPosition() - (aircraft.getPosition() + cockpit.getViewOffset())).normalisedCopy();
    // Brings the world direction into the cockpit model's own axes, so that the angles stay right
    // however the aircraft is banked.
    line = frame->_getDerivedOrientation().Inverse() * line;
    Ogre::Matrix3 turn;
    Ogre::Vector3::NEGATIVE_UNIT_Z.getRotationTo(line).ToRotationMatrix(turn);
    Ogre::Radian yaw, pitch, roll;
    // Yaw and pitch are measured from -Z, as setViewAngles is given them elsewhere; roll is
    // dropped.
    turn.ToEulerAnglesYXZ(yaw, pitch, roll);
    cockpit.setViewAngles(yaw.valueRadians(), pitch.valueRadians(), false);
}

// Does not lift the camera itself. It resets the look angles, and the next placement uses them.
// Sea level counts as ground where the terrain is lower. At height 25 over ground 18 the test is
// 15 < 18, so the angles are reset.
void TLPlaneCameraController::guardGround()
{
    const Ogre::SceneNode* node = getCameraNode();
    if (node == nullptr || planeHost() == nullptr)
        return;
    const Ogre::Vector3 at = node->_getDerivedPosition();
    const float ground = std::max(0.0f, planeHost()->getTerrainHeight(at.x, at.z));
    if (at.y - GROUND_CLEARANCE < ground)
    {
        RotCam[TYPE_CHASE] = Ogre::Vector2(0.0f, -0.2f);
        RotCam[TYPE_ORBIT] = Ogre::Vector2::ZERO;
        RotCam[TYPE_LEVEL_CHASE] = Ogre::Vector2(0.0f, -0.2f);
    }
}

// Picks the mode for one of the two sights from cockpit place, weapon flags and ammunition. The
// bomb sight needs bombs, a drop readiness of 0, and either the outside view or the bomb bay. For
// the gun sight a gunner gets information only, whatever the ammunition.
int TLPlaneCameraController::getAimIndicatorMode(bool bombSight) const
{
    if (hasDebugControls())
        return TLAimIndicator::FULL;
    const TLUnit* aircraft = getLocalUnit();
    if (aircraft == nullptr)
        return TLAimIndicator::HIDDEN;
    const TLUnitCockpit* cockpit = aircraft->getActiveCockpit();
    const auto* air = dynamic_cast<const TLAirUnit*>(aircraft);
    const TLUnitAmmo* ammo = aircraft->findAmmo();
    const int ammoClass = ammo != nullptr ? ammo->getAmmoNameClass(false) : TLUnitAmmo::AK_NONE;
    if (bombSight)
    {
        if (ammoClass != TLUnitAmmo::AK_BOMB || air == nullptr || air->getDropReadiness() != 0)
            return TLAimIndicator::HIDDEN;
        return cockpit == nullptr || cockpit->kind == TLUnitCockpit::BOMB_BAY ? TLAimIndicator::FULL
                                                                             : TLAimIndicator::HIDDEN;
    }
    if (cockpit != nullptr && cockpit->kind == TLUnitCockpit::GUNNER)
        return TLAimIndicator::INFORMATION_ONLY;
    if (aircraft->hasFlagsInTree(TLUnit::UF_PRIMARY_WEAPON))
    {
        if (cockpit == nullptr)
            return TLAimIndicator::FULL;
        return cockpit->kind == TLUnitCockpit::PILOT ? TLAimIndicator::INFORMATION_ONLY : TLAimIndicator::HIDDEN;
    }
    if (ammoClass != 0)
        return TLAimIndicator::HIDDEN;
    return cockpit == nullptr || cockpit->kind == TLUnitCockpit::PILOT ? TLAimIndicator::FULL : TLAimIndicator::HIDDEN;
}

void TLPlaneCameraController::updateSights(TLUnit& aircraft)
{
    (void)aircraft;
    // The mode is set first so that update() already works with this frame's value.
    mGunSight->SightMode = getAimIndicatorMode(false);
    mGunSight->update();
    mBombSight->SightMode = getAimIndicatorMode(true);
    mBombSight->update();
}

// Sends only when the aimed unit differs from what the aircraft has stored, and tries again each
// frame until they match. An empty name stands for no unit. Without a host, or if it does not take
// the command, the change is applied directly.
void TLPlaneCameraController::tellAimedUnit(TLUnit& aircraft) const
{
    const auto* air = dynamic_cast<const TLAirUnit*>(&aircraft);
    const TLUnit* aimed = mGunSight->getAimedUnit();
    if (air == nullptr || air->AimedUnit == aimed)
        return;
    const std::string name = aimed != nullptr ? aimed->getNameRef() : std::string();
    TLUnitHost* level = TLUnitHost::get();
    const int player = planeHost() != nullptr ? planeHost()->getMyPlayerNum() : 0;
    if (level == nullptr || !level->sendAimedUnitCommand(player, name))
        const_cast<TLPlaneCameraController*>(this)->setAimedUnitFromNet(player, name);
}

// Comes last in the frame, so the sound is heard from where the camera has just been placed.
void TLPlaneCameraController::moveListener() const
{
    const Ogre::Camera* camera = getCamera();
    TLUnitHost* level = TLUnitHost::get();
    if (camera == nullptr || level == nullptr)
        return;
    level->moveSoundListener(camera->getDerivedPosition(), camera->getDerivedDirection(), camera->getDerivedUp());
}
