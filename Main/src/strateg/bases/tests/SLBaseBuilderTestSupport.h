/*
 * Builds the data that tests of a base's building work run on: kinds of building, the devices that
 * fit them, ammunition, and one base's allowances, merged over the trees an inherited world
 * already holds. A world object does the merging in its constructor, and the test then asks it for
 * a base. From there the helpers reach into the base's attribute tree by name, so they show and
 * change the same nodes the builder works with. Standing buildings can be planted without an
 * order, and a separate function gives a base with engineers and large, even amounts of work.
 */
#pragma once

// A base with building kinds.  Kinds: Airport, House, Mine, Port, Store
// (no device), Artillery (guns), Radar (sets).  Base1 may build 5 houses and
// 4 artillery and has no allowance for radars.  Devices: GunA (calibre 100
// × 2, rating 5), GunB (150 × 2, rating 1), GunC (another type, 300 × 4),
// Mortar (an ammunition kind's item for artillery), SetA (rating 1, fires
// 600), SetB (rating 3, fires 100), Loose (fits no kind).

#include "CargoHold.h"
#include "QMCC.h"
#include "SLBase.h"
#include "SLBaseBuilder.h"
#include "SLBaseTestSupport.h"
#include "SLHelpers.h"
#include "SLMen.h"

#include <gtest/gtest.h>

#include <string>

// Some entries exist to be turned down: GunC names Artillery as its building but has type Howitzer
// where the kind asks for Gun, and Loose names a building that is not in the list. Airport, Mine,
// Port, Radar and Store carry no Labor or MaxEngineers, so a test that depends on those values
// must set them itself. House alone has a MaxUpgrade.
inline const char* builderTestParams()
{
    // The adjacent literals join into one string, so an object opened in one line may be closed
    // several lines further down. Keep the pairs balanced when adding a kind.
    return "<root><object name=\"Params\">"
           "<object name=\"Buildings\">"
           "<object name=\"Airport\"><float name=\"Health\" value=\"300\"/><string name=\"DeviceType\" value=\"NoDevice\"/></object>"
           "<object name=\"Artillery\"><float name=\"Health\" value=\"120\"/><float name=\"Labor\" value=\"2\"/>"
           "<integer name=\"MaxEngineers\" value=\"4\"/><float name=\"Money\" value=\"2000\"/>"
           "<string name=\"DeviceType\" value=\"Gun\"/></object>"
           "<object name=\"House\"><float name=\"Health\" value=\"100\"/><float name=\"Labor\" value=\"2\"/>"
           "<integer name=\"MaxEngineers\" value=\"8\"/><float name=\"Money\" value=\"1000\"/>"
           "<integer name=\"MaxUpgrade\" value=\"3\"/><string name=\"DeviceType\" value=\"NoDevice\"/></object>"
           "<object name=\"Mine\"><float name=\"Health\" value=\"50\"/><string name=\"DeviceType\" value=\"NoDevice\"/></object>"
           "<object name=\"Port\"><float name=\"Health\" value=\"300\"/><string name=\"DeviceType\" value=\"NoDevice\"/></object>"
           "<object name=\"Radar\"><float name=\"Health\" value=\"80\"/><string name=\"DeviceType\" value=\"Set\"/></object>"
           "<object name=\"Store\"><float name=\"Health\" value=\"150\"/><string name=\"DeviceType\" value=\"NoDevice\"/></object>"
           "</object>"
           "<object name=\"Turrets\">"
           "<object name=\"GunA\"><string name=\"Building\" value=\"Artillery\"/><string name=\"Icon\" value=\"Artillery\"/>"
           "<string name=\"Type\" value=\"Gun\"/><integer name=\"QualityRate\" value=\"5\"/>"
           "<string name=\"Content\" value=\"Ammos.Shell100\"/><integer name=\"Amount\" value=\"2\"/>"
           "<float name=\"Weight\" value=\"1\"/></object>"
           "<object name=\"GunB\"><string name=\"Building\" value=\"Artillery\"/><string name=\"Icon\" value=\"Artillery\"/>"
           "<string name=\"Type\" value=\"Gun\"/><integer name=\"QualityRate\" value=\"1\"/>"
           "<string name=\"Content\" value=\"Ammos.Shell150\"/><integer name=\"Amount\" value=\"2\"/>"
           "<float name=\"Weight\" value=\"1\"/></object>"
           "<object name=\"GunC\"><string name=\"Building\" value=\"Artillery\"/><string name=\"Icon\" value=\"Artillery\"/>"
           "<string name=\"Type\" value=\"Howitzer\"/><integer name=\"QualityRate\" value=\"9\"/>"
           "<string name=\"Content\" value=\"Ammos.Shell300\"/><integer name=\"Amount\" value=\"4\"/>"
           "<float name=\"Weight\" value=\"1\"/></object>"
           "<object name=\"Loose\"><string name=\"Building\" value=\"Bunker\"/><float name=\"Weight\" value=\"1\"/></object>"
           "</object>"
           "<object name=\"Probes\">"
           "<object name=\"SetA\"><string name=\"Building\" value=\"Radar\"/><string name=\"Type\" value=\"Set\"/>"
           "<integer name=\"QualityRate\" value=\"1\"/><string name=\"Content\" value=\"Ammos.Shell150\"/>"
           "<integer name=\"Amount\" value=\"4\"/><float name=\"Weight\" value=\"1\"/></object>"
           "<object name=\"SetB\"><string name=\"Building\" value=\"Radar\"/><string name=\"Type\" value=\"Set\"/>"
           "<integer name=\"QualityRate\" value=\"3\"/><string name=\"Content\" value=\"Ammos.Shell100\"/>"
           "<integer name=\"Amount\" value=\"1\"/><float name=\"Weight\" value=\"1\"/></object>"
           "</object>"
           "<object name=\"Ammos\">"
           "<object name=\"Shell100\"><float name=\"Caliber\" value=\"100\"/><float name=\"Weight\" value=\"1\"/></object>"
           "<object name=\"Shell150\"><float name=\"Caliber\" value=\"150\"/><float name=\"Weight\" value=\"1\"/></object>"
           "<object name=\"Shell300\"><float name=\"Caliber\" value=\"300\"/><float name=\"Weight\" value=\"1\"/></object>"
           "<object name=\"Mortar\"><string name=\"Building\" value=\"Artillery\"/><string name=\"Type\" value=\"Gun\"/>"
           "<float name=\"Weight\" value=\"1\"/></object>"
           "</object>"
           "<object name=\"Bases\"><object name=\"Base1\">"
           "<integer name=\"Airport\" value=\"1\"/><integer name=\"Artillery\" value=\"4\"/>"
           "<integer name=\"House\" value=\"5\"/><integer name=\"Mine\" value=\"2\"/><integer name=\"Port\" value=\"1\"/>"
           "<integer name=\"Store\" value=\"3\"/>"
           "</object></object>"
           "</object></root>";
}

