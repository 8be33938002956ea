/*
 * Lets the held keys turn, shift or speed up one aircraft, then moves it straight along its nose.
 * updateUnit picks either the small shifts or the steering, and only afterwards derives the
 * velocity from the node's orientation, so a turn takes effect in the same step. No forces are
 * worked out and no surfaces move; the speed in the flight data is the only value carried over
 * besides the node itself.
 */
#include "TLPlaneFirstDynamicModel.h"

#include "StringUtils.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitHost.h"

#include <OgreSceneNode.h>

namespace
{
constexpr const char* FIRST_UPDATE = "TLPlaneFirstDynamicModel::updateUnit";
// DirectInput codes of the keys this model reads.
constexpr int FIRST_KEY_LEFT_ALT = 56;
constexpr int FIRST_KEY_HOME = 199;
constexpr int FIRST_KEY_UP = 200;
constexpr int FIRST_KEY_PAGE_UP = 201;
constexpr int FIRST_KEY_LEFT = 203;
constexpr int FIRST_KEY_RIGHT = 205;
constexpr int FIRST_KEY_DOWN = 208;
constexpr int FIRST_KEY_PAGE_DOWN = 209;
// The key binder's yaw keys.
constexpr int FIRST_VIRTUAL_YAW_LEFT = 1000;
constexpr int FIRST_VIRTUAL_YAW_RIGHT = 1001;
constexpr float FIRST_NUDGE = 0.02f;
constexpr float FIRST_SPEED_STEP = 10.0f;

// Turns by the arrows and the yaw keys, or sets the speed; each turn is
// 10 `b` degrees.
void firstSteer(const TLUnitHost& host, Ogre::SceneNode& node, TLPlaneUnitData& data, float b)
{
    const Ogre::Degree turn(10.0f * b);
    if (host.isVirtualKeyDown(FIRST_VIRTUAL_YAW_LEFT))
        node.yaw(turn);
    else if (host.isVirtualKeyDown(FIRST_VIRTUAL_YAW_RIGHT))
        node.yaw(-turn);
    // The nose is the node's +X, so roll() about Z tips it: the up arrow lowers it and the down
    // arrow raises it. The key groups are tested separately, so a yaw, a tip, a bank and a speed
    // change can all happen in one step.
    if (host.isKeyDown(FIRST_KEY_UP))
        node.roll(-turn);
    else if (host.isKeyDown(FIRST_KEY_DOWN))
        node.roll(turn);
    if (host.isKeyDown(FIRST_KEY_LEFT))
        node.pitch(-turn);
    else if (host.isKeyDown(FIRST_KEY_RIGHT))
        node.pitch(turn);
    // The change is made per call and does not depend on `dt`: ten steps with the key held add
    // 100.
    if (host.isKeyDown(FIRST_KEY_PAGE_UP))
        data.setLinSpeed(data.getLinSpeed() + FIRST_SPEED_STEP, FIRST_UPDATE);
    else if (host.isKeyDown(FIRST_KEY_PAGE_DOWN))
        data.setLinSpeed(data.getLinSpeed() - FIRST_SPEED_STEP, FIRST_UPDATE);
    else if (host.isKeyDown(FIRST_KEY_HOME))
        data.setLinSpeed(0.1f, FIRST_UPDATE);
}

// With left Alt held the arrows shift the aircraft a little.
void firstNudge(const TLUnitHost& host, Ogre::SceneNode& node)
{
    if (host.isKeyDown(FIRST_KEY_UP))
        node.translate(Ogre::Vector3(0.0f, FIRST_NUDGE, 0.0f), Ogre::Node::TS_PARENT);
    else if (host.isKeyDown(FIRST_KEY_DOWN))
        node.translate(Ogre::Vector3(0.0f, -FIRST_NUDGE, 0.0f), Ogre::Node::TS_PARENT);
    // Sideways follows the aircraft's own wing axis, while the vertical shift above is in the
    // parent's space and ignores the attitude.
    if (host.isKeyDown(FIRST_KEY_LEFT))
        node.translate(Ogre::Vector3(0.0f, 0.0f, -FIRST_NUDGE), Ogre::Node::TS_LOCAL);
    else if (host.isKeyDown(FIRST_KEY_RIGHT))
        node.translate(Ogre::Vector3(0.0f, 0.0f, FIRST_NUDGE), Ogre::Node::TS_LOCAL);
}
}

void TLPlaneFirstDynamicModel::updateUnit(TLUnit* unit, float dt)
{
    TLPlaneUnitData* data = unit != nullptr ? unit->getPlaneData() : nullptr;
    Ogre::SceneNode* node = unit != nullptr ? unit->getSceneNode() : nullptr;
    if (data == nullptr || node == nullptr)
        return;
    // A zero step still turns the aircraft, by 0.1 degrees a call, so it can be posed while time
    // stands still. Otherwise the rate is 150 degrees per second: a step of 0.02 gives 0.3 and a
    // turn of 3 degrees.
    const float b = dt == 0.0f ? 0.01f : 15.0f * dt;
    TLUnitHost* host = TLUnitHost::get();
    // Keys held on one machine would turn its aircraft alone: a network
    // battle steers only through commands.
    if (host != nullptr && !host->hasNetClient())
    {
        if (host->isKeyDown(FIRST_KEY_LEFT_ALT))
            firstNudge(*host, *node);
        else
            firstSteer(*host, *node, *data, b);
    }
    unit->Speed = node->getOrientation() * Ogre::Vector3::UNIT_X * data->getScaledLinSpeed();
    if (host != nullptr && host->isNetworkLogging())
    {
        const Ogre::Vector3& v = unit->Speed;
        host->logUnitNetInfo(unit, std::string(FIRST_UPDATE) + " Speed: " + floatToString(v.x) + " " +
                                       floatToString(v.y) + " " + floatToString(v.z));
    }
    node->translate(unit->Speed * dt, Ogre::Node::TS_PARENT);
}
