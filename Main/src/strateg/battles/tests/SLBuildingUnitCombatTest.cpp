#include "SLCombatTestSupport.h"

#include "CargoHold.h"
#include "SLBase.h"
#include "SLBuildingUnitCombat.h"
#include "SLMen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace
{
const std::uint32_t BUILDING_SEEDS[] = {1u, 7u, 42u, 1234u, 99991u, 314159u, 2718u, 65537u};
const char* const BUILDING_BOMBER = "Airplanes.SampleHeavyBomber";
const char* const BUILDING_FIGHTER = "Airplanes.SampleFighter";

// A base of the second player whose buildings fire at a unit of the first;
// its devices and their weapons are described by the test: a coastal gun of
// 20 km ("Turrets.coastal"), a 40 mm and a 105 mm anti-aircraft gun and a
// surface-to-air launcher of 5 km.
struct BaseDefence
{
    explicit BaseDefence(const char* model = CRUISER)
        : base(world.base("SampleBase", SLBattleWorld::SECOND)), battle(std::make_unique<SLBattle>(0)),
          combat(*battle->buildingUnitCombat)
    {
        describeDevices();
        SLFormation& attackers = world.force(SLBattleWorld::FIRST, {model});
        attackers.updateParams();
        unit = world.get(attackers.getAllUnits().at(0));
        store().setCapacity(-1.0f);
        store().add("Ammos", "Ammo", 100.0);
        store().addCount("Ammos", "bd_sam_SR", 2);
    }
    ~BaseDefence() { closeBattleLog(*battle); }
    BaseDefence(const BaseDefence&) = delete;
    BaseDefence& operator=(const BaseDefence&) = delete;

    void set(const std::string& path, int type, const std::string& value)
    {
        world.host.params->getOrCreateByPath(AttributePath(path), type)->fromString(value);
    }
    void drop(const std::string& path)
    {
        const std::size_t dot = path.rfind('.');
        world.node(path.substr(0, dot))->removeChild(path.substr(dot + 1));
    }
    void device(const std::string& name, const std::string& weapon, const char* type)
    {
        set("Turrets." + name + ".Content", ATTR_STRING, "Rifles." + weapon);
        set("Turrets." + name + ".Amount", ATTR_INTEGER, "2");
        set("Turrets." + name + ".Type", ATTR_STRING, type);
    }
    void gun(const std::string& name, float calibre, float range)
    {
        const std::string rifle = "Rifles." + name;
        set(rifle + ".Caliber", ATTR_FLOAT, std::to_string(calibre));
        set(rifle + ".Ammo", ATTR_STRING, name + "_shell");
        set(rifle + ".Range", ATTR_FLOAT, std::to_string(range));
        set(rifle + ".ROF", ATTR_FLOAT, "60");
        set(rifle + ".AmmoWeight", ATTR_FLOAT, "10");
        set(rifle + ".StartSpeed", ATTR_INTEGER, "800");
    }
    void shell(const std::string& name, const char* warhead)
    {
        set("Ammos." + name + ".Weight", ATTR_FLOAT, "0.01");
        set("Ammos." + name + ".WeightExplosive", ATTR_FLOAT, "0.001");
        set("Ammos." + name + ".WarHeadTyp", ATTR_STRING, warhead);
        set("Ammos." + name + ".Caliber", ATTR_FLOAT, "100");
    }
    void describeDevices()
    {
        device("coastal", "bd_coastal", "Gun");
        gun("bd_coastal", 152.0f, 20.0f);
        shell("bd_coastal_shell_HE", "HE");
        set("UnitsType.Artillery.AmmoWH", ATTR_STRING, "AP;HE");
        device("aa40", "bd_aa40", "Gun");
        gun("bd_aa40", 40.0f, 0.0f);
        shell("bd_aa40_shell_HE", "HE");
        device("aa105", "bd_aa105", "Gun");
        gun("bd_aa105", 105.0f, 0.0f);
        shell("bd_aa105_shell_Fr", "HE");
        device("sam", "bd_sam", "Launcher");
        set("Rifles.bd_sam.Ammo", ATTR_STRING, "bd_none_SR;bd_sam_SR");
        const std::string missile = "Ammos.bd_sam_SR";
        set(missile + ".Range", ATTR_FLOAT, "5");
        set(missile + ".MaxSpeed", ATTR_INTEGER, "400");
        set(missile + ".Unreliability", ATTR_INTEGER, "0");
        set(missile + ".Weight", ATTR_FLOAT, "0.5");
        set(missile + ".WeightExplosive", ATTR_FLOAT, "0.1");
    }
    // The base's one building whose "Device" is `device`.
    ObjectAttributeRef building(const std::string& device)
    {
        ObjectAttributeRef& made = buildings[device];
        if (!made)
        {
            made = getChildObject(getChildObject(world.host.params, "BdBuildings", true),
                                  "Building_" + std::to_string(buildings.size()), true);
            writeChildValue<StringAttribute>(made, "Device", device);
        }
        return made;
    }
    int fire(const std::string& device, const char* kind = "Artillery")
    {
        return combat.combat(unit, building(device), kind, base);
    }
    CargoHold& store() { return *base.getCargoStore(0); }
    // A ship gun of that many metres joined the battle.
    void noteRange(float range = 10000.0f) { combat.noteGunRange(range); }
    int errors(const std::string& part) const
    {
        const auto& lines = world.env.log.lines;
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&part](const std::string& line) { return line.find(part) != std::string::npos; }));
    }

    SLBattleWorld world;
    SLBase& base;
    std::unique_ptr<SLBattle> battle;
    SLBuildingUnitCombat& combat;
    SharedRef<SLUnit> unit;
    std::map<std::string, ObjectAttributeRef> buildings;
};
}

