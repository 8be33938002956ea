/*
 * Turns a crew member's look and eye offset into the world position and orientation of the
 * camera's parent node, and maps crew place names to ids and back. placeCamera writes only the
 * position and rotateView only the orientation, so a turret that has moved needs both calls. Both
 * work in the frame of the innermost turret joint, after the owner's node has been refreshed.
 * viewYaw and viewPitch hold the look relative to that frame; absolute angles and shake both pass
 * through rotateView and so through the same limits. A new view point shows at the next
 * placeCamera.
 */
#include "TLUnitCockpit.h"

#include "TLUnit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitGunFlash.h"
#include "UOPlaneInstruments.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <array>
#include <utility>

namespace
{
constexpr float COCKPIT_HALF_PI = 1.5707964f;
constexpr float COCKPIT_TWO_PI = 6.2831855f;

// The first eight entries must keep id equal to position, because placeNameOf indexes the table by
// id. From "Forward" on the two differ: position 8 holds id 12.
const std::array<std::pair<const char*, std::int32_t>, 17> COCKPIT_PLACE_IDS{{{"Rear", 0},
                                                                       {"Front", 1},
                                                                       {"Top", 2},
                                                                       {"Bottom", 3},
                                                                       {"TopRear", 4},
                                                                       {"BottomRear", 5},
                                                                       {"Left", 6},
                                                                       {"Right", 7},
                                                                       {"Forward", 12},
                                                                       {"ForwardLeft", 13},
                                                                       {"ForwardRight", 14},
                                                                       {"Center", 15},
                                                                       {"CenterLeft", 16},
                                                                       {"CenterRight", 17},
                                                                       {"BackLeft", 18},
                                                                       {"BackRight", 19},
                                                                       {"Back", 20}}};
constexpr std::int32_t COCKPIT_OTHER_PLACE_ID = 11;
constexpr std::int32_t COCKPIT_NAMED_PLACES = 8;

float cockpitSignOf(float value) { return value < 0.0f ? -1.0f : 1.0f; }
}

// Only the target and direction change here; the new angle is returned and current is left for the
// caller to store. With current 0, target 0.3, rate 0.1 and speed 1 the answer is 0.1. An input of
// -0.2 after a positive one sets the target to 0 and answers 0. The very first input is dropped
// too, since direction starts at 0.
float TLCockpitMovableSet::step(float input, float speed)
{
    if (input != 0.0f)
    {
        const std::int8_t way = input < 0.0f ? -1 : 1;
        // A reversal drops this call's input: the part first stops where
        // it stands instead of swinging on to the old target.
        target = direction == way ? target + input : current;
        direction = way;
    }
    const float largest = rate * speed;
    const float left = target - current;
    return std::abs(left) > largest ? current + cockpitSignOf(left) * largest : target;
}

// An unlisted name, or one in another letter case, gives 11.
std::int32_t TLUnitCockpit::setIdFromName(const std::string& placeName)
{
    id = COCKPIT_OTHER_PLACE_ID;
    for (const auto& [place, placeId] : COCKPIT_PLACE_IDS)
        if (placeName == place)
            id = placeId;
    return id;
}

std::string TLUnitCockpit::placeNameOf(std::int32_t placeId)
{
    if (placeId < 0 || placeId >= COCKPIT_NAMED_PLACES)
        return std::string();
    return COCKPIT_PLACE_IDS[static_cast<std::size_t>(placeId)].first;
}

TLUnit* TLUnitCockpit::getOwner() const { return manager != nullptr ? manager->getOwner() : nullptr; }

void TLUnitCockpit::update()
{
    for (const auto& instrument : instruments)
        instrument->update();
}

Ogre::SceneNode* TLUnitCockpit::getFrameNode() const
{
    if (pitchSet.jointNode != nullptr)
        return pitchSet.jointNode;
    return yawSet.jointNode != nullptr ? yawSet.jointNode : modelNode;
}

Ogre::SceneNode* TLUnitCockpit::getCameraNode() const
{
    return additionSet.jointNode != nullptr ? additionSet.jointNode : getFrameNode();
}

Ogre::Vector3 TLUnitCockpit::getViewOffset() const { return viewPoint == 0 ? eyeOffset : aimOffset; }

