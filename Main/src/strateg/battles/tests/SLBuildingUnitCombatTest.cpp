/*
 * Checks how the buildings of a base fire at ships and aircraft through SLBuildingUnitCombat.
 * BaseDefence sets up a world, a base with a stocked store, a battle and one attacking unit. Tests
 * then take one of two ways: fire() runs a whole engagement from the device's name, while aimAt()
 * fills the combat's fields by hand so that a single step such as setApproach or one of the
 * shooting methods can be called alone. Results are read from the return value, the store, the
 * unit's health and the battle log. The random table is rebuilt from a seed just before the shot,
 * and the log must be open before it.
 */
#include "SLCombatTestSupport.h"

#include "CargoHold.h"
#include "SLAmmoLoadout.h"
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
#include <vector>

namespace
{
// Rules that must hold whatever the dice give are repeated for each of these seeds; a fixed list
// keeps a failure repeatable.
const std::uint32_t BUILDING_SEEDS[] = {1u, 7u, 42u, 1234u, 99991u, 314159u, 2718u, 65537u};
const char* const BUILDING_BOMBER = "Airplanes.SampleHeavyBomber";
const char* const BUILDING_FIGHTER = "Airplanes.SampleFighter";

// A base of the second player whose buildings fire at a unit of the first;
// its devices and their weapons are described by the test: a coastal gun of
// 20 km ("Turrets.coastal"), a 40 mm and a 105 mm anti-aircraft gun and a
// surface-to-air launcher of 5 km.
struct BaseDefence
{
    // The devices are described before the attacker is made, and the formation is updated before
    // its unit is fetched. The capacity is raised before stock is added. What goes in is 100 of
    // the common "Ammo" and two surface-to-air missiles, the numbers the tests count down from.
    explicit BaseDefence(const char* model = CRUISER)
        : base(world.base("SampleBase", SLBattleWorld::SECOND)), battle(std::make_unique<SLBattle>(0)),
          combat(*battle->buildingUnitCombat)
    {
        describeDevices();
        SLFormation& attackers = world.force(SLBattleWorld::FIRST, {model});
        attackers.updateParams();
        unit = world.get(attackers.getAllUnits().at(0));
        store().setCapacity(10000.0f);
        store().add("Ammos", "Ammo", 100.0);
        store().addCount("Ammos", "bd_sam_SR", 2);
    }
    // Closes the log while the battle still exists, since members are destroyed only after this
    // body has run. Tests can thus open it and leave it open.
    ~BaseDefence() { closeBattleLog(*battle); }
    BaseDefence(const BaseDefence&) = delete;
    BaseDefence& operator=(const BaseDefence&) = delete;

    void set(const std::string& path, int type, const std::string& value)
    {
        world.host.params->getOrCreateByPath(AttributePath(path), type)->fromString(value);
    }
    // Splits at the last dot, so "Rifles.bd_coastal.ROF" takes the child "ROF" from the node
    // "Rifles.bd_coastal". The path needs a dot and its parent has to exist.
    void drop(const std::string& path)
    {
        const std::size_t dot = path.rfind('.');
        world.node(path.substr(0, dot))->removeChild(path.substr(dot + 1));
    }
    // The device and its weapon are separate nodes: the building names the turret, and the
    // turret's content names the rifle. Each device has 2 barrels, the gunCount that aimAt sets as
    // well.
    void device(const std::string& name, const std::string& weapon, const char* type)
    {
        set("Turrets." + name + ".Content", ATTR_STRING, "Rifles." + weapon);
        set("Turrets." + name + ".Amount", ATTR_INTEGER, "2");
        set("Turrets." + name + ".Type", ATTR_STRING, type);
    }
    // The range is in kilometres, while the combat's distances are in metres. The ammunition is
    // only a stem: "bd_coastal" fires "bd_coastal_shell" plus an ending such as "_HE", so a
    // matching shell has to be described too. 60 rounds a minute make one a second for each
    // barrel, which keeps expected counts easy to work out.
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
    // Takes the full name with its ending. The weights are in tonnes, so 0.01 is a shell of 10 kg.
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
        // The classes set next are "AP;HE", but only an HE shell is described, so that is the node
        // the coastal tests alter when they want another warhead or weight.
        shell("bd_coastal_shell_HE", "HE");
        set("UnitsType.Artillery.AmmoWH", ATTR_STRING, "AP;HE");
        device("aa40", "bd_aa40", "Gun");
        // The anti-aircraft guns get a range of 0 because their reach follows from the calibre and
        // the approach, as the table of calibres further down shows.
        gun("bd_aa40", 40.0f, 0.0f);
        shell("bd_aa40_shell_HE", "HE");
        device("aa105", "bd_aa105", "Gun");
        gun("bd_aa105", 105.0f, 0.0f);
        // The heavy gun's shell ends in "_Fr" where the 40 mm one ends in "_HE"; the fuse test
        // relies on this one as the shell used when no proximity shell may be fired.
        shell("bd_aa105_shell_Fr", "HE");
        // The launcher lists two missiles and the first is neither described nor stored, so an
        // engagement has to pass over it to reach "bd_sam_SR".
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
        // The lookup inserts an empty entry at once, so size() already counts it and the first
        // building is "Building_1". Later calls return the same node, which matters to tests that
        // fire one building twice.
        ObjectAttributeRef& made = buildings[device];
        if (!made)
        {
            made = getChildObject(getChildObject(world.host.params, "BdBuildings", true),
                                  "Building_" + std::to_string(buildings.size()), true);
            writeChildValue<StringAttribute>(made, "Device", device);
        }
        return made;
    }
    // Runs the engagement from its start, including the checks that aimAt skips. The kind has to
    // suit the device: anti-aircraft guns need "AAGun" instead of the default.
    int fire(const std::string& device, const char* kind = "Artillery")
    {
        return combat.combat(unit, building(device), kind, base);
    }
    CargoHold& store() { return *base.getCargoStore(0); }
    // A unit of the model for the first player, in a formation of its own.
    SharedRef<SLUnit> another(const char* model)
    {
        // The parameters of the new formation are updated before its unit is fetched, as in the
        // constructor. The earlier unit stays alive, so a test can swap `unit` and later swap it
        // back.
        SLFormation& formation = world.force(SLBattleWorld::FIRST, {model});
        formation.updateParams();
        return world.get(formation.getAllUnits().at(0));
    }
    // The state an engagement of the device would set, by hand, against a
    // unit of the type: a recruit on each side, 2 barrels.
    void aimAt(const std::string& device, const std::string& typeName)
    {
        // Clears old damage first, so a second call starts afresh. The type name is taken as given
        // and need not match the unit: the default cruiser can be aimed at as a "HeavyBomber".
        // Anti-aircraft tests still have to call setApproach, and a test that wants other values
        // must set them after this call.
        combat.resetDamage();
        combat.target = unit.get();
        combat.targetTypeName = typeName;
        combat.weapon = world.node("Rifles." + device);
        combat.gunCount = 2;
        combat.store = &store();
        combat.base = &base;
        combat.accuracy = 0.01f;
        combat.attackerExperience = 1.0f;
        combat.targetExperience = 1.0f;
        combat.targetEpr = 14.0f;
        combat.targetSpeed = 100.0f;
        combat.targetManoeuvres = false;
    }
    // A ship gun of that many metres joined the battle.
    void noteRange(float range = 10000.0f) { combat.noteGunRange(range); }
    // Counts the lines of the world's log that contain the text, not the entries of the battle
    // log.
    int errors(const std::string& part) const
    {
        const auto& lines = world.env.log.lines;
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&part](const std::string& line) { return line.find(part) != std::string::npos; }));
    }

    // The order of these members matters. They are initialised from the top, and base needs world
    // while combat refers into the battle; destruction runs the other way, so the world outlives
    // all of them.
    SLBattleWorld world;
    SLBase& base;
    std::unique_ptr<SLBattle> battle;
    SLBuildingUnitCombat& combat;
    SharedRef<SLUnit> unit;
    std::map<std::string, ObjectAttributeRef> buildings;
};
}

