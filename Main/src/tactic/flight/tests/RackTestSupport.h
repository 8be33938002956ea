#pragma once

#include "PlaneTestSupport.h"
#include "TLUnitManager.h"

#include <OgreSceneNode.h>

#include <map>
#include <string>
#include <vector>

// The level as the rack builder and a release from the racks see it: the
// debug lines it writes, and projectiles made by the unit manager at the
// asked place.
class RackTestHost : public PlaneTestHost
{
public:
    void setDebugText(const std::string& element, const std::string& text) override { debugTexts[element] = text; }
    void createUnit(const std::string& templateName, const std::string& name, const Ogre::Vector3& position,
                    const std::string& extra) override
    {
        (void)extra;
        if (theTLUnitManager == nullptr || parent == nullptr)
            return;
        if (const TLUnitRef unit = theTLUnitManager->instantiate(parent, templateName, name, true))
            unit->setPosition(position);
    }

    std::map<std::string, std::string> debugTexts;
    Ogre::SceneNode* parent = nullptr;
};

// An aircraft kind that counts the requests to recompute its fuel capacity.
class FuelCountingUnit : public TLUnit
{
public:
    using TLUnit::TLUnit;
    void updateMaxFuel() override { ++maxFuelUpdates; }
    int maxFuelUpdates = 0;
};
