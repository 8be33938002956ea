#pragma once

#include "TLShip.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <OgreSceneNode.h>

#include <string>

// The level as ships see it: the unit manager's host with the weather the
// test sets.
class ShipTestHost : public ManagerTestHost
{
public:
    float getShipSpeedWeatherFactor() const override { return shipSpeed; }
    float getWaveWeatherFactor() const override { return waves; }
    float shipSpeed = 1.0f;
    float waves = 1.0f;
};

// A unit manager with ships made straight from a template record the test
// owns, so that a ship's class and waves are set without any file.
class ShipFixture : public UnitManagerFixture
{
protected:
    ShipFixture()
    {
        TLUnitHost::install(&ships);
        make();
    }
    ~ShipFixture() override { manager.reset(); }

    // A float or integer value under "Ships.<entry>" of the game parameters.
    void shipParam(const std::string& entry, const std::string& key, double value, bool integer = false)
    {
        ObjectAttributeRef node = getChildObject(getChildObject(ships.gameParams, "Ships", true), entry, true);
        node->createChild(integer ? ATTR_INTEGER : ATTR_FLOAT, key)
            ->fromString(integer ? std::to_string(static_cast<long long>(value)) : std::to_string(value));
    }

    // A registered, updatable ship of `radius` whose base position is `at`.
    TLShip& addShip(const std::string& name, const Ogre::Vector3& at, float radius = 10.0f,
                    const std::string& templateName = "TestShip", TLUnitTemplateInfo* record = nullptr,
                    bool ground = false)
    {
        auto* ship = new TLShip(name, makeObjectAttribute(templateName), unitRoot);
        const TLUnitRef ref(ship);
        ship->Flags |= TLUnit::UF_UPDATEABLE;
        ship->IsGround = ground;
        ship->setTemplateParams(record != nullptr ? record : &info);
        ship->buildFromPrototype();
        ship->loadClassParams();
        ship->BoundingRadius = radius;
        ship->setBoundingBoxFromRadius();
        ship->setPosition(at);
        ship->BasePos = at;
        manager->add(ref);
        return *ship;
    }

    ShipTestHost ships;
    TLUnitTemplateInfo info;
};
