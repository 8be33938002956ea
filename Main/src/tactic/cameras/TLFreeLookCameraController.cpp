/*
 * Flies the camera freely by keys, wheel and mouse. Each frame first runs the shared control-point
 * test, then works out a step and a turn from the frame's length, the speed keys and the field of
 * view, turns the node, and moves it along its new axes. A move that would end outside the allowed
 * space is taken back. The three speed factors come from the settings and are replaced by those of
 * a loaded save.
 */
#include "TLFreeLookCameraController.h"

#include "BoundValues.h"
#include "ConfigValues.h"
#include "TLUnitHost.h"

#include "OgreExt/InputReader.h"
#include "OgreExt/KeyCode.h"

#include <OgreCamera.h>
#include <OgreFrameListener.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
const char* const FREE_LOOK_LOAD = "TLFreeLookCameraController::load";
const char* const FREE_LOOK_SAVE = "TLFreeLookCameraController::save";
const float FREE_LOOK_MIN_HEIGHT = 40.0f;
const float FREE_LOOK_MAX_HEIGHT = 2500.0f;
const float FREE_LOOK_ABOVE_GROUND = 40.0f;
// A frame of t seconds moves t × 100 units and turns t × 7.2 degrees per
// unit of mouse motion, at a field of view of 45 degrees.
const float FREE_LOOK_MOVE_PER_SECOND = 100.0f;
const float FREE_LOOK_TURN_PER_SECOND = 7.2f;
const float FREE_LOOK_TURN_FOV = 45.0f;
const int FREE_LOOK_TURN_BUTTON = 2;

float freeLookSetting(const AttributeRef& settings, const char* key, float fallback)
{
    return static_cast<float>(getFloatValue(findConfigValue(settings, key), fallback));
}
}

TLFreeLookCameraController::TLFreeLookCameraController(OgreExt::InputReader* input, Ogre::Camera* camera,
                                                       const AttributeRef& settings)
    : TLCameraController(input, camera)
{
    if (!settings || settings->typeCode() != ATTR_OBJECT)
        return;
    // Each member's own value is the fallback, so settings that name only one speed leave the
    // other two at their defaults.
    NormalSpeed = freeLookSetting(settings, "Normal", NormalSpeed);
    ShiftSpeed = freeLookSetting(settings, "+Shift", ShiftSpeed);
    CtrlSpeed = freeLookSetting(settings, "+Ctrl", CtrlSpeed);
}

// The base comes first, so the time is noted on deactivation and without a camera too. Clip
// distances are applied at every activation because other controllers may use the same camera.
void TLFreeLookCameraController::_notifyActivated(bool activated)
{
    TLCameraController::_notifyActivated(activated);
    Ogre::Camera* camera = getCamera();
    if (!activated || camera == nullptr)
        return;
    applyConfiguredClipDistances();
    // A node left tracking a target would be turned back to it by the engine each frame, against
    // the mouse.
    if (Ogre::SceneNode* node = getCameraNode())
        node->setAutoTracking(false);
}

// Free flight is open only while the host has debug control of units switched on; without a host
// it is refused.
bool TLFreeLookCameraController::_preActivate()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->getDebugControlUnits();
}

bool TLFreeLookCameraController::isAllowedPosition(const Ogre::Vector3& position)
{
    const TLUnitHost* host = TLUnitHost::get();
    const float ground = host != nullptr ? host->getTerrainHeight(position.x, position.z) : 0.0f;
    // Ground below zero counts as zero: over ground at -50 the camera needs a height of 40, over
    // ground at 300 it needs 340.
    if (std::max(ground, 0.0f) + FREE_LOOK_ABOVE_GROUND > position.y)
        return false;
    if (position.y < FREE_LOOK_MIN_HEIGHT || position.y > FREE_LOOK_MAX_HEIGHT)
        return false;
    // Without a host there is no battle area to test, so with the ground taken as 0 the height
    // range alone decides.
    return host == nullptr || !host->isOutsideBattleArea(position);
}

void TLFreeLookCameraController::processFrameEvent(const Ogre::FrameEvent& event)
{
    // Left before the base frame, so behind the main menu control points are not tested either.
    // Holding Q below stops only moving and turning.
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->isMainMenuActive())
        return;
    TLCameraController::processFrameEvent(event);
    Ogre::SceneNode* node = getCameraNode();
    if (node == nullptr || isKeyDown(OgreExt::KC_Q))
        return;
    const float t = event.timeSinceLastFrame;
    // The manager's frame of 0.02 s gives a step of 2 units and a turn of 0.144 degrees per mouse
    // unit. A frame of zero length takes 1 unit and 0.1 degrees instead of standing still.
    float step = t != 0.0f ? t * FREE_LOOK_MOVE_PER_SECOND : 1.0f;
    float turnFactor = t != 0.0f ? t * FREE_LOOK_TURN_PER_SECOND : 0.1f;
    step *= speedFactor();
    Ogre::Vector3 move = keyMove(step);
    // A narrower view turns more slowly, so the picture slides at a similar pace: at 22.5 degrees
    // the factor 0.144 becomes 0.072.
    turnFactor *= getCamera()->getFOVy().valueDegrees() / FREE_LOOK_TURN_FOV;
    const OgreExt::InputReader* input = getInputReader();
    if (input != nullptr && input->getMouseRelativeZ() != 0)
        move.z = -(static_cast<float>(input->getMouseRelativeZ()) * step);
    // Turned before the move, because the translation runs along the node's own axes and should
    // follow the new heading.
    turn(turnFactor);
    // A move that leaves the allowed space is undone; the turn stays.
    const Ogre::Vector3 before = node->getPosition();
    node->translate(move, Ogre::Node::TS_LOCAL);
    // The test needs the world position, the undo the position relative to the parent; the two
    // differ if the parent node is displaced.
    if (!isAllowedPosition(node->_getDerivedPosition()))
        node->setPosition(before);
}

