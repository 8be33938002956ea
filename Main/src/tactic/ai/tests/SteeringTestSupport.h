#pragma once

#include "FlightCommandTestSupport.h"
#include "OgreExt/Math.h"
#include "TLAirUnit.h"
#include "TLUnitMovableComponent.h"
#include "TLUnitMovableComponentManager.h"

#include <cmath>

// Aircraft whose flight data work their rates out again each step, as the
// autopilot has them do, from values that give every rate a positive sign;
// and movable sets made of one part each.
class SteeringFixture : public FlightCommandFixture
{
protected:
    static constexpr std::uint32_t TABLE_SEED = 4242;

    SteeringFixture() { OgreExt::Math::buildRandTable(TABLE_SEED); }

    TLUnit& steerable(const std::string& name, const Ogre::Vector3& position,
                      const Ogre::Quaternion& orientation = Ogre::Quaternion::IDENTITY, float speed = 100.0f)
    {
        TLUnit& unit = aircraft(name, position, orientation, speed);
        // A damaged aircraft handles worse: these fly whole.
        unit.setMaxHealth(100.0f);
        unit.setHealth(100.0f);
        TLPlaneUnitData& data = *unit.PlaneData;
        data.staticValues.cmBase = Ogre::Vector3(10.0f, 5.0f, 8.0f);
        data.staticValues.cmRatioBase = Ogre::Vector3(-2.0f, -2.0f, -2.0f);
        data.staticValues.maxSpeed = 200.0f;
        data.updateHandling();
        return unit;
    }
    // The same as an aircraft of the aircraft kind, whose flags the
    // autopilot reads.
    TLAirUnit& airUnit(const std::string& name, const Ogre::Vector3& position,
                       const Ogre::Quaternion& orientation = Ogre::Quaternion::IDENTITY, float speed = 100.0f)
    {
        auto* built = new TLAirUnit(name, makeObjectAttribute("plain"), world.root());
        built->Flags = TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE;
        manager->add(TLUnitRef(built));
        built->mRootUnitNode->setPosition(position);
        built->mRootUnitNode->setOrientation(orientation);
        auto* data = new TLPlaneUnitData();
        data->owner = built;
        data->staticValues.minSpeed = MIN_SPEED;
        data->staticValues.totalMass = 2500.0f;
        data->staticValues.enginePower = 700.0f;
        data->setLinSpeed(speed, "test");
        built->PlaneData = data;
        auto* order = new AIOExecuteCommands();
        built->getOrdersQueue()->addOrder(order, false);
        orders[built] = order;
        built->setMaxHealth(100.0f);
        built->setHealth(100.0f);
        data->staticValues.cmBase = Ogre::Vector3(10.0f, 5.0f, 8.0f);
        data->staticValues.cmRatioBase = Ogre::Vector3(-2.0f, -2.0f, -2.0f);
        data->staticValues.maxSpeed = 200.0f;
        data->updateHandling();
        return *built;
    }
    // Draws from a rebuilt table until the next draw is above `above`.
    static void nextDrawAbove(float above)
    {
        OgreExt::Math::buildRandTable(TABLE_SEED);
        int before = 0;
        while (OgreExt::Math::UnitRandom() <= above)
            ++before;
        OgreExt::Math::buildRandTable(TABLE_SEED);
        for (int i = 0; i < before; ++i)
            OgreExt::Math::UnitRandom();
    }
    static void nextDrawAtMost(float atMost)
    {
        OgreExt::Math::buildRandTable(TABLE_SEED);
        int before = 0;
        while (OgreExt::Math::UnitRandom() > atMost)
            ++before;
        OgreExt::Math::buildRandTable(TABLE_SEED);
        for (int i = 0; i < before; ++i)
            OgreExt::Math::UnitRandom();
    }
    // A set of one part that moves from −1 to 1 in `fullTime` seconds.
    static void addMovableSet(TLUnit& unit, const std::string& set, float fullTime = 0.2f)
    {
        ObjectAttributeRef port = makeObjectAttribute(unit.getNameRef() + "_" + set);
        port->getChildOrCreate("Mesh", ATTR_STRING)->fromString("GUI/Empty");
        const ObjectAttributeRef sport = getChildObject(port, "SPort", true);
        sport->getChildOrCreate("PortMoType", ATTR_STRING)->fromString("slide");
        sport->getChildOrCreate("MovableSet", ATTR_STRING)->fromString(set);
        sport->getChildOrCreate("PortMinValue", ATTR_FLOAT)->fromString("1");
        sport->getChildOrCreate("PortMaxValue", ATTR_FLOAT)->fromString("1");
        sport->getChildOrCreate("FullTime", ATTR_FLOAT)->fromString(std::to_string(fullTime));
        unit.addComponent(new TLUnitMovableComponent(port));
    }
    static float rollRateOf(TLUnit& unit) { return AIFlightGeometry::rollRate(*unit.PlaneData); }
    static float yawRateOf(TLUnit& unit) { return AIFlightGeometry::flatTurnYawRate(*unit.PlaneData); }
    static float pitchRateOf(TLUnit& unit) { return AIFlightGeometry::pitchRate(*unit.PlaneData); }
    // Radians of the level heading, growing to the right (towards +z).
    static float headingOf(TLUnit& unit)
    {
        const Ogre::Vector3 forward = node(unit).getOrientation() * Ogre::Vector3::UNIT_X;
        return std::atan2(forward.z, forward.x);
    }
};
