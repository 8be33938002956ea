/*
 * Holds a camera at an offset from one watched unit and moves it round that unit. Each frame,
 * input first changes the offset's length, then the length is limited, then a sideways move turns
 * the offset, and the camera node is placed from the result. CameraOffset carries the view from
 * frame to frame, so the node's position is always rebuilt from it and the unit's current
 * position. The unit comes from the selection on activation or from a saved node, and losing it
 * hands control to another controller.
 */
#include "TLUnitViewCameraController.h"

#include "TLCameraControllerManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

#include "OgreExt/InputReader.h"
#include "OgreExt/KeyCode.h"

#include <OgreFrameListener.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
const char* const UNIT_VIEW_LOAD = "TLUnitViewCameraController::load";
const int ORBIT_BUTTON = 1;
const float ORBIT_SIDE_SPEED = 7.2f;
const float ORBIT_SIDE_KEY_FACTOR = 10.0f;
const float ORBIT_WHEEL_FACTOR = 2.0f;

// The same direction at another length; a zero offset takes the default's.
Ogre::Vector3 orbitWithLength(const Ogre::Vector3& offset, float length)
{
    const Ogre::Vector3 direction = offset.isZeroLength() ? Ogre::Vector3::UNIT_SCALE : offset;
    return direction.normalisedCopy() * length;
}
}

TLUnitViewCameraController::TLUnitViewCameraController(OgreExt::InputReader* input, Ogre::Camera* camera)
    : TLCameraController(input, camera)
{
}

void TLUnitViewCameraController::watch(TLUnit* unit)
{
    mUnit = unit;
    mWatching = unit != nullptr;
}

void TLUnitViewCameraController::_notifyActivated(bool activated)
{
    TLCameraController::_notifyActivated(activated);
    if (!activated)
        watch(nullptr);
}

bool TLUnitViewCameraController::_preActivate()
{
    // A unit already watched, such as one set by load, is kept and the selection stays untouched.
    if (mUnit)
        return true;
    if (theTLUnitManager == nullptr)
        return false;
    const TLUnitHost* host = TLUnitHost::get();
    const std::int32_t player = host != nullptr ? host->getMyPlayerNum() : 0;
    const auto& members = theTLUnitManager->getSelection(player).getMembers();
    if (members.empty() || !members.begin()->second)
        return false;
    TLUnit* first = members.begin()->second.get();
    watch(first);
    theTLUnitManager->unselectUnit(player, first->getName());
    return true;
}

void TLUnitViewCameraController::giveViewBack()
{
    // Forgetting the unit also clears mWatching, so without a manager to switch to, later frames
    // do not come back here.
    TLUnitViewCameraController::_notifyActivated(false);
    if (theTLCameraControllerManager != nullptr)
        theTLCameraControllerManager->activate("CCGodView");
}

void TLUnitViewCameraController::processFrameEvent(const Ogre::FrameEvent& event)
{
    const TLUnitHost* host = TLUnitHost::get();
    // The menu holds up the death check too: a unit lost meanwhile is noticed on the first frame
    // after it closes.
    if (host != nullptr && host->isMainMenuActive())
        return;
    TLCameraController::processFrameEvent(event);
    if (mWatching && (!mUnit || mUnit->isDead()))
    {
        giveViewBack();
        return;
    }
    const float t = event.timeSinceLastFrame;
    const float length = CameraOffset.length();
    // Steps grow with distance: at length 1000 and 0.02 s a zoom step is 20. A frame of zero time
    // takes a small fixed step instead.
    const float zoomStep = t != 0.0f ? length * t : 1.0f;
    const float sideStep = t != 0.0f ? ORBIT_SIDE_SPEED * t : 0.01f;
    Ogre::Vector3 move = Ogre::Vector3::ZERO;
    if (isKeyDown(OgreExt::KC_A))
        move.x = ORBIT_SIDE_KEY_FACTOR * sideStep;
    else if (isKeyDown(OgreExt::KC_D))
        move.x = -ORBIT_SIDE_KEY_FACTOR * sideStep;
    zoom(zoomStep);
    // keepDistance and orbit dereference mUnit, so they must stay behind this check.
    if (!mUnit)
        return;
    keepDistance();
    const OgreExt::InputReader* input = getInputReader();
    // Holding the button replaces the A or D move, even when the mouse is still.
    if (input != nullptr && input->getMouseButton(ORBIT_BUTTON))
    {
        move.x = -static_cast<float>(input->getMouseRelativeX()) * zoomStep;
        move.y = static_cast<float>(input->getMouseRelativeY()) * zoomStep;
    }
    orbit(move);
}

void TLUnitViewCameraController::zoom(float step)
{
    const float length = CameraOffset.length();
    const OgreExt::InputReader* input = getInputReader();
    // W wins over S, and either key over the wheel. A wheel reading of 10 shortens a length of 500
    // to 480.
    if (isKeyDown(OgreExt::KC_W))
        CameraOffset = orbitWithLength(CameraOffset, length - step);
    else if (isKeyDown(OgreExt::KC_S))
        CameraOffset = orbitWithLength(CameraOffset, length + step);
    else if (input != nullptr && input->getMouseRelativeZ() != 0)
    {
        const float wheel = static_cast<float>(input->getMouseRelativeZ());
        CameraOffset = orbitWithLength(CameraOffset, length - ORBIT_WHEEL_FACTOR * wheel);
    }
}

void TLUnitViewCameraController::keepDistance()
{
    const float length = CameraOffset.length();
    // Capped so that a unit of radius 5000 gives 3000 and the lower limit never passes the upper.
    const float nearest = std::min(mUnit->BoundingRadius, MAX_DISTANCE);
    if (length < nearest || CameraOffset.isZeroLength())
        CameraOffset = orbitWithLength(CameraOffset, nearest);
    else if (length > MAX_DISTANCE)
        CameraOffset = orbitWithLength(CameraOffset, MAX_DISTANCE);
}

// A move across the view carries the camera round the unit at the same
// distance.
void TLUnitViewCameraController::orbit(const Ogre::Vector3& move)
{
    Ogre::SceneNode* node = getCameraNode();
    if (node == nullptr)
        return;
    const Ogre::Vector3 centre = mUnit->getPosition();
    node->setPosition(centre + CameraOffset);
    // The move follows the camera's own axes, as left by its last orientation.
    node->translate(move, Ogre::Node::TS_LOCAL);
    const float length = CameraOffset.length();
    // A straight sideways step lengthens the offset: 10 across at length 100 gives about 100.5,
    // which is scaled back to 100.
    CameraOffset = orbitWithLength(node->getPosition() - centre, length);
    node->setPosition(centre + CameraOffset);
    node->setDirection(-CameraOffset, Ogre::Node::TS_WORLD);
    node->_update(true, false);
}

void TLUnitViewCameraController::moveTo(float /*x*/, float /*y*/, float /*z*/)
{
}

bool TLUnitViewCameraController::save(const ObjectAttributeRef& node)
{
    if (!saveBase(node))
        return false;
    saveUnitKey(node, mUnit.get());
    // The flag sets the direction, false to write and true to read, so the key must match the one
    // in load.
    bindVectorKey(node, "CameraOffset", CameraOffset, false, UNIT_VIEW_LOAD);
    return true;
}

bool TLUnitViewCameraController::load(const ObjectAttributeRef& node)
{
    // On failure the watched unit and the offset keep their values.
    if (!loadBase(node))
        return false;
    watch(loadUnitKey(node, UNIT_VIEW_LOAD));
    bindVectorKey(node, "CameraOffset", CameraOffset, true, UNIT_VIEW_LOAD);
    return true;
}