TEST(SLBuildingUnitCombat, anEngagementThatCannotStartFiresNothingAndLogsNothing)
{
    struct Case
    {
        const char* name;
        std::string device;
        std::function<void(BaseDefence&)> prepare;
    };
    const Case cases[] = {
        {"submerged", "Turrets.coastal.x", [](BaseDefence& d) { d.unit->setUnderWater(true); }},
        {"no device node", "Turrets.nothing", [](BaseDefence&) {}},
        {"no content", "Turrets.coastal", [](BaseDefence& d) { d.drop("Turrets.coastal.Content"); }},
        {"no weapon node", "Turrets.coastal", [](BaseDefence& d) { d.set("Turrets.coastal.Content", ATTR_STRING, "Rifles.none"); }},
        {"store of half a unit with missiles", "Turrets.sam",
         [](BaseDefence& d) {
             d.store().clear();
             d.store().add("Ammos", "Ammo", 0.5);
         }},
    };
    for (const Case& c : cases)
        for (std::uint32_t seed : BUILDING_SEEDS)
        {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            BaseDefence defence;
            c.prepare(defence);
            openBattleLog(*defence.battle);
            OgreExt::Math::buildRandTable(seed);
            const float health = defence.unit->getHealth();
            const double shells = defence.store().getAmount("Ammos", "Ammo");
            EXPECT_EQ(SLCombat::NO_COMBAT, defence.fire(c.device));
            EXPECT_TRUE(battleLogLines(*defence.battle).empty());
            EXPECT_EQ(health, defence.unit->getHealth());
            EXPECT_EQ(shells, defence.store().getAmount("Ammos", "Ammo"));
            EXPECT_EQ(0, defence.errors("SLBuildingUnitCombat"));
        }
}

TEST(SLBuildingUnitCombat, aBrokenDeviceOrAMissingWeaponValueHoldsFireWithOneErrorPerBattle)
{
    struct Case
    {
        const char* name;
        std::string device;
        std::function<void(BaseDefence&)> prepare;
        const char* error;
    };
    const Case cases[] = {
        {"device of one part", "coastal", [](BaseDefence&) {}, "coastal"},
        {"no rate of fire", "Turrets.coastal", [](BaseDefence& d) { d.drop("Rifles.bd_coastal.ROF"); }, "ROF"},
        {"no shell classes", "Turrets.coastal", [](BaseDefence& d) { d.drop("UnitsType.Artillery.AmmoWH"); },
         "AmmoWH"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BaseDefence defence;
        c.prepare(defence);
        defence.noteRange();
        const double shells = defence.store().getAmount("Ammos", "Ammo");
        EXPECT_EQ(SLCombat::NO_COMBAT, defence.fire(c.device));
        EXPECT_EQ(SLCombat::NO_COMBAT, defence.fire(c.device));
        EXPECT_EQ(1, defence.errors(c.error));
        EXPECT_EQ(shells, defence.store().getAmount("Ammos", "Ammo"));
    }
}
