/*
 * Chases a missile flown by the player and lingers for a while once it is gone. Each frame,
 * processFrameEvent reads the keys and the mouse into a distance and two angles, and place then
 * works out the camera from these and the missile's pose. When mMissile is empty, StayCount runs
 * down while the camera drifts back, and the view then goes to another controller. setMissile must
 * come before activation for the starting distance to fit the missile.
 */
#include "TLMissileCameraController.h"

#include "BoundValues.h"
#include "TLAimIndicator.h"
#include "TLCameraControllerManager.h"
#include "TLMissileUnit.h"
#include "TLPlaneInfoPanel.h"
#include "TLPlayerMissileController.h"
#include "TLUnitControllerManager.h"
#include "TreeValues.h"

#include "OgreExt/InputReader.h"
#include "OgreExt/KeyCode.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
const char* const MISSILE_CAMERA_SAVE = "TLMissileCameraController::save";
const char* const MISSILE_CAMERA_LOAD = "TLMissileCameraController::load";
const char* const CHASE_INFO_OVERLAY = "TL/PCC/MyInfo";
const int CHASE_MOUSE_TURN_BUTTON = 2;
const float CHASE_MOUSE_TURN = 0.005f;
// Zooming works by ratio per frame. Out and in are not exact opposites: 100 goes out to 110 and
// back in to 99.
const float CHASE_ZOOM_OUT = 1.1f;
const float CHASE_ZOOM_IN = 0.1f;
const float CHASE_CLEARANCE = 2.0f;
// How far the view trails the missile's turn rates, in seconds of turning.
const float CHASE_LAG = 0.1f;

// Into [0, 2π); a hair below 2π counts as 0.
float chaseWrapAngle(float angle)
{
    // Corrects by a single turn, so the angle must be less than one turn outside the range. For
    // example, -0.1 becomes about 6.183.
    if (angle < 0.0f)
        angle += Ogre::Math::TWO_PI;
    else if (angle >= Ogre::Math::TWO_PI)
        angle -= Ogre::Math::TWO_PI;
    if (Ogre::Math::TWO_PI - angle < 0.0001f)
        angle = 0.0f;
    return angle;
}

TLPlayerMissileController* chaseMissilePilot()
{
    if (theTLUnitControllerManager == nullptr)
        return nullptr;
    // Null also when the controller found under that name is of another type, so callers must test
    // the result.
    return dynamic_cast<TLPlayerMissileController*>(
        theTLUnitControllerManager->getController(TLPlayerMissileController::NAME).get());
}

// The missile's pilot ends the player's control and gives the view back.
void chaseReleasePlayerMissile(TLUnit* missile)
{
    if (TLPlayerMissileController* pilot = chaseMissilePilot())
        pilot->releaseMissile(missile, true, false);
}

// The view alone goes back, to the aircraft the missile came from or else
// to the overview: the pilot let go of the missile when it burst.
void chaseHandViewBack()
{
    const TLPlayerMissileController* pilot = chaseMissilePilot();
    const char* view = pilot != nullptr && pilot->IsFromPlane ? "CCPlane" : "CCGodView";
    // Activated only if it is registered; otherwise the view stays where it is.
    if (theTLCameraControllerManager != nullptr && theTLCameraControllerManager->getController(view))
        theTLCameraControllerManager->activate(view);
}
}

TLMissileCameraController::TLMissileCameraController(OgreExt::InputReader* input, Ogre::Camera* camera)
    : TLCameraController(input, camera)
{
}

TLMissileCameraController* TLMissileCameraController::registered()
{
    if (theTLCameraControllerManager == nullptr)
        return nullptr;
    return dynamic_cast<TLMissileCameraController*>(theTLCameraControllerManager->getController(NAME).get());
}

TLMissileUnit* TLMissileCameraController::getMissile() const
{
    // The cast relies on setMissile and load storing nothing but a TLMissileUnit or null.
    return static_cast<TLMissileUnit*>(mMissile.get());
}

void TLMissileCameraController::setMissile(TLMissileUnit* missile)
{
    // The new missile is stored before the old one is ended, so the member already names the new
    // one while the old one bursts. Passing null ends the current missile too; passing the same
    // one again leaves it flying.
    TLMissileUnit* before = getMissile();
    mMissile = missile;
    // A missile that already burst has nothing left to end.
    if (before != nullptr && before != missile && !before->isDead())
        before->detonateOrFall(1);
    StayCount = STAY_FRAMES;
}

float TLMissileCameraController::nearestDistance() const
{
    // Keeps the missile's hull beyond the near clip plane. A near clip of 1 and a radius of 3 give
    // 6.
    const float nearClip = getCamera() != nullptr ? getCamera()->getNearClipDistance() : 0.0f;
    return nearClip + (mMissile ? mMissile->BoundingRadius : 0.0f) + CHASE_CLEARANCE;
}

