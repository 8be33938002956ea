#include "ConfigValues.h"
#include "OgreExt/Clock.h"
#include "OgreExt/KeyCode.h"
#include "TLAirUnit.h"
#include "TLCameraControllerManager.h"
#include "TLDynamicModel.h"
#include "TLDynamicModelManager.h"
#include "TLPlaneUnitData.h"
#include "TLPlayerMissileController.h"
#include "TLPlayerPlaneController.h"
#include "TLUnit.h"
#include "TLUnitControllerManager.h"
#include "TLUnitHost.h"
#include "TLUnitMovableComponentManager.h"

#include <OgreSceneNode.h>

#include <cmath>
#include <string>

// The pilot's hands: keys held at this step and the joystick's events become
// commands, so that every machine of a network battle changes the aircraft
// alike.  Only single play's local switches touch anything directly.

namespace
{
using Cmd = TLPlayerPlaneCommand;
using OgreExt::Clock;

constexpr std::int32_t MODE_KEYBOARD = 0;
constexpr std::int32_t MODE_JOYSTICK = 1;
constexpr float MAX_THRUST_FORCE = 40000.0f;
constexpr float MIN_THRUST_FORCE = 100.0f;
constexpr float GUNS_ON = 100.0f;
constexpr float GUNS_OFF = -100.0f;
constexpr int VKC_PLANE_YAW_LEFT = 1000;
constexpr int VKC_PLANE_YAW_RIGHT = 1001;
constexpr int LINE_MISSILE = 2;
constexpr int LINE_GOD_MODE = 5;
constexpr int LINE_NO_JOYSTICK = 32;
// The camera has just come back to the aircraft; the same Tab press must
// not take it straight to the missile again.
constexpr std::uint32_t MISSILE_VIEW_GATE = 500;
constexpr float DEAD_ZONE = 0.1f;
constexpr float JOYSTICK_THROTTLE_STEP = 0.01f;

TLUnitHost* inputHost()
{
    return TLUnitHost::get();
}

bool pilotKeyHeld(int key)
{
    return inputHost() != nullptr && inputHost()->isKeyDown(key);
}

bool firstInputPass = true;

// One time for every gated key: a key acts again only once more than its
// gate has passed since any gated action.
bool gateOpen(std::uint32_t gate)
{
    return Clock::getTickCount() - TLPlayerPlaneController::LastGatedActionTime > gate;
}

void restartGate()
{
    TLPlayerPlaneController::LastGatedActionTime = Clock::getTickCount();
}

bool gatedKey(int key, std::uint32_t gate)
{
    if (!pilotKeyHeld(key) || !gateOpen(gate))
        return false;
    restartGate();
    return true;
}

bool hasSet(const TLUnit* unit, const char* name)
{
    return unit->MovableComponents != nullptr && unit->MovableComponents->hasComponentSet(name);
}

float stickAxis(std::int32_t value)
{
    const float a = static_cast<float>(value) * 0.001f;
    return std::fabs(a) < DEAD_ZONE ? 0.0f : a;
}

float readSensitivity()
{
    if (inputHost() == nullptr)
        return 1.0f;
    return static_cast<float>(getFloatValue(inputHost()->getConfigValue("TLevel.JoystickSensitivity"), 1.0));
}

float joystickSensitivity()
{
    static const float sensitivity = readSensitivity();
    return sensitivity;
}
}

void TLPlayerPlaneController::processInput(TLUnit* unit, float dt)
{
    (void)dt;
    if (unit == nullptr || inputHost() == nullptr || inputHost()->isInterfaceDisabledByScript())
        return;
    if (firstInputPass)
    {
        firstInputPass = false;
        restartGate();
    }
    if (gatedKey(OgreExt::KC_R, 1000))
        sendCommand(Cmd::RELOAD_GUNS, 0.0f, nullptr);
    if ((unit->Flags & TLAirUnit::UF_AI_STEERED) != 0)
        return;
    readFlightKeys(unit);
    if (isNetworkBattle())
        return;
    readSinglePlayKeys(unit);
    if (inputHost()->getDebugControlUnits())
        readDebugKeys(unit);
}