// These engagements end before anything is spent or written. A missing node or content is an
// ordinary reason to stay silent here, unlike the broken values of the next test, which log an
// error.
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
        {"no weapon node", "Turrets.coastal",
         [](BaseDefence& d) { d.set("Turrets.coastal.Content", ATTR_STRING, "Rifles.none"); }},
        {"store of half a unit in missiles", "Turrets.sam",
         [](BaseDefence& d) {
             // Clearing takes the 100 "Ammo" away as well. A single missile of 0.5 is then all the
             // store holds, and although a missile is there the building does not open fire.
             d.store().clear();
             d.store().addCount("Ammos", "bd_sam_SR", 1);
         }},
    };
    for (const Case& c : cases)
        for (std::uint32_t seed : BUILDING_SEEDS)
        {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            BaseDefence defence;
            c.prepare(defence);
            // The log is opened before the shot so that an empty one means nothing was written,
            // not that nobody was listening.
            openBattleLog(*defence.battle);
            // Seeding comes after the set-up, so whatever that drew has no influence on the
            // engagement.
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

// Faulty data would otherwise repeat its message at every shot of a long battle. One object is
// fired twice and must report once.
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
        // A range of 10 km lies within the gun's 20, so holding fire can only come from the broken
        // device or the missing value.
        defence.noteRange();
        const double shells = defence.store().getAmount("Ammos", "Ammo");
        EXPECT_EQ(SLCombat::NO_COMBAT, defence.fire(c.device));
        EXPECT_EQ(SLCombat::NO_COMBAT, defence.fire(c.device));
        EXPECT_EQ(1, defence.errors(c.error));
        EXPECT_EQ(shells, defence.store().getAmount("Ammos", "Ammo"));
    }
}

// The logged "AggrExp" is the sum over all kinds of men, raised to 1 when it is lower; a base
// emptied of its men gives 0 and so aims with 1.
TEST(SLBuildingUnitCombat, theBaseAimsWithTheExperienceOfAllItsMenAndAsARecruitWithoutMen)
{
    struct Case
    {
        const char* name;
        std::int32_t seamen;
        std::int32_t soldiers;
    };
    const Case cases[] = {{"no men", 0, 0}, {"seamen", 50, 0}, {"seamen and soldiers", 50, 80}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BaseDefence defence;
        SLMen& men = defence.base.getMen();
        // Takes away whatever men the shipped base starts with, kind by kind, so that the case
        // alone decides who is there.
        for (int kind = 0; kind < SLMen::KINDS; ++kind)
            men.removeFromKind(kind, men.getKindCount(kind), true);
        if (c.seamen > 0)
            men.addMen(0, 3, c.seamen, 0.5f);
        if (c.soldiers > 0)
            men.addMen(2, 4, c.soldiers, 0.5f);
        // Added up by hand from the kinds, then compared with getExperienceTotal before the
        // engagement is tried, so a failure shows which of the two went wrong.
        float expected = 0.0f;
        for (int kind = 0; kind < SLMen::KINDS; ++kind)
            expected += men.getCommonExpInKind(kind);
        EXPECT_FLOAT_EQ(expected, men.getExperienceTotal());
        // A sum, not a mean, of the kinds.
        if (c.seamen > 0 && c.soldiers > 0)
            EXPECT_GT(expected, std::max(men.getCommonExpInKind(0), men.getCommonExpInKind(2)));
        openBattleLog(*defence.battle);
        defence.noteRange();
        defence.fire("Turrets.coastal");
        EXPECT_FLOAT_EQ(std::max(expected, 1.0f), battleLoggedValue(*defence.battle, "AggrExp"));
    }
}

