/*
 * Builds aircraft with fixed flight data and steps their commands without a running battle.
 * aircraft() places a unit, attaches its plane data and gives it one AIOExecuteCommands order,
 * which is remembered per unit; run() finds that order's queue, adds a command and updates it. The
 * step length is set through a static call, so all aircraft of a test share it.
 */
#pragma once

#include "AICommandsFactory.h"
#include "AICommandsQueue.h"
#include "AIFlightGeometry.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "PlaneTestSupport.h"
#include "TLPlaneUnitData.h"

#include <OgreSceneNode.h>

#include <map>
#include <string>

// Aircraft of made-up flight data, each with one order whose commands the
// tests step by hand.
class FlightCommandFixture : public PlaneFixture
{
protected:
    // The three rates fill the handling vector in this order: roll in x, yaw in y, pitch in z.
    static constexpr float ROLL_RATE = 1.5f;
    static constexpr float YAW_RATE = 0.8f;
    static constexpr float PITCH_RATE = 1.0f;
    static constexpr float MIN_SPEED = 50.0f;
    static constexpr float DT = 0.02f;

    FlightCommandFixture()
    {
        // Kinds are registered before any test body runs, because tests create commands from their
        // names.
        kinds.registerAll();
        AIFlightGeometry::setCommandStep(DT);
    }

    TLUnit& aircraft(const std::string& name, const Ogre::Vector3& position,
                     const Ogre::Quaternion& orientation = Ogre::Quaternion::IDENTITY, float speed = 100.0f)
    {
        const TLUnitRef built = unit(name);
        manager->add(built);
        built->mRootUnitNode->setPosition(position);
        built->mRootUnitNode->setOrientation(orientation);
        auto* data = new TLPlaneUnitData();
        data->owner = built.get();
        data->staticValues.handling = Ogre::Vector3(ROLL_RATE, YAW_RATE, PITCH_RATE);
        data->staticValues.minSpeed = MIN_SPEED;
        data->staticValues.totalMass = 2500.0f;
        data->staticValues.enginePower = 700.0f;
        data->staticValues.cx = 0.02f;
        data->setLinSpeed(speed, "test");
        built->PlaneData = data;
        auto* order = new AIOExecuteCommands();
        built->getOrdersQueue()->addOrder(order, false);
        // A second pointer to the order that the unit's queue holds. If a test clears that queue,
        // it must erase this entry too, or commands() would follow a stale pointer.
        orders[built.get()] = order;
        return *built;
    }
    // Throws std::out_of_range for a unit without an entry in the map, such as one not built by
    // aircraft().
    AICommandsQueue& commands(TLUnit& unit) { return orders.at(&unit)->getCommands(); }
    // Queues `command` and runs its queue `steps` times.
    AICommandsQueue& run(TLUnit& unit, AICommand* command, int steps = 1)
    {
        AICommandsQueue& queue = commands(unit);
        queue.addCommand(command);
        for (int i = 0; i < steps; ++i)
            queue.update();
        return queue;
    }
    static Ogre::SceneNode& node(TLUnit& unit) { return *unit.getSceneNode(); }
    static float degrees(float radians) { return Ogre::Radian(radians).valueDegrees(); }
    static float bankOf(TLUnit& unit) { return AIFlightGeometry::bankAngle(node(unit).getOrientation()); }
    static float pitchOf(TLUnit& unit) { return AIFlightGeometry::pitchAngle(node(unit).getOrientation()); }
    // Nose up by `pitch`, then right wing down by `bank` (degrees).
    static Ogre::Quaternion attitude(float pitch, float bank, float yaw = 0.0f)
    {
        // The rightmost factor acts first: bank about X, then pitch about Z, then yaw about the
        // world's Y. Yaw thus turns the heading without changing the climb: attitude(10, 20, 60)
        // still has its nose 10 degrees up.
        return Ogre::Quaternion(Ogre::Degree(yaw), Ogre::Vector3::UNIT_Y)
               * Ogre::Quaternion(Ogre::Degree(pitch), Ogre::Vector3::UNIT_Z)
               * Ogre::Quaternion(Ogre::Degree(-bank), Ogre::Vector3::UNIT_X);
    }

    AICommandsFactory kinds;
    std::map<TLUnit*, AIOrder*> orders;
};