void TLPlayerPlaneController::readFlightKeys(TLUnit* unit)
{
    TLPlaneUnitData* data = unit->getPlaneData();
    const bool ctrl = pilotKeyHeld(OgreExt::KC_LCONTROL) || pilotKeyHeld(OgreExt::KC_RCONTROL);
    const bool alt = pilotKeyHeld(OgreExt::KC_LMENU) || pilotKeyHeld(OgreExt::KC_RMENU);
    if (gatedKey(OgreExt::KC_Q, 300))
        sendCommand(Cmd::SWITCH_VOLLEY, 0.0f, nullptr);
    if (gatedKey(OgreExt::KC_TAB, 500))
        sendCommand(Cmd::NEXT_BOMB, 0.0f, nullptr);
    if (ctrl && gatedKey(OgreExt::KC_SPACE, 300))
        tryDropBomb(unit);
    if (data != nullptr)
        readPowerKeys(*data);
    if (gatedKey(OgreExt::KC_W, 1000) && hasSet(unit, "wheels"))
        sendCommand(Cmd::GEAR, 0.0f, nullptr);
    if (gatedKey(OgreExt::KC_B, 1000) && hasSet(unit, "bays"))
        sendCommand(Cmd::BAYS, 0.0f, nullptr);
    if (data != nullptr && ModeControl == MODE_KEYBOARD && !pilotKeyHeld(OgreExt::KC_RCONTROL))
        readKeyboardStick(*data);
    readDeviceKeys();
    if (ModeControl >= 2)
        return;
    if (data != nullptr)
        readRudderKeys(*data);
    if (pilotKeyHeld(OgreExt::KC_D))
        sendCommand(Cmd::FLAPS_UP, 0.0f, nullptr);
    if (pilotKeyHeld(OgreExt::KC_C))
        sendCommand(Cmd::FLAPS_DOWN, 0.0f, nullptr);
    if (unit->getActiveCockpit() == nullptr)
    {
        const bool firing = pilotKeyHeld(OgreExt::KC_SPACE) || (data != nullptr && data->isFired);
        sendCommand(Cmd::FIRE, alt || ctrl ? GUNS_OFF : (firing ? GUNS_ON : GUNS_OFF), nullptr);
    }
}

void TLPlayerPlaneController::readPowerKeys(const TLPlaneUnitData& data)
{
    if (pilotKeyHeld(OgreExt::KC_PGUP) && data.thrustForce <= MAX_THRUST_FORCE)
        sendCommand(Cmd::THRUST_UP, 0.0f, nullptr);
    else if (pilotKeyHeld(OgreExt::KC_PGDOWN) && data.thrustForce >= MIN_THRUST_FORCE)
        sendCommand(Cmd::THRUST_DOWN, 0.0f, nullptr);
}

void TLPlayerPlaneController::readKeyboardStick(const TLPlaneUnitData& data)
{
    const float elevator = pilotKeyHeld(OgreExt::KC_UP) ? 1.0f : (pilotKeyHeld(OgreExt::KC_DOWN) ? -1.0f : 0.0f);
    const float aileron = pilotKeyHeld(OgreExt::KC_LEFT) ? -1.0f : (pilotKeyHeld(OgreExt::KC_RIGHT) ? 1.0f : 0.0f);
    if (elevator != data.elevators)
        sendCommand(Cmd::ELEVATOR, elevator, nullptr);
    if (aileron != data.ailerons)
        sendCommand(Cmd::AILERON, aileron, nullptr);
}

void TLPlayerPlaneController::readDeviceKeys()
{
    if (pilotKeyHeld(OgreExt::KC_J))
    {
        if (!inputHost()->isJoystickPresent())
            inputHost()->showText("IDS_ERROR_NO_HAVE_JOYSTICK", LINE_NO_JOYSTICK);
        else if (ModeControl != MODE_JOYSTICK)
            sendCommand(Cmd::TO_JOYSTICK, 0.0f, nullptr);
    }
    if (pilotKeyHeld(OgreExt::KC_K) && ModeControl != MODE_KEYBOARD)
        sendCommand(Cmd::TO_KEYBOARD, 0.0f, nullptr);
}

void TLPlayerPlaneController::readRudderKeys(const TLPlaneUnitData& data)
{
    float rudder = 0.0f;
    if (inputHost()->isVirtualKeyDown(VKC_PLANE_YAW_LEFT))
        rudder = -1.0f;
    else if (inputHost()->isVirtualKeyDown(VKC_PLANE_YAW_RIGHT))
        rudder = 1.0f;
    else if (ModeControl == MODE_JOYSTICK)
        rudder = data.rudders;
    if (rudder != data.rudders)
        sendCommand(Cmd::RUDDER, rudder, nullptr);
}

