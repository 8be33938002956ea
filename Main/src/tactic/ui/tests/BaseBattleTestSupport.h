/*
 * Puts a battle for a base together without a running level. One host files map objects as
 * buildings and passes explosion casualties on, the other holds the current battle, and the
 * fixture installs both for the code under test. A test places objects by kind, starts a battle
 * with campaign(), and inspects record trees with recordHealth() and hasRecord(). Until campaign()
 * has run there is no battle, so isBaseBattle() is false and casualties are dropped.
 */
#pragma once

#include "ConfigValues.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "SLMen.h"
#include "TLBattleOnBase.h"
#include "TLMapBuildings.h"
#include "TLUIHost.h"
#include "TestHouses.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The level as a battle for a base sees it: the map's objects filed as
// buildings the level's way, and the battle offered to the buildings.
class BaseBattleUnitHost : public ManagerTestHost
{
public:
    void addMapBuilding(TLStaticObject* object) override
    {
        // With no building registry the object is passed over, so objects can also come and go
        // before the registry is made or after it is gone.
        if (theTLMapBuildings != nullptr)
            theTLMapBuildings->addBuilding(std::make_unique<TLBuilding>(object));
    }
    void removeMapBuilding(const std::string& objectName) override
    {
        if (theTLMapBuildings != nullptr)
            theTLMapBuildings->removeBuilding(objectName);
    }
    // Asks the installed TLUIHost instead of keeping a flag, so the answer changes as soon as
    // uiHost.battle does.
    bool isBaseBattle() const override { return TLUIHost::get().getBattleOnBase() != nullptr; }
    void applyExplosionCasualties(float weightKg) override
    {
        if (TLBattleOnBase* battle = TLUIHost::get().getBattleOnBase())
            battle->applyExplosionCasualties(weightKg);
    }
};

class BaseBattleUIHost : public TLUIHost
{
public:
    TLBattleOnBase* getBattleOnBase() const override { return battle; }
    TLBattleOnBase* battle = nullptr;
};

// A unit manager, a static-object manager whose objects are named by the
// test, the map's buildings, and the game parameters' men per building
// ("Personal"): House 100, Port 100, Airport 80, Bunker 30; "Defence"
// houses nobody.
class BaseBattleFixture : public UnitManagerFixture
{
protected:
    BaseBattleFixture()
    {
        // The replacement host takes over the unit root and game parameters of the base fixture's
        // host, and is installed before make() so that whatever make() builds is built under it.
        baseHost.unitRoot = unitRoot;
        baseHost.gameParams = host.gameParams;
        TLUnitHost::install(&baseHost);
        make();
        houses = std::make_unique<TestHouses>(*manager);
        // Each kind gets a prototype named after it, "House" as "map_House"; place() builds the
        // same name, so it can only be used with the kinds listed here.
        for (const char* kind : {"House", "Port", "Airport", "Defence", "Bunker", "Store"})
            houses->addPrototype(std::string("map_") + kind, kind);
        buildings = std::make_unique<TLMapBuildings>();
        TLUIHost::install(&uiHost);
        const std::map<std::string, int> personal{{"House", 100}, {"Port", 100}, {"Airport", 80}, {"Bunker", 30}};
        const ObjectAttributeRef kinds = getChildObject(host.gameParams, "Buildings", true);
        for (const auto& [kind, men] : personal)
            getChildObject(kinds, kind, true)->createChild(ATTR_INTEGER, "Personal")->fromString(std::to_string(men));
        // The node is made without a "Personal" value, unlike the four above; "Store" gets no node
        // here at all.
        getChildObject(kinds, "Defence", true);
        // A fixed seed gives every test the same random table, so results that depend on it
        // repeat.
        OgreExt::Math::buildRandTable(1234);
    }
    ~BaseBattleFixture() override
    {
        // The UI host is uninstalled first, so nothing reaches the battle through it while the
        // battle is destroyed. The battle, the objects, the buildings and the prototypes follow,
        // users before what they use. The base fixture's host returns last, because baseHost dies
        // with this object.
        TLUIHost::install(nullptr);
        battle.reset();
        objects.clear();
        buildings.reset();
        houses.reset();
        TLUnitHost::install(&host);
    }

    // A map object named `name` of the kind's prototype.
    TLStaticObject& place(const std::string& name, const std::string& kind)
    {
        const std::string body = "<string name=\"OriginalPrototype\" value=\"map_" + kind + "\"/>";
        const TLStaticObjectRef object =
            TLStaticObject::create(ObjectAttributeRef(QMCC::parseText(treeText(name, body))), false);
        EXPECT_TRUE(object) << name;
        houses->statics->addObject(object);
        object->prepareGeometry();
        // The kept reference holds the object alive until teardown, so the returned C++ reference
        // stays good for the whole test.
        objects.push_back(object);
        return *object;
    }
    // The sample base's records: the base section "7" of the hand-over.
    static ObjectAttributeRef sampleBase()
    {
        const ObjectAttributeRef base(QMCC::restoreObject(QM_DATA_DIR "/modules/tl/sampleBaseRecords.xml"));
        EXPECT_TRUE(base && base->getName() == "Base");
        return getChildObject(base, "7", false);
    }
    static ObjectAttributeRef parse(const std::string& name, const std::string& body)
    {
        return ObjectAttributeRef(QMCC::parseText(treeText(name, body)));
    }
    static float recordHealth(const ObjectAttributeRef& tree, const std::string& kind, const std::string& record)
    {
        // Kind "House" and record "b1" give the path "House.Buildings.b1.Health". A missing value
        // yields -1, which a test can tell from a building at health 0.
        const AttributeRef value = tree->findByPath(AttributePath(kind + ".Buildings." + record + ".Health"));
        return value ? static_cast<float>(getFloatValue(value, -1.0)) : -1.0f;
    }
    static bool hasRecord(const ObjectAttributeRef& tree, const std::string& kind, const std::string& record)
    {
        // Looks for the record itself, so a record without a Health value counts here although
        // recordHealth() gives -1 for it.
        return static_cast<bool>(tree->findByPath(AttributePath(kind + ".Buildings." + record)));
    }
    // A campaign battle over `men` with the sample base's records.
    TLBattleOnBase& campaign(SLMen* men, const ObjectAttributeRef& base = sampleBase())
    {
        TLBattleOnBase::Campaign parts;
        parts.men = men;
        parts.buildings = getChildObject(base, "Buildings", false);
        parts.ammoStore = ObjectAttributeRef(base->findByDottedPath("DryStore.Cargos.Ammos"));
        parts.owner = 1;
        // A second call replaces the battle: the new one is built before the old one is deleted,
        // and the UI host is then pointed at the new one. References returned by earlier calls are
        // dead from then on.
        battle = std::make_unique<TLBattleOnBase>(parts);
        uiHost.battle = battle.get();
        return *battle;
    }

    BaseBattleUnitHost baseHost;
    BaseBattleUIHost uiHost;
    std::unique_ptr<TestHouses> houses;
    std::unique_ptr<TLMapBuildings> buildings;
    std::vector<TLStaticObjectRef> objects;
    std::unique_ptr<TLBattleOnBase> battle;
};