void TLMissileCameraController::setCursorAndPanelShown(bool missileView) const
{
    TLAimIndicator::setOverlayShown(CHASE_INFO_OVERLAY, missileView);
    TLAimIndicator::setCursorShown(!missileView);
}

// Switching off undoes what switching on did: the yaw axis is fixed again, the missile's overlay
// is hidden and the cursor returns.
void TLMissileCameraController::_notifyActivated(bool activated)
{
    TLCameraController::_notifyActivated(activated);
    CamAngle1 = 0.0f;
    // Off while the view rolls with the missile.
    if (Ogre::SceneNode* node = getCameraNode())
        node->setFixedYawAxis(!activated, Ogre::Vector3::UNIT_Y);
    // A distance zoomed or loaded earlier is dropped here, since missiles differ in size.
    if (activated && mMissile)
        CamUnitDistance = nearestDistance();
    setCursorAndPanelShown(activated);
}

void TLMissileCameraController::processFrameEvent(const Ogre::FrameEvent& event)
{
    TLCameraController::processFrameEvent(event);
    TLMissileUnit* missile = getMissile();
    if (missile == nullptr)
    {
        stayAfterMissile();
        return;
    }
    if ((missile->Flags & TLUnit::UF_MISSILE) == 0)
        return;
    // The missile is no longer flown by the player, so control is released first. If it is still
    // this camera's missile afterwards, the chase goes on.
    if ((missile->Flags & TLUnit::UF_PLAYER_FLOWN) == 0)
    {
        chaseReleasePlayerMissile(missile);
        // The release took the missile from this camera and the view with it.
        if (mMissile != missile)
            return;
    }
    // Input comes before place, so a key or mouse move shows in the same frame.
    readKeys();
    turnWithMouse();
    if (isKeyDown(OgreExt::KC_HOME))
        CamAngle0 = CamAngle1 = 0.0f;
    place(*missile);
    updatePlaneInfoPanel(*missile);
}

void TLMissileCameraController::stayAfterMissile()
{
    // The hand-over happens once, on the step from 1 to 0. At 0 the camera only drifts.
    if (StayCount > 0 && --StayCount == 0)
    {
        chaseHandViewBack();
        return;
    }
    // Tab cuts the wait short: the count of 1 runs out on the next frame.
    if (isKeyDown(OgreExt::KC_TAB))
        StayCount = 1;
    // Drifts back from where the missile ended.
    if (Ogre::SceneNode* node = getCameraNode())
        node->translate(Ogre::Vector3(0.0f, 0.0f, 1.0f), Ogre::Node::TS_LOCAL);
}

void TLMissileCameraController::readKeys()
{
    // The keys form one chain, so just one of them acts in a frame, and zooming goes before the
    // yaw axis keys.
    Ogre::SceneNode* node = getCameraNode();
    if (isKeyDown(OgreExt::KC_SUBTRACT))
        CamUnitDistance = std::min(CamUnitDistance * CHASE_ZOOM_OUT, MAX_DISTANCE);
    else if (isKeyDown(OgreExt::KC_ADD))
        CamUnitDistance = std::max(CamUnitDistance - CHASE_ZOOM_IN * CamUnitDistance, nearestDistance());
    else if (isKeyDown(OgreExt::KC_1) && node != nullptr)
        node->setFixedYawAxis(false);
    else if (isKeyDown(OgreExt::KC_2) && node != nullptr)
        node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
}

void TLMissileCameraController::turnWithMouse()
{
    const OgreExt::InputReader* input = getInputReader();
    if (input == nullptr || !input->getMouseButton(CHASE_MOUSE_TURN_BUTTON))
        return;
    // Moving the mouse up or down turns the first angle, sideways the second; 100 counts are half
    // a radian. The missile is not tested here because processFrameEvent has already done so.
    CamAngle0 = chaseWrapAngle(CamAngle0 - CHASE_MOUSE_TURN * static_cast<float>(input->getMouseRelativeY()));
    // Only once the view has closed in.
    if (mMissile->LifetimeFramesCount > BLEND_STEPS)
        CamAngle1 = chaseWrapAngle(CamAngle1 - CHASE_MOUSE_TURN * static_cast<float>(input->getMouseRelativeX()));
}