void TLPlayerPlaneController::readSinglePlayKeys(TLUnit* unit)
{
    if (gatedKey(OgreExt::KC_E, 300))
    {
        ControlFiredMissiles = !ControlFiredMissiles;
        inputHost()->addMessage(inputHost()->getTacticalText("IDS_MISSILE_CONTROLLING") + utf8ToUtf16(" ") +
                                    inputHost()->getTacticalText(ControlFiredMissiles ? "IDS_ON" : "IDS_OFF"),
                                LINE_MISSILE, Ogre::ColourValue::Red);
    }
    if (mPlanesVector.size() >= 2 && gatedKey(OgreExt::KC_TAB, 100))
        setNext();
    if (gatedKey(OgreExt::KC_S, 500))
        switchMethanol(unit);
    if (CurrentMissile != nullptr && pilotKeyHeld(OgreExt::KC_TAB))
        viewMissile();
}

void TLPlayerPlaneController::switchMethanol(TLUnit* unit)
{
    TLPlaneUnitData* data = unit->getPlaneData();
    const bool allowed = (unit->FuelPercent > 0.0f && inputHost()->hasTechnology(unit->PlayerID, "CH3OH")) ||
                         inputHost()->getDebugControlUnits();
    if (allowed && data != nullptr)
    {
        if (data->methanolReserve > 0.0f)
        {
            data->methanolBoost = !data->methanolBoost;
            if (!data->methanolBoost)
                inputHost()->showText("IDS_METHANOL_OFF", TLPlayerPlaneController::LINE_METHANOL);
        }
        else
        {
            inputHost()->showText("IDS_METHANOL_NOWAY", TLPlayerPlaneController::LINE_METHANOL);
        }
    }
    if (auto* plane = dynamic_cast<TLAirUnit*>(unit))
        plane->updateEngineSound();
}

void TLPlayerPlaneController::viewMissile()
{
    if (theTLCameraControllerManager == nullptr)
        return;
    const SharedRef<TLCameraController> plane = theTLCameraControllerManager->getController("CCPlane");
    if (plane && Clock::getTickCount() - plane->ActivationTime <= MISSILE_VIEW_GATE)
        return;
    theTLCameraControllerManager->activate("CCMissile");
    if (theTLUnitControllerManager != nullptr)
        if (auto* steering = dynamic_cast<TLPlayerMissileController*>(
                theTLUnitControllerManager->getController(TLPlayerMissileController::NAME).get()))
            steering->IsPlaneControlling = false;
    MissileControlling = true;
    restartGate();
}

void TLPlayerPlaneController::readDebugKeys(TLUnit* unit)
{
    TLPlaneUnitData* data = unit->getPlaneData();
    if (gatedKey(OgreExt::KC_0, 100) && data != nullptr)
        data->createWeaponRack(0, ObjectAttributeRef());
    if (pilotKeyHeld(OgreExt::KC_NUMPAD0) && gatedKey(OgreExt::KC_NUMPADENTER, 1000))
        unit->AutoReloadGuns = true;
    if (pilotKeyHeld(OgreExt::KC_BACK) && data != nullptr)
        stopDead(unit, *data);
    if (pilotKeyHeld(OgreExt::KC_RCONTROL) && pilotKeyHeld(OgreExt::KC_N))
        switchModel(unit, "DMPlaneArcade");
    if (pilotKeyHeld(OgreExt::KC_RCONTROL) && pilotKeyHeld(OgreExt::KC_M))
        switchModel(unit, "DMPlaneFirst");
    if (pilotKeyHeld(OgreExt::KC_LCONTROL) && pilotKeyHeld(OgreExt::KC_T) && data != nullptr)
        turnTowardsTarget(*unit, *data);
    if (gatedKey(OgreExt::KC_G, 1000) && data != nullptr)
    {
        data->godMode = !data->godMode;
        inputHost()->addMessage(utf8ToUtf16(std::string("God mode ") + (data->godMode ? "On" : "Off")),
                                LINE_GOD_MODE, Ogre::ColourValue::Red);
    }
}

