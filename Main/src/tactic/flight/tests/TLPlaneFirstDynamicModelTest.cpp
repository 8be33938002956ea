/*
 * Checks the keyboard-driven flight model with one step per case: keys held on the host change
 * speed, attitude or position, and the aircraft then flies along its new nose direction. The order
 * matters to the expected position, which is the start plus the sideways or upward shift plus the
 * flight at the new speed. In a network battle the keys count for nothing, but the aircraft flies
 * on.
 */
#include "TLPlaneFirstDynamicModel.h"

#include "PlaneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
class TLPlaneFirstDynamicModelTest : public PlaneFixture
{
protected:
    // Returns an attached aircraft at speed 50 and height 500. The speed is written after
    // attaching, because it goes into the unit's plane data.
    TLUnit& flier(const std::string& name)
    {
        if (!manager->getTemplate("Keyboard"))
            planeTemplate("Keyboard", {});
        TLUnit& unit = aircraft("Keyboard", name);
        model.attachUnit(&unit);
        unit.getPlaneData()->setLinSpeed(50.0f, "test");
        unit.getSceneNode()->setPosition(0, 500, 0);
        return unit;
    }

    TLPlaneFirstDynamicModel model;
};
}

TEST_F(TLPlaneFirstDynamicModelTest, keysTurnAndSpeedUpOnlyOutsideNetworkBattles)
{
    const float dt = 0.02f;
    // 10 × 15 × 0.02 gives 3 degrees for one step.
    const Ogre::Degree turn(10 * 15 * dt);
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        std::set<int> virtualKeys;
        bool network;
        float linSpeed;
        Ogre::Quaternion turned;
        Ogre::Vector3 nudge;
    };
    const Ogre::Quaternion none = Ogre::Quaternion::IDENTITY;
    // With left alt held an arrow key shifts the aircraft by 0.02 and no longer turns it. The
    // network case holds keys that would otherwise change speed, roll and yaw, and expects 50 and
    // no turn.
    const Case cases[] = {
        {"page up", {201}, {}, false, 60, none, Ogre::Vector3::ZERO},
        {"page down", {209}, {}, false, 40, none, Ogre::Vector3::ZERO},
        {"home", {199}, {}, false, 0.1f, none, Ogre::Vector3::ZERO},
        {"up rolls", {200}, {}, false, 50, Ogre::Quaternion(-turn, Ogre::Vector3::UNIT_Z), Ogre::Vector3::ZERO},
        {"right pitches", {205}, {}, false, 50, Ogre::Quaternion(turn, Ogre::Vector3::UNIT_X), Ogre::Vector3::ZERO},
        {"yaw left", {}, {1000}, false, 50, Ogre::Quaternion(turn, Ogre::Vector3::UNIT_Y), Ogre::Vector3::ZERO},
        {"left alt and up lift", {56, 200}, {}, false, 50, none, Ogre::Vector3(0, 0.02f, 0)},
        {"left alt and right shift sideways", {56, 205}, {}, false, 50, none, Ogre::Vector3(0, 0, 0.02f)},
        {"network battle", {201, 200}, {1000}, true, 50, none, Ogre::Vector3::ZERO},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All three inputs are set anew for each case, so no key stays down from the one before.
        planeHost.keysDown = c.keys;
        planeHost.virtualKeys = c.virtualKeys;
        planeHost.netClient = c.network;
        TLUnit& unit = flier("Keys" + std::to_string(index++));
        const Ogre::Vector3 start = unit.getSceneNode()->getPosition();
        model.updateUnit(&unit, dt);
        const TLPlaneUnitData& data = *unit.getPlaneData();
        EXPECT_FLOAT_EQ(c.linSpeed, data.getLinSpeed());
        const Ogre::Quaternion q = unit.getSceneNode()->getOrientation();
        EXPECT_TRUE(q.equals(c.turned, Ogre::Radian(1e-5f))) << q;
        // Then it flies along its nose at the new speed.
        const Ogre::Vector3 flown = q * Ogre::Vector3::UNIT_X * c.linSpeed * dt;
        EXPECT_TRUE(unit.getSceneNode()->getPosition().positionEquals(start + c.nudge + flown, 1e-4f))
            << unit.getSceneNode()->getPosition();
        EXPECT_TRUE(unit.Speed.positionEquals(q * Ogre::Vector3::UNIT_X * c.linSpeed, 1e-4f));
    }
}