// The distance is the opening range less the way the ship makes at full speed since its battle
// zero time. At 30 knots, about 15.4 m/s, one minute takes off some 926 m, so 20000 becomes about
// 19074; after 100000 minutes the floor of 3000 holds.
TEST(SLBuildingUnitCombat, theRangeAgainstShipsClosesByTheTargetsSpeedButNeverBelowThreeKilometres)
{
    struct Case
    {
        std::int32_t minutes;
        float expected;
    };
    // This one only lends its unit, to read the speed. The factor turns knots into metres a
    // second.
    BaseDefence probe;
    const float speed = getFloatAttribute(probe.unit->getTypeNode(), "MaxSpeed", 0.0f) * 0.5144445f;
    ASSERT_GT(speed, 0.0f);
    const Case cases[] = {{0, 20000.0f},
                          {1, 20000.0f - speed * 60.0f},
                          {3, std::max(20000.0f - speed * 180.0f, 3000.0f)},
                          {100000, 3000.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.minutes);
        BaseDefence defence;
        // Three ships are noted with the longest in the middle, so neither the first nor the last
        // range can pass for the maximum.
        defence.noteRange(12000.0f);
        defence.noteRange(20000.0f);
        defence.noteRange(8000.0f);
        // Moving the zero time back stands for minutes already fought, without running the clock.
        defence.unit->setBattleZeroTime(currentBattleMinute() - c.minutes);
        openBattleLog(*defence.battle);
        defence.fire("Turrets.coastal");
        EXPECT_FLOAT_EQ(c.expected, defence.combat.distance);
        // A ship joining after the first engagement does not widen it.
        defence.noteRange(40000.0f);
        defence.fire("Turrets.coastal");
        EXPECT_FLOAT_EQ(c.expected, defence.combat.distance);
    }
}

// The ship is noted at 25 km and the gun reaches 20. The result is TARGET_NOT_DESTROYED and not
// NO_COMBAT, so callers see a fight going on although no shell leaves the store.
TEST(SLBuildingUnitCombat, aCoastalGunOutOfRangeCountsAsFightingButFiresNothing)
{
    for (std::uint32_t seed : BUILDING_SEEDS)
    {
        SCOPED_TRACE(seed);
        BaseDefence defence;
        defence.noteRange(25000.0f);
        OgreExt::Math::buildRandTable(seed);
        const double shells = defence.store().getAmount("Ammos", "Ammo");
        const float health = defence.unit->getHealth();
        EXPECT_EQ(SLCombat::TARGET_NOT_DESTROYED, defence.fire("Turrets.coastal"));
        EXPECT_EQ(shells, defence.store().getAmount("Ammos", "Ammo"));
        EXPECT_EQ(health, defence.unit->getHealth());
    }
}

// One combat object serves the three shots and keeps its accuracy between them. The first coastal
// shot is made with an error of 0, the heavy anti-aircraft gun then leaves 0.01 behind, and the
// next coastal shot uses that.
TEST(SLBuildingUnitCombat, theCoastalGunAimsTrueUntilTheFirstAntiAircraftFireOfTheBattle)
{
    for (std::uint32_t seed : BUILDING_SEEDS)
    {
        SCOPED_TRACE(seed);
        BaseDefence defence;
        const SharedRef<SLUnit> ship = defence.unit;
        defence.noteRange();
        OgreExt::Math::buildRandTable(seed);
        openBattleLog(*defence.battle);
        defence.fire("Turrets.coastal");
        EXPECT_FLOAT_EQ(0.0f, battleLoggedValue(*defence.battle, "Mat"));
        // Closing and opening again keeps the reading below from finding the entry of the first
        // shot.
        closeBattleLog(*defence.battle);
        // The target is swapped for a bomber so that the anti-aircraft gun has something to fire
        // at; the ship kept above comes back afterwards.
        defence.unit = defence.another(BUILDING_BOMBER);
        defence.fire("Turrets.aa105", "AAGun");
        defence.unit = ship;
        openBattleLog(*defence.battle);
        defence.fire("Turrets.coastal");
        EXPECT_FLOAT_EQ(0.01f, battleLoggedValue(*defence.battle, "Accuracy"));
    }
}