// A tester's way out of a spin: the aircraft hangs still and level.
void TLPlayerPlaneController::stopDead(TLUnit* unit, TLPlaneUnitData& data)
{
    TLPlaneUnitData::RigidBodyState& body = data.rigidBody;
    body.velocity = body.bodyVelocity = body.previousVelocity = Ogre::Vector3::ZERO;
    body.previousOrientationDerivative = Ogre::Quaternion::IDENTITY;
    body.angularVelocity = body.previousAngularAcceleration = Ogre::Vector3::ZERO;
    body.speed = 0.0f;
    if (unit->getSceneNode() != nullptr)
        unit->getSceneNode()->setOrientation(Ogre::Quaternion::IDENTITY);
}

void TLPlayerPlaneController::turnTowardsTarget(TLUnit& unit, const TLPlaneUnitData& data)
{
    const TLUnit* target = data.target.get();
    Ogre::SceneNode* node = unit.getSceneNode();
    if (target == nullptr || node == nullptr)
        return;
    Ogre::Vector3 direction = target->getPosition() - unit.getPosition();
    if (direction.normalise() == 0.0f)
        return;
    if (direction == Ogre::Vector3::NEGATIVE_UNIT_X)
        node->setOrientation(node->getOrientation().Inverse());
    else
        node->setOrientation(Ogre::Vector3::UNIT_X.getRotationTo(direction));
}

void TLPlayerPlaneController::switchModel(TLUnit* unit, const char* name)
{
    if (theTLDynamicModelManager == nullptr)
        return;
    TLDynamicModel* model = theTLDynamicModelManager->getModel(name).get();
    if (model == nullptr)
        return;
    unit->DynamicModel = model;
    model->prepareUnit(unit);
}

// ---------------------------------------------------------------- joystick

void TLPlayerPlaneController::onJoystickEvent(void* context, int kind, int index, bool pressed, int value)
{
    auto* self = static_cast<TLPlayerPlaneController*>(context);
    if (self == nullptr || self->mCurrentUnit == nullptr || self->mCurrentUnit->getPlaneData() == nullptr)
        return;
    self->applyJoystick(kind, index, pressed, value);
}

void TLPlayerPlaneController::applyJoystick(int kind, int index, bool pressed, int value)
{
    TLPlaneUnitData& data = *mCurrentUnit->getPlaneData();
    const float a = stickAxis(value);
    switch (kind)
    {
    case 0: sendCommand(Cmd::AILERON, a, nullptr); break;
    case 1: sendCommand(Cmd::ELEVATOR, -a, nullptr); break;
    case 2: moveThrottle(data, value); break;
    case 5: sendCommand(Cmd::RUDDER, a, nullptr); break;
    case 6: pressButton(index, pressed); break;
    case 7: moveHat(data, value); break;
    case 8:
        if (index == 0)
            moveThrottle(data, value);
        break;
    default: break;
    }
}

void TLPlayerPlaneController::moveThrottle(const TLPlaneUnitData& data, int value)
{
    const float throttle = static_cast<float>(1000 - value) * 0.0005f;
    if (std::fabs(throttle - data.rigidBody.throttle) < JOYSTICK_THROTTLE_STEP)
        return;
    sendCommand(Cmd::SET_THRUST, throttle, nullptr);
    // The line shows the throttle as it stands on this machine; a network
    // battle's command changes it only when it comes back.
    showThrust(mCurrentUnit, data, true);
}

void TLPlayerPlaneController::pressButton(int index, bool pressed)
{
    if (!pressed)
    {
        if (index == 0)
            sendCommand(Cmd::SET_FIRED, GUNS_OFF, nullptr);
        return;
    }
    switch (index)
    {
    case 0: sendCommand(Cmd::SET_FIRED, GUNS_ON, nullptr); break;
    case 1: tryDropBomb(mCurrentUnit); break;
    case 2: sendCommand(Cmd::NEXT_BOMB, 0.0f, nullptr); break;
    case 4: sendCommand(Cmd::RELOAD_GUNS, 0.0f, nullptr); break;
    default: break;
    }
}

void TLPlayerPlaneController::moveHat(TLPlaneUnitData& data, int value)
{
    if (value <= -1)
    {
        data.hatOffsetX = 0.0f;
        data.hatOffsetY = 0.0f;
        return;
    }
    const float angle = static_cast<float>(value) * 0.01f * static_cast<float>(M_PI) / 180.0f;
    data.hatOffsetX = std::cos(angle) * joystickSensitivity();
    data.hatOffsetY = -std::sin(angle) * joystickSensitivity();
}