// Builds v, a direction from the missile to the camera, by turning it step by step, and then
// stands the camera at that distance along it. The missile's nose is its local X axis.
void TLMissileCameraController::place(TLMissileUnit& missile) const
{
    Ogre::SceneNode* node = getCameraNode();
    if (node == nullptr)
        return;
    const Ogre::Quaternion q = missile.getOrientation();
    const Ogre::Vector3 at = missile.getPosition();
    // Behind the nose, trailing the missile's turns.
    Ogre::Vector3 v = q * Ogre::Vector3::NEGATIVE_UNIT_X;
    // Turned against the spin: at 0.5 radians a second the view lags by 0.05 radians, and with no
    // spin it sits straight behind.
    const Ogre::Quaternion lagZ(Ogre::Radian(-CHASE_LAG * missile.AngularSpeed.z), q * Ogre::Vector3::UNIT_Z);
    const Ogre::Quaternion lagY(Ogre::Radian(-CHASE_LAG * missile.AngularSpeed.y), q * Ogre::Vector3::UNIT_Y);
    v = lagY * (lagZ * v);
    // Wide and a radian off at launch, closing in over the first steps.
    const float n = static_cast<float>(missile.LifetimeFramesCount);
    float angle = CamAngle0;
    float distance = CamUnitDistance;
    if (missile.LifetimeFramesCount <= BLEND_STEPS)
    {
        const float blend = static_cast<float>(BLEND_STEPS);
        // At step 0 this gives 1 radian and twice the distance, at BLEND_STEPS exactly CamAngle0
        // and CamUnitDistance, so the view does not jump when the blend ends. Halfway, with an
        // angle of 0 and a distance of 50, it gives 0.5 and 75.
        angle = (CamAngle0 - 1.0f) / blend * n + 1.0f;
        distance = 2.0f * CamUnitDistance - (n / blend) * CamUnitDistance;
    }
    // The first angle turns about the missile's own Z axis and the second about world up, so their
    // order matters.
    v = Ogre::Quaternion(Ogre::Radian(angle), q * Ogre::Vector3::UNIT_Z) * v;
    v = Ogre::Quaternion(Ogre::Radian(CamAngle1), Ogre::Vector3::UNIT_Y) * v;
    // Lines the camera up with the nose and the missile's roll before lookAt. With the yaw axis
    // free, lookAt turns on from the present orientation, so without this fresh start roll could
    // build up from frame to frame.
    node->setOrientation(q * Ogre::Quaternion(Ogre::Radian(-Ogre::Math::HALF_PI), Ogre::Vector3::UNIT_Y));
    node->setPosition(at + distance * v);
    // Must follow setPosition, because the direction is taken from where the node stands.
    node->lookAt(at, Ogre::Node::TS_WORLD);
    node->_update(true, false);
}

// The missile alone decides where this camera stands, so a request to move it elsewhere does
// nothing.
void TLMissileCameraController::moveTo(float /*x*/, float /*y*/, float /*z*/)
{
}

bool TLMissileCameraController::save(const ObjectAttributeRef& node)
{
    if (!saveBase(node))
        return false;
    bindChildValue<FloatAttribute>(node, "CamUnitDistance", CamUnitDistance, false, MISSILE_CAMERA_SAVE);
    bindChildValue<FloatAttribute>(node, "CamAngle0", CamAngle0, false, MISSILE_CAMERA_SAVE);
    bindChildValue<FloatAttribute>(node, "CamAngle1", CamAngle1, false, MISSILE_CAMERA_SAVE);
    bindChildValue<IntegerAttribute>(node, "StayCount", StayCount, false, MISSILE_CAMERA_SAVE);
    saveUnitKey(node, mMissile.get());
    return true;
}

// Stores the missile directly and not through setMissile, so loading detonates nothing and the
// loaded StayCount is kept.
bool TLMissileCameraController::load(const ObjectAttributeRef& node)
{
    if (!loadBase(node))
        return false;
    bindChildValue<FloatAttribute>(node, "CamUnitDistance", CamUnitDistance, true, MISSILE_CAMERA_LOAD);
    bindChildValue<FloatAttribute>(node, "CamAngle0", CamAngle0, true, MISSILE_CAMERA_LOAD);
    bindChildValue<FloatAttribute>(node, "CamAngle1", CamAngle1, true, MISSILE_CAMERA_LOAD);
    bindChildValue<IntegerAttribute>(node, "StayCount", StayCount, true, MISSILE_CAMERA_LOAD);
    // A saved view no camera can take is read as the nearest one it can.
    CamUnitDistance = std::isfinite(CamUnitDistance) ? std::clamp(CamUnitDistance, 0.0f, MAX_DISTANCE) : 0.0f;
    // The remainder keeps its sign and stays within one turn either way, which is the range
    // chaseWrapAngle can correct.
    CamAngle0 = std::isfinite(CamAngle0) ? std::fmod(CamAngle0, Ogre::Math::TWO_PI) : 0.0f;
    CamAngle1 = std::isfinite(CamAngle1) ? std::fmod(CamAngle1, Ogre::Math::TWO_PI) : 0.0f;
    // A name that is no missile leaves the camera without one.
    mMissile = dynamic_cast<TLMissileUnit*>(loadUnitKey(node, MISSILE_CAMERA_LOAD));
    return true;
}