// The missile decides before the type does: a fighter with the gliding one is met like a level
// bomber at 6000 m. For the stand-off one, 3000 m at 300 m/s give 10 s, in which the aircraft
// covers 1000 m; 2500 is the middle between 3000 and 2000. Its second pass is at distance 0.
TEST(SLBuildingUnitCombat, theApproachOfAnAircraftFollowsItsArmamentAndType)
{
    struct Case
    {
        const char* type;
        const char* carried;
        int pass;
        float distance;
        float time;
        float manoeuvreTime;
    };
    // The stand-off missile flies 3000 m at 300 m/s; the aircraft makes 100 m/s.
    const Case cases[] = {{"Fighter", "", 1, 500.0f, 6.0f, 0.0f},
                          {"Fighter", "", 2, 100.0f, 0.0f, 4.0f},
                          {"HeavyBomber", "", 1, 6000.0f, 30.0f, 30.0f},
                          {"HeavyBomber", "", 2, 6000.0f, 30.0f, 30.0f},
                          {"TorpedoBomber", "", 2, 6000.0f, 30.0f, 30.0f},
                          {"DiveBomber", "", 1, 4000.0f, 30.0f, 30.0f},
                          {"DiveBomber_Carrier", "", 2, 500.0f, 0.0f, 5.0f},
                          {"Fighter", "bd_glide_SA", 2, 6000.0f, 30.0f, 30.0f},
                          {"HeavyBomber", "bd_standoff_R", 1, 2500.0f, 10.0f, 0.0f},
                          {"HeavyBomber", "bd_standoff_R", 2, 0.0f, 10.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.carried + " " + std::to_string(c.pass));
        BaseDefence defence;
        // The real unit is a fighter in every case, because its loadout is needed; the type that
        // counts is the name given to aimAt.
        defence.unit = defence.another(BUILDING_FIGHTER);
        for (const char* missile : {"Ammos.bd_standoff_R", "Ammos.bd_glide_SA"})
        {
            // This range is in metres, whereas that of the surface-to-air missile is in
            // kilometres.
            defence.set(std::string(missile) + ".Range", ATTR_FLOAT, "3000");
            defence.set(std::string(missile) + ".MaxSpeed", ATTR_INTEGER, "300");
        }
        // The loadout reads its rack from text made of a name and a count, as in "bd_glide_SA.1.".
        const ObjectAttributeRef rack = makeObjectAttribute("Rack");
        writeChildValue<StringAttribute>(rack, "Ammo", *c.carried ? std::string(c.carried) + ".1." : std::string());
        defence.unit->getLoadout()->load(rack);
        defence.aimAt("bd_aa40", c.type);
        // The attack run of a stand-off carrier keeps the times of its approach.
        defence.combat.setApproach(1);
        defence.combat.setApproach(c.pass);
        EXPECT_FLOAT_EQ(c.distance, defence.combat.approachDistance);
        EXPECT_FLOAT_EQ(c.time, defence.combat.fireTime);
        EXPECT_FLOAT_EQ(c.manoeuvreTime, defence.combat.manoeuvreFireTime);
    }
}

// The reach goes by calibre bands and the distances of setApproach. A 105 mm gun meets a dive
// bomber at 4000 m but not at 500; a 20 mm gun does the opposite. 40 mm is too short for a level
// bomber at 6000 m, and 32 mm falls between the bands and engages nothing.
TEST(SLBuildingUnitCombat, eachAntiAircraftGunEngagesOnlyTheApproachesItsCalibreReaches)
{
    struct Case
    {
        float calibre;
        const char* type;
        bool first;
        bool second;
    };
    const Case cases[] = {
        {75.0f, "HeavyBomber", true, true}, {127.0f, "HeavyBomber", true, true}, {105.0f, "DiveBomber", true, false},
        {105.0f, "Fighter", false, false},  {40.0f, "HeavyBomber", false, false}, {40.0f, "DiveBomber", true, true},
        {40.0f, "Fighter", true, true},     {20.0f, "DiveBomber", false, true},  {20.0f, "Fighter", true, true},
        {32.0f, "Fighter", false, false},   {32.0f, "DiveBomber", false, false},
    };
    for (const Case& c : cases)
        for (std::uint32_t seed : BUILDING_SEEDS)
        {
            SCOPED_TRACE(std::to_string(c.calibre) + " " + c.type + " seed " + std::to_string(seed));
            BaseDefence defence;
            // The gun is described anew for each calibre, with both shell endings, so that a
            // missing shell can never be the reason for holding fire.
            defence.gun("bd_aa", c.calibre, 0.0f);
            defence.shell("bd_aa_shell_HE", "HE");
            defence.shell("bd_aa_shell_Fr", "HE");
            OgreExt::Math::buildRandTable(seed);
            const bool engaged[] = {c.first, c.second};
            for (int pass = 1; pass <= 2; ++pass)
            {
                // Set again for each pass, so that damage from the first cannot carry over into
                // the second.
                defence.aimAt("bd_aa", c.type);
                defence.combat.setApproach(pass);
                // 75 mm is the lowest calibre handled as a heavy gun; anything below goes to the
                // other method.
                const int result = c.calibre >= 75.0f ? defence.combat.antiAircraftBigGunShooting(c.calibre)
                                                      : defence.combat.antiAircraftGunShooting(c.calibre);
                EXPECT_EQ(engaged[pass - 1], result != SLCombat::NO_COMBAT) << "pass " << pass;
            }
        }
}

namespace
{
// A stand-off missile of 8 km at 300 m/s in the target's loadout.
void carryStandOffMissile(BaseDefence& defence)
{
    defence.set("Ammos.bd_standoff_R.Range", ATTR_FLOAT, "8000");
    defence.set("Ammos.bd_standoff_R.MaxSpeed", ATTR_INTEGER, "300");
    // A unit without a loadout, such as a ship, is left as it is; only the missile's description
    // is written then.
    if (SLAmmoLoadout* loadout = defence.unit->getLoadout())
    {
        const ObjectAttributeRef rack = makeObjectAttribute("Rack");
        writeChildValue<StringAttribute>(rack, "Ammo", "bd_standoff_R.1.");
        loadout->load(rack);
    }
}
}