// The offset in world axes: viewRotation applies first, in the model's own frame, then the frame
// node's world turn.
Ogre::Vector3 TLUnitCockpit::getEyeOffset() const
{
    const Ogre::SceneNode* frame = getFrameNode();
    const Ogre::Quaternion turn = frame != nullptr ? frame->_getDerivedOrientation() : Ogre::Quaternion::IDENTITY;
    return turn * viewRotation * getViewOffset();
}

void TLUnitCockpit::placeCamera()
{
    if (camera == nullptr)
        return;
    // The frame's world position derives from the owner's, so the owner is brought up to date
    // before it is read.
    TLUnit* owner = getOwner();
    if (owner != nullptr && owner->getSceneNode() != nullptr)
        owner->getSceneNode()->_update(false, true);
    const Ogre::SceneNode* frame = getFrameNode();
    const Ogre::Vector3 base = frame != nullptr ? frame->_getDerivedPosition() : Ogre::Vector3::ZERO;
    if (Ogre::SceneNode* eye = camera->getParentSceneNode())
        eye->_setDerivedPosition(base + getEyeOffset());
}

void TLUnitCockpit::rotateView(float yawStep, float pitchStep, bool noLimits)
{
    if (camera == nullptr)
        return;
    float yaw = viewYaw + yawStep;
    float pitch = viewPitch + pitchStep;
    // One turn at most is taken off: 6.4 becomes about 0.117. The steps must therefore stay below
    // a full turn.
    if (std::abs(yaw) > COCKPIT_TWO_PI)
        yaw -= cockpitSignOf(yaw) * COCKPIT_TWO_PI;
    // Holds even with noLimits, and keeps the look just short of straight up or down.
    if (std::abs(pitch) > PITCH_LIMIT)
        pitch = cockpitSignOf(pitch) * PITCH_LIMIT;
    // The yaw range lies around -π/2, and a limit of 0 leaves its side free. With viewLeft and
    // viewRight both -1.047 (60 degrees each way), yaw stays between -2.618 and -0.524.
    if (!noLimits)
    {
        if (viewRight != 0.0f && yaw < viewRight - COCKPIT_HALF_PI)
            yaw = viewRight - COCKPIT_HALF_PI;
        else if (viewLeft != 0.0f && yaw > -viewLeft - COCKPIT_HALF_PI)
            yaw = -viewLeft - COCKPIT_HALF_PI;
        if (viewUp != 0.0f && pitch > viewUp)
            pitch = viewUp;
        else if (viewDown != 0.0f && pitch < -viewDown)
            pitch = -viewDown;
    }
    viewYaw = yaw;
    viewPitch = pitch;
    // Turned about its own up, then raised about its own side.
    Ogre::Quaternion look = Ogre::Quaternion(Ogre::Radian(yaw), Ogre::Vector3::UNIT_Y) *
                            Ogre::Quaternion(Ogre::Radian(pitch), Ogre::Vector3::UNIT_X);
    // The children are refreshed as well, so that the joint's orientation read below includes the
    // latest turret turn.
    TLUnit* owner = getOwner();
    if (owner != nullptr && owner->getSceneNode() != nullptr)
        owner->getSceneNode()->_update(true, true);
    if (const Ogre::SceneNode* frame = getFrameNode())
        look = frame->_getDerivedOrientation() * look;
    if (Ogre::SceneNode* eye = camera->getParentSceneNode())
        eye->_setDerivedOrientation(look);
}

// Without a camera rotateView returns at once, and both angles stay 0.
void TLUnitCockpit::setViewAngles(float yaw, float pitch, bool noLimits)
{
    viewYaw = 0.0f;
    viewPitch = 0.0f;
    rotateView(yaw, pitch, noLimits);
}

// The offsets are absolute, so only the change since the last call is turned: 0.02 followed by
// 0.05 turns the view by 0.03.
void TLUnitCockpit::setShakeOffset(float yawOffset, float pitchOffset)
{
    rotateView(yawOffset - lastShakeYaw, pitchOffset - lastShakePitch, false);
    lastShakeYaw = yawOffset;
    lastShakePitch = pitchOffset;
}

void TLUnitCockpit::setViewPoint(std::int32_t point)
{
    // A zero aim offset means the place has no aiming view, and the present view point stays.
    if (point == 1 && aimOffset == Ogre::Vector3::ZERO)
        return;
    viewPoint = point;
}
