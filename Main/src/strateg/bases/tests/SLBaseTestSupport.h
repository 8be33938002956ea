#pragma once

// Bases without a module.  BaseZoneWorld: the zones' world (players "usa" 0,
// the user, and "japan" 1; configurations Base1 and Base2) with the real
// base manager.  BaseFormationWorld: the formations' world with bases A, B,
// B2 and C and the building kinds given.

#include "AttributePath.h"
#include "QMCC.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationTestSupport.h"
#include "SLMainAI.h"
#include "SLRandom.h"
#include "SLZoneTestSupport.h"

#include <memory>
#include <string>

struct BaseZoneWorld : ZoneTestWorld
{
    // A house takes `houseTag` people.
    explicit BaseZoneWorld(double houseTag = 50.9)
    {
        host.params->getOrCreateByPath(AttributePath("Buildings.House.Tag"), ATTR_FLOAT)
            ->fromString(std::to_string(houseTag));
        setConfig("StrategLevel.BaseVRange", "30", ATTR_FLOAT);
        makePlayers();
        ai->setMyPlayer("usa");
    }
    ~BaseZoneWorld() { manager.reset(); }
    void setConfig(const std::string& path, const std::string& value, int type)
    {
        host.config->getOrCreateByPath(AttributePath(path), type)->fromString(value);
    }
    void makeManager() { manager = std::make_unique<SLBaseManager>(getChildObject(host.params, "Bases", false)); }
    // A new base of that configuration owned by the player.
    SLBase& base(const std::string& name = "Base1", std::uint8_t owner = 0)
    {
        if (!manager)
            makeManager();
        SLBase& made = *manager->getBase(manager->createBase(name));
        made.setOwner(owner);
        return made;
    }

    SLRandom random{1};
    std::unique_ptr<SLBaseManager> manager;
};

// Four bases and, unless given, no building kinds.
inline std::string baseFormationParams(const std::string& buildingKinds)
{
    std::string params = SL_FORMATION_TEST_PARAMS;
    const std::string bases = "<object name=\"Bases\"><object name=\"A\"/><object name=\"B\"/>"
                              "<object name=\"B2\"/><object name=\"C\"/></object>";
    const std::string buildings =
        buildingKinds.empty() ? std::string() : "<object name=\"Buildings\">" + buildingKinds + "</object>";
    params.insert(params.rfind("</object></root>"), bases + buildings);
    return params;
}

struct BaseFormationWorld : SLFormationTestWorld
{
    explicit BaseFormationWorld(const std::string& buildingKinds = std::string())
        : SLFormationTestWorld(baseFormationParams(buildingKinds)),
          manager(std::make_unique<SLBaseManager>(node("Bases")))
    {
    }
    ~BaseFormationWorld() { manager.reset(); }
    SLBase& base(const std::string& name) { return *manager->getBase(manager->createBase(name)); }

    std::unique_ptr<SLBaseManager> manager;
};