// Two templates with different scope: TypedBuildings holds what is common to a kind, with its
// Buildings child as the list, and Building holds what belongs to one building, such as its health
// and device. MaxCount is 0 here; the numbers a base may build stand under Bases in the
// parameters.
inline const char* builderTestTemplates()
{
    // The nesting Config, StrategLevel, ObjectAttributeTemplates is part of the data, because this
    // text is merged into the configuration tree and not into the parameters. The spelling
    // InProccess is the one that BuilderWorld::inProcess reads.
    return "<root><object name=\"Config\"><object name=\"StrategLevel\"><object name=\"ObjectAttributeTemplates\">"
           "<object name=\"TypedBuildings\"><float name=\"MaxHealth\" value=\"0\"/><integer name=\"MaxCount\" value=\"0\"/>"
           "<object name=\"Buildings\"/><string name=\"Status\" value=\"normal\"/>"
           "<integer name=\"InProccess\" value=\"0\"/><integer name=\"UpgradeLevel\" value=\"0\"/></object>"
           "<object name=\"Building\"><float name=\"Health\" value=\"0\"/><string name=\"Device\" value=\"\"/>"
           "<string name=\"Status\" value=\"normal\"/></object>"
           "</object></object></object></root>";
}

// The helpers are static and take the base as an argument, so they also serve a base that comes
// from another world, provided that world has merged the templates itself.
struct BuilderWorld : BaseZoneWorld
{
    // Passing false leaves the building templates out of the configuration while the parameters
    // are still merged.
    explicit BuilderWorld(bool templates = true)
    {
        // Both merges happen in the constructor, so the data is in place before a test can call
        // storeBase().
        QMCC::mergeTree(host.params, ObjectAttributeRef(QMCC::parseText(builderTestParams())), true);
        if (templates)
            QMCC::mergeTree(host.config, ObjectAttributeRef(QMCC::parseText(builderTestTemplates())), true);
    }
    // Base1 of the USA with room in its dry store.
    SLBase& storeBase()
    {
        // The reference belongs to the world, which must outlive every use of it.
        SLBase& made = base();
        // Each device and shell here weighs 1, so 100000 keeps room from being the limit. The
        // figure lasts only until the Store effect is applied, which sets the capacity from the
        // number of stores, for example 10000 for two.
        made.getCargoStore(CargoHold::DRY)->setCapacity(100000.0f);
        return made;
    }
    static SLBaseBuilder& builder(SLBase& base) { return base.getBuilder(); }
    static CargoHold& store(SLBase& base) { return *base.getCargoStore(CargoHold::DRY); }
    // Gives a reference into the base's own tree, so a value written through it changes the base.
    static ObjectAttributeRef kind(SLBase& base, const std::string& name)
    {
        return base.getBuilder().getBuildingKind(name);
    }
    static std::string status(SLBase& base, const std::string& name)
    {
        // The fallback "?" tells a missing kind or status apart from an empty one.
        return getStringAttribute(kind(base, name), "Status", "?");
    }
    static int inProcess(SLBase& base, const std::string& name)
    {
        // The fallback is -1 because 0 is a real value: a kind on which no work is going on.
        return getIntAttribute(kind(base, name), "InProccess", -1);
    }
    // Passes false at both steps where addBuilding passes true, so looking for a building does not
    // create one.
    static ObjectAttributeRef building(SLBase& base, const std::string& kindName, const std::string& id)
    {
        return getChildObject(getChildObject(kind(base, kindName), "Buildings", false), id, false);
    }
    // A standing building with its device.
    static void addBuilding(SLBase& base, const std::string& kindName, const std::string& id,
                            const std::string& device = std::string())
    {
        // Creates the list and the building when they are missing. A second call with the same id
        // finds the same node and overwrites it, so the count stays at one.
        const ObjectAttributeRef made =
            getChildObject(getChildObject(kind(base, kindName), "Buildings", true), id, true);
        // An unknown kind has no node to hang the building on. The failure is recorded and the
        // return keeps the empty reference from being used below.
        if (!made)
        {
            ADD_FAILURE() << "no building kind " << kindName;
            return;
        }
        // Health is 100 whatever the kind's own figure, for example 150 for a Store. The values go
        // straight into the tree and the builder is not asked, so a test that wants the building's
        // effect on the base calls onBuildingChanged afterwards.
        made->getOrCreateByPath(AttributePath("Health"), ATTR_FLOAT)->fromString("100");
        made->getOrCreateByPath(AttributePath("Device"), ATTR_STRING)->fromString(device);
        made->getOrCreateByPath(AttributePath("Status"), ATTR_STRING)->fromString("normal");
    }
    // An empty result means a building without a device, "?" one that was not found.
    static std::string device(SLBase& base, const std::string& kindName, const std::string& id)
    {
        return getStringAttribute(building(base, kindName, id), "Device", "?");
    }
};

// A base (Base1 of the USA unless named) with 100 engineers; House and
// Artillery take 4000 units of work and at most 40 engineers; Airport, Store
// and Mine take none.
inline SLBase& taskBase(BuilderWorld& world, std::int32_t engineers = 100, const std::string& name = "Base1",
                        std::uint8_t owner = 0)
{
    // The parameters are overwritten before the base is made, and for the whole world, so a second
    // base in the same world has the same figures.
    for (const char* kind : {"House", "Artillery"})
    {
        world.host.params->getOrCreateByPath(AttributePath(std::string("Buildings.") + kind + ".Labor"), ATTR_FLOAT)
            ->fromString("4000");
        world.host.params->getOrCreateByPath(AttributePath(std::string("Buildings.") + kind + ".MaxEngineers"),
                                             ATTR_INTEGER)
            ->fromString("40");
    }
    SLBase& base = world.base(name, owner);
    // Kind 3 is the engineers. They all go into class 0, and they add to whatever men the base
    // already has.
    base.getMen().addMen(3, 0, engineers, 0.5f);
    return base;
}