// Ctrl wins when Shift is held as well. The factor also scales wheel movement, which is built on
// the same step.
float TLFreeLookCameraController::speedFactor() const
{
    if (isKeyDown(OgreExt::KC_LCONTROL) || isKeyDown(OgreExt::KC_RCONTROL))
        return CtrlSpeed;
    if (isKeyDown(OgreExt::KC_LSHIFT) || isKeyDown(OgreExt::KC_RSHIFT))
        return ShiftSpeed;
    return NormalSpeed;
}

// In the camera's own axes: x to the right, y up, z backwards.  A later key
// of the list wins on its axis.
Ogre::Vector3 TLFreeLookCameraController::keyMove(float step) const
{
    // Axes are set independently and not normalised: with a step of 2, right and up together cover
    // about 2.83 units. Left and right together go right.
    Ogre::Vector3 move = Ogre::Vector3::ZERO;
    if (isKeyDown(OgreExt::KC_LEFT))
        move.x = -step;
    if (isKeyDown(OgreExt::KC_RIGHT))
        move.x = step;
    if (isKeyDown(OgreExt::KC_UP))
        move.z = -step;
    if (isKeyDown(OgreExt::KC_DOWN))
        move.z = step;
    if (isKeyDown(OgreExt::KC_PGUP))
        move.y = step;
    if (isKeyDown(OgreExt::KC_PGDOWN))
        move.y = -step;
    return move;
}

// Yaw about the world's vertical, then pitch about the camera's own x axis.
void TLFreeLookCameraController::turn(float factor) const
{
    const OgreExt::InputReader* input = getInputReader();
    const bool control = isKeyDown(OgreExt::KC_LCONTROL) || isKeyDown(OgreExt::KC_RCONTROL);
    // Ctrl turns the camera without the mouse button, and the same key selects CtrlSpeed for the
    // move.
    if (input == nullptr || !(input->getMouseButton(FREE_LOOK_TURN_BUTTON) || control))
        return;
    Ogre::SceneNode* node = getCameraNode();
    // The node is not tested because processFrameEvent has done so. Yaw about the world's vertical
    // keeps the horizon level; about a pitched camera's own axis it would build up roll.
    node->rotate(Ogre::Vector3::UNIT_Y, Ogre::Degree(-static_cast<float>(input->getMouseRelativeX()) * factor),
                 Ogre::Node::TS_WORLD);
    node->pitch(Ogre::Degree(-static_cast<float>(input->getMouseRelativeY()) * factor));
}

void TLFreeLookCameraController::moveTo(float x, float y, float z)
{
    Ogre::SceneNode* node = getCameraNode();
    if (node == nullptr)
        return;
    // A height below 0.01 means "keep the present one": moveTo(500, 0, 800) from a height of 120
    // ends at (500, 120, 800).
    node->setPosition(x, y < 0.01f ? node->getPosition().y : y, z);
}

bool TLFreeLookCameraController::save(const ObjectAttributeRef& node)
{
    if (!saveBase(node))
        return false;
    bindChildValue<FloatAttribute>(node, "NormalSpeed", NormalSpeed, false, FREE_LOOK_SAVE);
    bindChildValue<FloatAttribute>(node, "ShiftSpeed", ShiftSpeed, false, FREE_LOOK_SAVE);
    bindChildValue<FloatAttribute>(node, "CtrlSpeed", CtrlSpeed, false, FREE_LOOK_SAVE);
    return true;
}

bool TLFreeLookCameraController::load(const ObjectAttributeRef& node)
{
    // Fails only for a null node; a save that lacks the base child still gets its speeds read.
    if (!loadBase(node))
        return false;
    bindChildValue<FloatAttribute>(node, "NormalSpeed", NormalSpeed, true, FREE_LOOK_LOAD);
    bindChildValue<FloatAttribute>(node, "ShiftSpeed", ShiftSpeed, true, FREE_LOOK_LOAD);
    bindChildValue<FloatAttribute>(node, "CtrlSpeed", CtrlSpeed, true, FREE_LOOK_LOAD);
    return true;
}