// The engagement has two passes, but the second would put the carrier at distance 0, so exactly
// one heavy gun entry may appear in the log.
TEST(SLBuildingUnitCombat, theHeavyGunsHitAStandOffCarrierOnItsApproachAloneAndTheDamageTells)
{
    for (std::uint32_t seed : BUILDING_SEEDS)
    {
        SCOPED_TRACE(seed);
        BaseDefence defence(BUILDING_BOMBER);
        // A target so large that the guns cannot miss it.
        defence.set(std::string(BUILDING_BOMBER) + ".EPR", ATTR_FLOAT, "100000");
        carryStandOffMissile(defence);
        // Taken before the shot, because the health must have dropped by the time fire() returns:
        // the engagement applies its damage itself.
        const float health = defence.unit->getHealth();
        openBattleLog(*defence.battle);
        OgreExt::Math::buildRandTable(seed);
        const int result = defence.fire("Turrets.aa105", "AAGun");
        const std::vector<std::string> lines = battleLogLines(*defence.battle);
        EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                      return line.find("\"antiAircraftBigGunShooting()\"") != std::string::npos;
                  }));
        EXPECT_GT(battleLoggedValue(*defence.battle, "DirectHits"), 0.0f);
        EXPECT_LT(defence.unit->getHealth(), health);
        // Whether the bomber survives depends on the dice, so the expected result is worked out
        // from its health and not fixed.
        EXPECT_EQ(defence.unit->getHealth() <= 0.0f ? SLCombat::TARGET_DESTROYED : SLCombat::TARGET_NOT_DESTROYED,
                  result);
    }
}

// A steady target is fired at for the straight time of its approach, and manoeuvre time counts for
// a third: a level bomber gives 30 s steady and 10 s manoeuvring, a fighter's second pass 4/3 s.
// Where an approach has only one of the two times, that one is used in either state.
TEST(SLBuildingUnitCombat, lightAndMediumGunsFireForTheTimeTheApproachGives)
{
    struct Case
    {
        const char* type;
        int pass;
        bool manoeuvre;
        float seconds;
    };
    // 60 rounds a minute from each of 2 barrels.
    const Case cases[] = {{"Fighter", 1, false, 6.0f},      {"Fighter", 1, true, 6.0f},
                          {"Fighter", 2, false, 4.0f / 3.0f}, {"Fighter", 2, true, 4.0f / 3.0f},
                          {"HeavyBomber", 1, false, 30.0f}, {"HeavyBomber", 1, true, 10.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.pass) + (c.manoeuvre ? " manoeuvring" : ""));
        BaseDefence defence;
        defence.aimAt("bd_aa40", c.type);
        defence.combat.setApproach(c.pass);
        // Set after setApproach, which would overwrite it. At its usual 6000 m a level bomber is
        // beyond a 40 mm gun and no rounds would be fired.
        defence.combat.approachDistance = 1000.0f;
        defence.combat.targetManoeuvres = c.manoeuvre;
        openBattleLog(*defence.battle);
        defence.combat.antiAircraftGunShooting(40.0f);
        // One round a second from each of 2 barrels, rounded to the nearest: 6 s give 12, 4/3 s
        // give 2.67 and so 3, 30 s give 60.
        EXPECT_FLOAT_EQ(std::trunc(2.0f * c.seconds + 0.5f), battleLoggedValue(*defence.battle, "AmmoCount"));
    }
}

TEST(SLBuildingUnitCombat, aSurfaceToAirMissileOutOfRangeIsKeptAndOneInRangeIsUsed)
{
    struct Case
    {
        const char* type;
        int result;
        std::int32_t used;
    };
    // The missile reaches 5 km: a level bomber is met at 6, a dive bomber
    // at 4, a fighter no farther out than 500 m, where no missile flies.
    const Case cases[] = {{"HeavyBomber", SLCombat::NO_COMBAT, 0},
                          {"DiveBomber", SLCombat::TARGET_NOT_DESTROYED, 1},
                          {"Fighter", SLCombat::NO_COMBAT, 0}};
    for (const Case& c : cases)
        for (std::uint32_t seed : BUILDING_SEEDS)
        {
            SCOPED_TRACE(std::string(c.type) + " seed " + std::to_string(seed));
            BaseDefence defence;
            defence.aimAt("bd_sam", c.type);
            defence.combat.setApproach(1);
            OgreExt::Math::buildRandTable(seed);
            openBattleLog(*defence.battle);
            EXPECT_EQ(c.result, defence.combat.antiAircraftMissileShooting());
            // The store started with two. A missile counts as used once it is launched, whether it
            // hits or not.
            EXPECT_EQ(2 - c.used, defence.store().getCount("Ammos", "bd_sam_SR"));
            // The fighter is refused as well, but for being too near, so only the level bomber may
            // leave the entry about the range.
            EXPECT_EQ(c.type == std::string("HeavyBomber"), battleLogged(*defence.battle, "OutOfRange", "true"));
        }
}

