#pragma once

#include "MovablePartTestSupport.h"
#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnitMeshComponent.h"
#include "TLUnitMovableComponent.h"
#include "TLUnitMovableComponentManager.h"
#include "TLUnitTemplateInfo.h"
#include "ValueReaders.h"
#include "WeaponsTestSupport.h"

#include <OgreMeshManager.h>

#include <string>

// A part of the model that only carries a name and health.
class AircraftPlainPart : public TLUnitComponent
{
public:
    explicit AircraftPlainPart(const std::string& name) : TLUnitComponent(makeObjectAttribute(name)) { mName = name; }
    void setDamagedSmokePercent(float) override {}
};

// Aircraft made by hand beside the unit manager, of templates whose class
// and game parameters the test defines in code.  Basic-parameter records
// live for the whole process, so each test names its own templates.
class AircraftFixture : public WeaponsFixture
{
protected:
    // A float under "Airplanes.<entry>" of the game parameters.
    void airParam(const std::string& entry, const std::string& key, double value)
    {
        airNode(entry)->createChild(ATTR_FLOAT, key)->fromString(std::to_string(value));
    }
    void airText(const std::string& entry, const std::string& key, const std::string& value)
    {
        airNode(entry)->createChild(ATTR_STRING, key)->fromString(value);
    }
    ObjectAttributeRef airNode(const std::string& entry)
    {
        return getChildObject(getChildObject(weapons.gameParams, "Airplanes", true), entry, true);
    }
    // An aircraft template of the class `icon` with a record of its own.
    TLUnitTemplateInfo& defineAircraft(const std::string& templateName, const std::string& icon = "Fighter")
    {
        TLUnitTemplateInfo& info = defineTemplate(templateName, "air");
        info.Icon = icon;
        return info;
    }
    // An aircraft of a template defined before, its class parameters read.
    TLAirUnit& addAircraft(const std::string& name, const std::string& templateName)
    {
        TLAirUnit& plane = makeOwner<TLAirUnit>(name, templateName, TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE);
        plane.loadClassParams();
        return plane;
    }
    // Flight data of the aircraft's own, as the first flight model makes it.
    static TLPlaneUnitData& giveFlightData(TLAirUnit& plane)
    {
        plane.PlaneData = new TLPlaneUnitData();
        plane.PlaneData->owner = &plane;
        return *plane.PlaneData;
    }
    static void ensureMesh(const std::string& mesh)
    {
        if (!Ogre::MeshManager::getSingleton().resourceExists(mesh))
            UnitTestScene::makeMesh(mesh);
    }
    // A bay door of the movable set "bays", starting at `state`.
    static void addBayDoor(TLAirUnit& plane, float state) { addMovablePart(plane, "BayDoor", "bays", state); }
    // A part of the movable set `set` ("wheels" for the gear), at `state`.
    static void addMovablePart(TLAirUnit& plane, const std::string& name, const std::string& set, float state)
    {
        addTestMovablePart(plane, name, set, state);
    }
    // A part with a model of its own, such as a bomb shown in the bay.
    static TLUnitMeshComponent& addMeshPart(TLAirUnit& plane, const std::string& name)
    {
        ensureMesh("ac_part.mesh");
        const ObjectAttributeRef port = makeObjectAttribute(name);
        port->createChild(ATTR_STRING, "Mesh")->fromString("ac_part.mesh");
        auto* part = new TLUnitMeshComponent(port);
        plane.addComponent(part);
        return *part;
    }
};