namespace
{
// An armour that `factor` times makes exactly `piercing`; 0 when no float
// near does.
float buildingArmourFor(float piercing, float factor)
{
    // Dividing and multiplying back need not return the same float, so neighbouring values are
    // tried. For a factor above 1 the target lies above the armour, which is why `piercing` can
    // serve as the upward direction. The limit of 64 steps ends a search that jumps to and fro
    // over the value.
    float armour = piercing / factor;
    for (int step = 0; step < 64 && factor * armour != piercing; ++step)
        armour = std::nextafter(armour, factor * armour < piercing ? piercing : 0.0f);
    return factor * armour == piercing ? armour : 0.0f;
}

bool loggedKey(const SLBattle& battle, const char* key)
{
    // battleLoggedValue gives NaN for a key that was not written, and that is how a missing entry
    // is told from one of 0.
    return !std::isnan(battleLoggedValue(battle, key));
}

// The side armour that the coastal shell's penetration is exactly `factor`
// times, or the next below; the shell's weight is chosen so that one is.
float exactArmour(BaseDefence& defence, float factor, bool justBelow)
{
    // Tests of an exact limit need a product that is equal to the last bit, and not every weight
    // allows one. Weights from 0.010 to 0.199 are tried until one does, with the gun's start speed
    // of 800. The weight found stays in the parameters and is the one the shot uses; 0 means that
    // none fitted.
    const char* const shell = "Ammos.bd_coastal_shell_HE";
    for (int grams = 10; grams < 200; ++grams)
    {
        defence.set(std::string(shell) + ".Weight", ATTR_FLOAT, std::to_string(grams * 0.001));
        const float armour = buildingArmourFor(ammoArmourPenetration(800.0f, defence.world.node(shell)), factor);
        if (armour > 0.0f)
            return justBelow ? std::nextafter(armour, 0.0f) : armour;
    }
    return 0.0f;
}

// The coastal gun at 3 km, aiming true, at a target so large that every
// shell hits when `sure`.
void aimCoastal(BaseDefence& defence, float sideArmour, bool sure)
{
    // aimAt comes first because it would reset accuracy and area to its own values. With `sure`
    // false the target keeps the ordinary area of 14.
    defence.aimAt("bd_coastal", "Cruiser");
    defence.combat.accuracy = 0.0f;
    defence.combat.distance = 3000.0f;
    defence.combat.armourSide = sideArmour;
    defence.combat.targetEpr = sure ? 1.0e6f : 14.0f;
    defence.combat.buildingKind = "Artillery";
}
}

// The limits are exact. An AP shell goes through only when it pierces more than 3 times the
// armour; at exactly 3 it still bursts inside. At exactly 1.2 times it bursts outside. An HE shell
// bursts inside even at 4 times, and a fragmentation shell stays outside at 10 times.
TEST(SLBuildingUnitCombat, aCoastalShellPiercesOrBurstsByItsPenetrationAgainstTheSideArmour)
{
    enum Outcome
    {
        THROUGH,
        INSIDE,
        OUTSIDE
    };
    struct Case
    {
        const char* warhead;
        float factor;
        bool justBelow;
        Outcome outcome;
    };
    const Case cases[] = {{"AP", 3.0f, false, INSIDE},  {"AP", 3.0f, true, THROUGH},    {"APC", 3.0f, true, THROUGH},
                          {"AP", 1.2f, false, OUTSIDE}, {"AP", 2.0f, false, INSIDE},    {"HE", 4.0f, false, INSIDE},
                          {"HE", 1.2f, false, OUTSIDE}, {"Frag", 10.0f, false, OUTSIDE}};
    for (const Case& c : cases)
        for (std::uint32_t seed : BUILDING_SEEDS)
        {
            SCOPED_TRACE(std::string(c.warhead) + " " + std::to_string(c.factor) + (c.justBelow ? " below" : "")
                         + " seed " + std::to_string(seed));
            BaseDefence defence;
            // The warhead is set before the armour is sought, since the penetration is worked out
            // from this same shell node.
            defence.set("Ammos.bd_coastal_shell_HE.WarHeadTyp", ATTR_STRING, c.warhead);
            const float armour = exactArmour(defence, c.factor, c.justBelow);
            ASSERT_GT(armour, 0.0f);
            aimCoastal(defence, armour, false);
            OgreExt::Math::buildRandTable(seed);
            openBattleLog(*defence.battle);
            const int result = defence.combat.antiShipGunShooting();
            // A salvo without a hit writes none of the outcomes below, so the case would prove
            // nothing.
            ASSERT_GT(battleLoggedValue(*defence.battle, "Hits"), 0.0f);
            const SLBattle& log = *defence.battle;
            EXPECT_EQ(c.outcome == THROUGH, loggedKey(log, "ThroughArmourPiercingDamage"));
            // A burst inside shows in one of two ways: as armour-piercing damage or as a hit on
            // the magazine, which destroys the ship.
            const bool inside = loggedKey(log, "ArmourPiercingDamage") || battleLogged(log, "AmmoStorageHit", "true");
            EXPECT_EQ(c.outcome == INSIDE, inside);
            EXPECT_EQ(c.outcome == OUTSIDE, loggedKey(log, "DeckAADamage"));
            EXPECT_EQ(battleLogged(log, "AmmoStorageHit", "true") ? SLCombat::TARGET_DESTROYED
                                                                   : SLCombat::TARGET_NOT_DESTROYED,
                      result);
        }
}

// A hit on the magazine must take all the ship's health, not merely return TARGET_DESTROYED.
TEST(SLBuildingUnitCombat, aMagazineHitSinksTheShip)
{
    for (std::uint32_t seed : BUILDING_SEEDS)
    {
        SCOPED_TRACE(seed);
        BaseDefence defence;
        // A hundred hits or more reach the magazine for certain.
        aimCoastal(defence, 1.0f, true);
        defence.combat.distance = 3000.0f;
        OgreExt::Math::buildRandTable(seed);
        openBattleLog(*defence.battle);
        EXPECT_EQ(SLCombat::TARGET_DESTROYED, defence.combat.antiShipGunShooting());
        ASSERT_GE(battleLoggedValue(*defence.battle, "Hits"), 100.0f);
        EXPECT_LE(defence.unit->getHealth(), 0.0f);
        // Called once more on a ship already sunk, it has to go on reporting the target as
        // destroyed.
        EXPECT_TRUE(defence.combat.applyDamage());
    }
}

// A missile leaves the store when it is launched, before the tests for reliability and jamming, so
// a failure costs one of the two and does no damage. With none stored nothing is launched, and the
// count stays at 0 instead of going to -1.
TEST(SLBuildingUnitCombat, anAntiShipMissileThatFailsIsUsedUpAndNoMissileMeansNoFire)
{
    struct Case
    {
        const char* name;
        std::int32_t missiles;
        std::int32_t unreliability;
        bool jammed;
        int result;
        const char* key;
        const char* value;
    };
    const Case cases[] = {{"unreliable", 2, 1000, false, SLCombat::TARGET_NOT_DESTROYED, "ReliabilityTest", "false"},
                          {"jammed", 2, 0, true, SLCombat::TARGET_NOT_DESTROYED, "JammerTest", "false"},
                          {"none stored", 0, 0, false, SLCombat::NO_COMBAT, "Ammo", "No"}};
    for (const Case& c : cases)
        for (std::uint32_t seed : BUILDING_SEEDS)
        {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            BaseDefence defence;
            defence.device("ashm", "bd_ashm", "Launcher");
            defence.set("Rifles.bd_ashm.Ammo", ATTR_STRING, "bd_ashm_R");
            const std::string missile = "Ammos.bd_ashm_R";
            // 1000 makes every missile fail and 0 none, so the outcome does not hang on the seed.
            defence.set(missile + ".Unreliability", ATTR_INTEGER, std::to_string(c.unreliability));
            defence.set(missile + ".Weight", ATTR_FLOAT, "0.5");
            defence.set(missile + ".WeightExplosive", ATTR_FLOAT, "0.2");
            defence.set(missile + ".MaxSpeed", ATTR_INTEGER, "300");
            defence.set(missile + ".DamagePlace", ATTR_STRING, "Side");
            if (c.missiles > 0)
                defence.store().addCount("Ammos", "bd_ashm_R", c.missiles);
            if (c.jammed)
            {
                // The unit never joined through addUnit, so the counts are written by hand, for
                // the side of the target. One jammer among one unit gives 1 + 0.25, a chance no
                // draw can escape.
                defence.battle->Jammers[SLBattleWorld::FIRST] = 1;
                defence.battle->UnitsCount[SLBattleWorld::FIRST] = 1;
            }
            defence.noteRange();
            const float health = defence.unit->getHealth();
            OgreExt::Math::buildRandTable(seed);
            openBattleLog(*defence.battle);
            EXPECT_EQ(c.result, defence.fire("Turrets.ashm"));
            EXPECT_TRUE(battleLogged(*defence.battle, c.key, c.value));
            EXPECT_EQ(std::max(0, c.missiles - 1), defence.store().getCount("Ammos", "bd_ashm_R"));
            EXPECT_EQ(health, defence.unit->getHealth());
        }
}

// The field is filled with 123 first: a missile's hit has to replace the old damage, not add to
// it.
TEST(SLBuildingUnitCombat, aSurfaceToAirMissileThatHitsDealsItsOwnDamageAlone)
{
    for (std::uint32_t seed : BUILDING_SEEDS)
    {
        SCOPED_TRACE(seed);
        BaseDefence defence;
        defence.aimAt("bd_sam", "DiveBomber");
        defence.combat.setApproach(1);
        // An area so large that the missile cannot miss, set after aimAt because that puts it back
        // to 14.
        defence.combat.targetEpr = 1.0e7f;
        defence.combat.damage = 123.0f;
        OgreExt::Math::buildRandTable(seed);
        openBattleLog(*defence.battle);
        EXPECT_EQ(SLCombat::TARGET_NOT_DESTROYED, defence.combat.antiAircraftMissileShooting());
        ASSERT_TRUE(battleLogged(*defence.battle, "Hit", "true"));
        // The missile's 400 less the target's speed of 100 times 0.2777778 is 372.2, cut to 372.
        // The 100 and 500 below are the explosive and the full weight in kilograms, from 0.1 and
        // 0.5 tonnes.
        const auto closing = std::int32_t(400.0f - 0.2777778f * defence.combat.targetSpeed);
        EXPECT_FLOAT_EQ(defence.combat.missileDamage(1, 100.0f, 500.0f, closing), defence.combat.damage);
    }
}

// Three things must come together for the "_VT" shell: the first player as owner, the technology
// and a described shell. Each of the other cases lacks one of them and falls back to "_Fr".
TEST(SLBuildingUnitCombat, onlyAnAmericanBaseWithProximityFusesFiresThem)
{
    struct Case
    {
        std::uint8_t owner;
        bool researched;
        bool proximityShell;
        const char* ammo;
    };
    const Case cases[] = {{SLBattleWorld::FIRST, true, true, "bd_aa105_shell_VT"},
                          {SLBattleWorld::FIRST, false, true, "bd_aa105_shell_Fr"},
                          {SLBattleWorld::FIRST, true, false, "bd_aa105_shell_Fr"},
                          {SLBattleWorld::SECOND, true, true, "bd_aa105_shell_Fr"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.owner) + (c.researched ? " researched " : " ") + c.ammo);
        BaseDefence defence;
        // The fixture gives the base to the second player, so the owner is set before the
        // technology is granted and the gun fires.
        defence.base.setOwner(c.owner);
        if (c.researched)
            grantTechnology(defence.world, c.owner, "RadioProxi");
        if (c.proximityShell)
            defence.shell("bd_aa105_shell_VT", "HE");
        defence.aimAt("bd_aa105", "HeavyBomber");
        defence.combat.setApproach(1);
        openBattleLog(*defence.battle);
        EXPECT_EQ(SLCombat::TARGET_NOT_DESTROYED, defence.combat.antiAircraftBigGunShooting(105.0f));
        EXPECT_TRUE(battleLogged(*defence.battle, "AmmoName", c.ammo));
    }
}

TEST(SLBuildingUnitCombat, aSurfaceToAirMissileThatMissesMayBurstNearWithSplintersByItsDistance)
{
    // Only some seeds bring a near burst. Those without one are passed over, and the count at the
    // end makes sure at least one was checked.
    int bursts = 0;
    for (std::uint32_t seed : BUILDING_SEEDS)
    {
        SCOPED_TRACE(seed);
        BaseDefence defence;
        defence.aimAt("bd_sam", "DiveBomber");
        defence.combat.setApproach(1);
        OgreExt::Math::buildRandTable(seed);
        openBattleLog(*defence.battle);
        defence.combat.antiAircraftMissileShooting();
        const float distance = battleLoggedValue(*defence.battle, "DistPodr");
        if (std::isnan(distance))
            continue;
        ++bursts;
        EXPECT_TRUE(battleLogged(*defence.battle, "Hit", "false"));
        // 0.5 t of missile, an area of 14.
        const double share = 500.0 * 14.0 * 100.0 / (4.0 * 3.141592653589793 * double(distance) * distance);
        const float splinters = battleLoggedValue(*defence.battle, "SplintersHits");
        // The distance is read back from the log and may have lost digits, so cutting to a whole
        // number can land one off; the second part allows for the error growing with the share.
        EXPECT_NEAR(std::trunc(share), splinters, 1.0 + share * 1e-4);
        // The splinters count as hits without explosive and at a fixed speed of 835, not at the
        // closing speed used for a direct hit.
        EXPECT_FLOAT_EQ(defence.combat.missileDamage(std::int32_t(splinters), 0.0f, 0.01f, 835), defence.combat.damage);
    }
    EXPECT_GT(bursts, 0);
}

namespace
{
// An anti-ship launcher of the base with two reliable missiles in store.
void armAntiShipLauncher(BaseDefence& defence)
{
    // This launcher is not among the devices of the fixture, so the call must come before
    // "Turrets.ashm" is fired. An unreliability of 0 keeps the missile from failing by itself.
    defence.device("ashm", "bd_ashm", "Launcher");
    defence.set("Rifles.bd_ashm.Ammo", ATTR_STRING, "bd_ashm_R");
    const std::string missile = "Ammos.bd_ashm_R";
    defence.set(missile + ".Unreliability", ATTR_INTEGER, "0");
    defence.set(missile + ".Weight", ATTR_FLOAT, "0.5");
    defence.set(missile + ".WeightExplosive", ATTR_FLOAT, "0.2");
    defence.set(missile + ".MaxSpeed", ATTR_INTEGER, "300");
    defence.set(missile + ".DamagePlace", ATTR_STRING, "Side");
    defence.store().addCount("Ammos", "bd_ashm_R", 2);
}
}

// Compares the full text of one engagement of each kind with a stored log, so a changed key, value
// or order of entries shows up even where no other test looks.
TEST(SLBuildingUnitCombat, eachKindOfDefenceWritesItsEntriesInOrder)
{
    struct Case
    {
        const char* phase;
        const char* model;
        const char* device;
        const char* kind;
    };
    // The loop below compares the model by pointer, not by text, so a bomber row has to use
    // BUILDING_BOMBER itself and not a literal with the same words.
    const Case cases[] = {{"coastal gun", CRUISER, "Turrets.coastal", "Artillery"},
                          {"anti-ship missile", CRUISER, "Turrets.ashm", "Artillery"},
                          {"heavy anti-aircraft gun", BUILDING_BOMBER, "Turrets.aa105", "AAGun"},
                          {"medium anti-aircraft gun", BUILDING_FIGHTER, "Turrets.aa40", "AAGun"},
                          {"surface-to-air missile", BUILDING_BOMBER, "Turrets.sam", "AAMissile"}};
    std::vector<std::string> written;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.phase);
        BaseDefence defence(c.model);
        // Done for every case, though one alone fires it, so that all five start from the same
        // stock.
        armAntiShipLauncher(defence);
        // A large target, so that hits and their damage are written too.
        defence.set(std::string(c.model) + ".EPR", ATTR_FLOAT, "5000");
        // The bombers carry a stand-off missile: the guns and the launcher
        // meet them at about 5 km.
        if (c.model == BUILDING_BOMBER)
            carryStandOffMissile(defence);
        // Raised from 5 to 8 km so that the launcher reaches the bomber at its stand-off distance.
        defence.set("Ammos.bd_sam_SR.Range", ATTR_FLOAT, "8");
        defence.noteRange();
        openBattleLog(*defence.battle);
        // One fixed seed, as the text depends on each draw: an added, dropped or reordered draw
        // changes the entries and with them the comparison.
        OgreExt::Math::buildRandTable(42u);
        EXPECT_NE(SLCombat::NO_COMBAT, defence.fire(c.device, c.kind));
        // A heading before each engagement, so that a difference in the joined text can be traced
        // to its kind of defence.
        written.push_back(std::string("== ") + c.phase);
        for (const std::string& line : battleLogLines(*defence.battle))
            written.push_back(line);
    }
    expectStoredLog(written, "BuildingEngagementLog.txt", "QM_DUMP_BUILDING_LOG");
}
