/*
 * Each test builds a fresh duel between one sample ship and one sample heavy bomber inside its own
 * battle world, lets the anti-aircraft combat act, and checks the outcome through the battle log,
 * the cargo hold and the combat's fields. Some tests call the separate phases after aim() has set
 * the engagement's state by hand, while others call combat(), which works that state out itself.
 * Random draws come from one shared table, so a test that predicts them seeds the table and peeks
 * at it just before firing. Weapon data, crews, loads and the log have to be in place before the
 * shooting call whose result is checked.
 */
#include "SLCombatTestSupport.h"

#include "CargoHold.h"
#include "CombatRules.h"
#include "SLAmmoLoadout.h"
#include "SLMen.h"
#include "SLShipAirCombat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Tests that depend on chance repeat with each of these seeds, so that both hits and misses, and
// either way of rounding, have a chance to come up. An expectation inside such a loop has to hold
// for whatever the seed draws.
const std::uint32_t SHIP_AIR_SEEDS[] = {1u, 7u, 42u, 1234u, 99991u, 314159u, 2718u, 65537u, 8u, 31337u};
const char* const SHIP_AIR_BOMBER = "Airplanes.SampleHeavyBomber";
const char* const SAM_RIFLE = "PU_Rheintochter_Rifle";

// Creates the parameter at the dotted path with the given attribute type when it is absent, then
// parses the value from text. The text has to suit the type, for instance "180" for ATTR_FLOAT.
void setShipAirParam(SLBattleWorld& world, const std::string& path, int type, const std::string& value)
{
    world.host.params->getOrCreateByPath(AttributePath(path), type)->fromString(value);
}

// A gun of that calibre whose rounds ("<gun>_shell" with the suffix) weigh
// a gram each: 180 rounds a minute, so a second of fire is three rounds.
void describeGun(SLBattleWorld& world, const std::string& gun, float calibre, const std::string& suffix)
{
    // Calling this twice for one gun with different suffixes writes the same rifle entries again
    // and adds a second shell beside the first. That is how aa_big gets both a "_Fr" and a "_VT"
    // round.
    const std::string rifle = "Rifles." + gun;
    setShipAirParam(world, rifle + ".Caliber", ATTR_FLOAT, std::to_string(calibre));
    // The rifle names its ammunition without the suffix. The combat has to add "_HE", "_Fr" or
    // "_VT" itself, which is what the tests on the logged AmmoName check.
    setShipAirParam(world, rifle + ".Ammo", ATTR_STRING, gun + "_shell");
    setShipAirParam(world, rifle + ".ROF", ATTR_FLOAT, "180");
    setShipAirParam(world, rifle + ".AmmoWeight", ATTR_FLOAT, "1");
    setShipAirParam(world, rifle + ".StartSpeed", ATTR_INTEGER, "800");
    setShipAirParam(world, rifle + ".Dispersion", ATTR_FLOAT, "10");
    const std::string shell = "Ammos." + gun + "_shell" + suffix;
    // This weight is in the same unit as the hold's "Ammo" amount, so 18 rounds take 0.018 from
    // it. The rifle's own AmmoWeight of 1 expresses the same gram in grams.
    setShipAirParam(world, shell + ".Weight", ATTR_FLOAT, "0.001");
    setShipAirParam(world, shell + ".WeightExplosive", ATTR_FLOAT, "0.0005");
    setShipAirParam(world, shell + ".Caliber", ATTR_FLOAT, std::to_string(calibre));
}

// A missile of 5 km that always works, 0.5 kg with 0.1 kg of explosive.
void describeMissile(SLBattleWorld& world, const std::string& name)
{
    const std::string missile = "Ammos." + name;
    setShipAirParam(world, missile + ".Range", ATTR_FLOAT, "5");
    setShipAirParam(world, missile + ".MaxSpeed", ATTR_INTEGER, "400");
    // Zero keeps a launched missile from failing by itself, so whether it hits depends on the
    // later draws alone.
    setShipAirParam(world, missile + ".Unreliability", ATTR_INTEGER, "0");
    setShipAirParam(world, missile + ".Weight", ATTR_FLOAT, "0.5");
    setShipAirParam(world, missile + ".WeightExplosive", ATTR_FLOAT, "0.1");
}

// A shipped sample cruiser of the first player ("usa") or the second
// ("japan") firing at a heavy bomber of the other, with guns, rounds and a
// missile launcher described by the test.
struct SLShipAirDuel
{
    using UnitRef = SharedRef<SLUnit>;

    // Owner 0 gives the ship to the first player and the aircraft to the second, and 1 - shipOwner
    // swaps them. Both formations have to exist before the battle, which is built from their ids,
    // and the units are then fetched from the world by the first id of each formation.
    explicit SLShipAirDuel(std::uint8_t shipOwner = SLBattleWorld::FIRST)
        : a(formed(shipOwner, CRUISER)), b(formed(std::uint8_t(1 - shipOwner), SHIP_AIR_BOMBER)),
          battle(std::make_unique<SLBattle>(0, a.getId(), b.getId())), combat(*battle->shipAirCombat),
          ship(world.get(a.getAllUnits().at(0))), aircraft(world.get(b.getAllUnits().at(0)))
    {
        // Three missiles and 100 units of shell weight are enough that no test runs short by
        // accident: a missile count of 2 afterwards means exactly one launch.
        ship->getCargoHold()->addCount("Ammos", "aa_sam_SR", 3);
        ship->getCargoHold()->add("Ammos", "Ammo", 100.0);
        // Strips the guns the sample ship brings along, so that only what a test passes to arm()
        // can fire and open a block in the log.
        armUnit(*battle, *ship, {});
    }
    // The body runs before the members are destroyed, so the battle still exists when its log is
    // closed. Closing also works when no log was opened, because the helper checks for a null
    // file.
    ~SLShipAirDuel() { closeBattleLog(*battle); }
    // The references a, b and combat point into this object's own world and battle, so a copy
    // would keep referring to the original.
    SLShipAirDuel(const SLShipAirDuel&) = delete;
    SLShipAirDuel& operator=(const SLShipAirDuel&) = delete;

    SLFormation& formed(std::uint8_t player, const char* model)
    {
        // The weapons have to be described before the units are created. This runs from the
        // constructor's initialiser list, where no earlier statement could do it.
        describeWeapons();
        SLFormation& formation = world.force(player, {model});
        formation.updateParams();
        return formation;
    }
    void describeWeapons()
    {
        // formed() runs once for each side, and this flag makes the second call skip the
        // descriptions.
        if (described)
            return;
        described = true;
        describeGun(world, "aa_small", 25.0f, "_HE");
        describeGun(world, "aa_medium", 40.0f, "_HE");
        describeGun(world, "aa_big", 127.0f, "_Fr");
        describeGun(world, "aa_big", 127.0f, "_VT");
        // The launcher lists two missiles separated by a semicolon, but only aa_sam_SR is
        // described and put in the hold. A launch therefore has to pass over the first name.
        setShipAirParam(world, std::string("Rifles.") + SAM_RIFLE + ".Ammo", ATTR_STRING, "aa_none_SR;aa_sam_SR");
        describeMissile(world, "aa_sam_SR");
    }
    void setLaunchers(const std::string& superRifles)
    {
        // The text is a dotted list of name and count pairs, such as
        // "sample_gun.2.PU_Rheintochter_Rifle.1". It is stored with this ship's modification, not
        // with the battle's guns that armUnit() writes.
        writeChildValue<StringAttribute>(ship->getModification(), "SuperRifles", superRifles);
    }
    void arm(const std::vector<std::pair<std::string, std::int32_t>>& guns) { armUnit(*battle, *ship, guns); }
    // The engagement's state set by hand: every gun ready, a recruit crew on
    // each side, the aircraft at `distance` for `tracking` seconds of aimed
    // and `barrage` seconds of barrage fire.
    void aim(float distance, float tracking = 6.0f, float barrage = 0.0f)
    {
        // Clears the totals, so the phases called afterwards add up from zero. A test that wants
        // other values has to set them after aim(), which would otherwise overwrite them.
        combat.resetDamage();
        // These are plain pointers taken from the references the duel holds, so they stay valid as
        // long as the duel does.
        combat.attacker = ship.get();
        combat.target = aircraft.get();
        combat.aaReadiness = 1.0f;
        combat.attackDistance = distance;
        combat.trackingTime = tracking;
        combat.barrageTime = barrage;
        combat.accuracy = 0.04f;
        combat.rangeAccuracy = 200.0f;
        combat.attackerExperience = 1.0f;
        combat.targetExperience = 1.0f;
        combat.targetEpr = 7.0f;
        combat.targetArmour = 0.0f;
        combat.targetSpeed = 100.0f;
        combat.targetManoeuvres = false;
        combat.explosiveFactor = 1.0f;
        combat.targetTypeName = "Bomber";
    }
    void runPhases()
    {
        // The phases add to the same damage and hit totals, with the missile after the guns. None
        // of them resets what an earlier one did.
        combat.smallAndMedGunShooting();
        combat.bigGunShooting();
        combat.samShooting();
    }
    void openLog() { openBattleLog(*battle); }
    bool opened(const std::string& block) const
    {
        // The closing quote is part of the search text, so "aa_big" does not match a block whose
        // name merely begins that way.
        for (const std::string& line : battleLogLines(*battle))
            if (line.find("<obj name = \"" + block + "\">") != std::string::npos)
                return true;
        return false;
    }
    float loggedValue(const std::string& key) const { return battleLoggedValue(*battle, key); }
    bool logged(const std::string& key, const std::string& value) const { return battleLogged(*battle, key, value); }
    int errorsNaming(const std::string& part) const
    {
        // Counts all lines of the world's log that contain the text, whatever their severity. The
        // count shows both that a problem was reported and that it was not reported again.
        int n = 0;
        for (const std::string& line : world.env.log.lines)
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    std::int32_t missiles() const { return ship->getCargoHold()->getCount("Ammos", "aa_sam_SR"); }
    // The aircraft carries exactly these.
    void load(const std::vector<std::pair<std::string, std::int32_t>>& stock)
    {
        // Each entry becomes "name.count.", so {{"aa_bomb", 2}} gives "aa_bomb.2." with a trailing
        // dot. An empty stock gives an empty text, which the case of a dive bomber without bombs
        // relies on.
        std::string text;
        for (const auto& [name, count] : stock)
            text += name + "." + std::to_string(count) + ".";
        const ObjectAttributeRef rack = makeObjectAttribute("Rack");
        writeChildValue<StringAttribute>(rack, "Ammo", text);
        aircraft->getLoadout()->load(rack);
    }

    // Members are initialised in the order declared here, not in the order of the constructor's
    // list. The flag and the world have to come before a and b, because formed() uses both, and
    // the battle before combat, which refers into it. In reverse, the units' references and the
    // battle go before the world.
    bool described = false;
    SLBattleWorld world;
    SLFormation& a;
    SLFormation& b;
    std::unique_ptr<SLBattle> battle;
    SLShipAirCombat& combat;
    UnitRef ship;
    UnitRef aircraft;
};
}

TEST(SLShipAirCombat, theDistanceDecidesWhichWeaponsFire)
{
    struct Case
    {
        float distance;
        float tracking;
        float barrage;
        bool small;
        bool medium;
        bool big;
        bool missile;
    };
    // The cases sit on the limits: small guns reach 3000 m but not 3001, medium guns reach 5500
    // but not 6000, and big guns stay silent at 500 and at 12001. The missile leaves at 3000 and
    // 3001 but not at 500, nor at 5500, which is beyond its 5 km.
    const Case cases[] = {
        {100.0f, 0.0f, 4.0f, true, true, false, false},   {500.0f, 6.0f, 0.0f, true, true, false, false},
        {3000.0f, 6.0f, 0.0f, true, true, true, true},     {3001.0f, 6.0f, 0.0f, false, true, true, true},
        {5500.0f, 30.0f, 30.0f, false, true, true, false}, {6000.0f, 30.0f, 30.0f, false, false, true, false},
        {12001.0f, 30.0f, 0.0f, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        // A new duel for each case gives a full hold and an empty log, so the missile count and
        // the opened blocks belong to this distance alone.
        SLShipAirDuel duel;
        duel.arm({{"aa_big", 1}, {"aa_medium", 1}, {"aa_small", 1}});
        duel.setLaunchers("sample_gun.2.PU_Rheintochter_Rifle.1");
        // In range of the missile only up to its 5 km.
        const bool launched = c.missile || (c.distance > 500.0f && c.distance <= 5000.0f);
        duel.openLog();
        duel.aim(c.distance, c.tracking, c.barrage);
        duel.runPhases();
        EXPECT_EQ(duel.opened("aa_small"), c.small);
        EXPECT_EQ(duel.opened("aa_medium"), c.medium);
        EXPECT_EQ(duel.opened("aa_big"), c.big);
        EXPECT_EQ(duel.opened("samShooting()"), launched);
        EXPECT_EQ(duel.missiles(), launched ? 2 : 3);
    }
}

TEST(SLShipAirCombat, barrageFireLastsItsTimeAndAimedFireItsOwn)
{
    struct Case
    {
        float tracking;
        float barrage;
        std::int32_t rounds;
    };
    // 180 rounds a minute: barrage fire counts a third of its seconds.
    const Case cases[] = {{0.0f, 4.0f, 4}, {6.0f, 0.0f, 18}, {30.0f, 30.0f, 90}, {0.0f, 30.0f, 30}};
    for (const Case& c : cases)
    {
        SLShipAirDuel duel;
        duel.arm({{"aa_medium", 3}});
        duel.openLog();
        duel.aim(100.0f, c.tracking, c.barrage);
        const double before = duel.ship->getCargoHold()->getAmount("Ammos", "Ammo");
        duel.combat.smallAndMedGunShooting();
        EXPECT_EQ(duel.loggedValue("AmmoCount"), float(c.rounds)) << c.tracking << " " << c.barrage;
        // The logged count and the weight taken from the hold have to agree, so that the rounds
        // logged are also the rounds paid for. The tolerance is a tenth of one round's weight.
        EXPECT_NEAR(before - duel.ship->getCargoHold()->getAmount("Ammos", "Ammo"), c.rounds * 0.001, 1e-4);
    }
}

TEST(SLShipAirCombat, gunsOutsideTheAntiAircraftCalibresNeverFire)
{
    struct Case
    {
        float calibre;
        float distance;
        bool fires;
    };
    // Guns fire from 7 to just below 30 as small, from 35 to just below 75 as medium, and from 75
    // to 127 as big. The gap from 30 to 35 and anything above 127 stay silent even at a distance
    // where a neighbouring calibre fires.
    const Case cases[] = {{6.9f, 100.0f, false},    {7.0f, 100.0f, true},     {29.9f, 3000.0f, true},
                          {29.9f, 3001.0f, false},  {30.0f, 100.0f, false},   {34.9f, 2000.0f, false},
                          {35.0f, 5000.0f, true},   {74.9f, 100.0f, true},    {75.0f, 6000.0f, true},
                          {127.0f, 12000.0f, true}, {127.5f, 6000.0f, false}, {150.0f, 2000.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.calibre) + " at " + std::to_string(c.distance));
        SLShipAirDuel duel;
        // The shell has to carry the suffix its calibre class fires, time-fused from 75 up and
        // "_HE" below. With the wrong one, a gun could stay silent for lack of a shell instead of
        // because of its calibre.
        describeGun(duel.world, "aa_odd", c.calibre, c.calibre >= 75.0f ? "_Fr" : "_HE");
        duel.arm({{"aa_odd", 2}});
        duel.openLog();
        duel.aim(c.distance);
        duel.runPhases();
        EXPECT_EQ(duel.opened("aa_odd"), c.fires);
    }
}

TEST(SLShipAirCombat, onlyAnAmericanShipWithProximityFusesFiresThem)
{
    struct Case
    {
        std::uint8_t owner;
        bool researched;
        bool proximityShell;
        const char* ammo;
    };
    // Only the first case meets all three conditions. Each of the others drops one, the
    // technology, the shell or the nation, and has to fall back to the time-fused round instead of
    // holding fire.
    const Case cases[] = {{SLBattleWorld::FIRST, true, true, "aa_big_shell_VT"},
                          {SLBattleWorld::FIRST, false, true, "aa_big_shell_Fr"},
                          {SLBattleWorld::FIRST, true, false, "aa_big_shell_Fr"},
                          {SLBattleWorld::SECOND, true, true, "aa_big_shell_Fr"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ammo);
        // In the last case grantTechnology() marks the second player's own technology as
        // researched, so what keeps that ship from the proximity round is its side and not a
        // missing status.
        SLShipAirDuel duel(c.owner);
        if (c.researched)
            grantTechnology(duel.world, c.owner, "RadioProxi");
        if (!c.proximityShell)
            duel.world.node("Ammos")->removeChild("aa_big_shell_VT");
        duel.arm({{"aa_big", 1}});
        duel.openLog();
        duel.aim(6000.0f);
        duel.combat.bigGunShooting();
        EXPECT_TRUE(duel.logged("AmmoName", c.ammo));
    }
}

TEST(SLShipAirCombat, launchersCountFromTheLastPairNamingThem)
{
    // When a launcher is named twice the last pair replaces the earlier one: 1 and then 4 gives 4,
    // not 5, and a final 0 disarms it. A name followed by another name or by nothing counts as 0.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"PU_Rheintochter_Rifle.2", 2},
        {"PU_Rheintochter_Rifle.1.sample_gun.3.PU_Rheintochter_Rifle.4", 4},
        {"PU_Rheintochter_Rifle.3.PU_Rheintochter_Rifle.0", 0},
        {"sample_gun.PU_Rheintochter_Rifle", 0},
        {"PU_Rheintochter_Rifle", 0},
        {"", 0}};
    for (const auto& [text, count] : cases)
        EXPECT_EQ(SLShipAirCombat::launcherCount(text), count) << text;
}

TEST(SLShipAirCombat, aMissingLauncherOrMissileHoldsFire)
{
    struct Case
    {
        const char* name;
        const char* superRifles;
        bool launcherListed;
        std::int32_t missilesInHold;
    };
    // Each case takes away one thing a launch needs and leaves the other two in place, so holding
    // fire can be traced to that one cause.
    const Case cases[] = {{"no launcher on board", "", true, 3},
                          {"launcher missing from the game data", "PU_Rheintochter_Rifle.1", false, 3},
                          {"no missile in the hold", "PU_Rheintochter_Rifle.1", true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLShipAirDuel duel;
        duel.setLaunchers(c.superRifles);
        if (!c.launcherListed)
            duel.world.node("Rifles")->removeChild(SAM_RIFLE);
        if (c.missilesInHold == 0)
            duel.ship->getCargoHold()->takeCount("Ammos", "aa_sam_SR", 3);
        // The phase runs twice to show that a launcher missing from the game data is reported once
        // and not at each attempt. The distance of 3000 m is one at which the missile would
        // otherwise leave.
        duel.aim(3000.0f);
        EXPECT_EQ(duel.combat.samShooting(), SLCombat::NO_COMBAT);
        duel.aim(3000.0f);
        EXPECT_EQ(duel.combat.samShooting(), SLCombat::NO_COMBAT);
        EXPECT_EQ(duel.missiles(), c.missilesInHold);
        EXPECT_EQ(duel.errorsNaming("Rifles." + std::string(SAM_RIFLE)), c.launcherListed ? 0 : 1);
    }
}

TEST(SLShipAirCombat, aMissileAddsToWhatTheGunsOfTheEngagementDid)
{
    for (const std::uint32_t seed : SHIP_AIR_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLShipAirDuel duel;
        duel.arm({{"aa_big", 2}, {"aa_medium", 2}});
        duel.setLaunchers("PU_Rheintochter_Rifle.1");
        OgreExt::Math::buildRandTable(seed);
        duel.openLog();
        duel.aim(3000.0f);
        // A target this large is hit by every round and by the missile.
        duel.combat.targetEpr = 1.0e6f;
        duel.combat.smallAndMedGunShooting();
        duel.combat.bigGunShooting();
        // The totals are saved between the guns and the missile, because afterwards only the sums
        // remain.
        const float gunDamage = duel.combat.damage;
        const std::int32_t gunHits = duel.combat.hits;
        const std::int32_t gunArmourHits = duel.combat.armourHits;
        // With gun totals of zero, a missile that overwrote them could not be told from one that
        // adds to them.
        ASSERT_GT(gunDamage, 0.0f);
        ASSERT_GT(gunHits, 0);
        duel.combat.samShooting();
        ASSERT_TRUE(duel.logged("Hit", "true"));
        // One missile hit counts as ten hits, and as ten armour hits too, since aim() leaves the
        // target without armour.
        EXPECT_EQ(duel.combat.hits, gunHits + 10);
        EXPECT_EQ(duel.combat.armourHits, gunArmourHits + 10);
        // 0.1 kg of explosive and 0.5 kg closing at 400 − 100 × 0.2777778 m/s.
        EXPECT_FLOAT_EQ(duel.combat.damage, gunDamage + duel.combat.missileDamage(1, 100.0f, 500.0f, 372));
    }
}

TEST(SLShipAirCombat, aVeryCloseTimeFusedBurstCountsTheLawsMostSplinters)
{
    for (const std::uint32_t seed : SHIP_AIR_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLShipAirDuel duel;
        // A spread of 1.27 m at 600 m: 10π × spread falls just below the
        // area, and with no aiming or range error nothing lowers the law.
        setShipAirParam(duel.world, "Rifles.aa_big.Dispersion", ATTR_FLOAT, "6.35");
        duel.arm({{"aa_big", 4}});
        OgreExt::Math::buildRandTable(seed);
        duel.openLog();
        // No technology is granted in this test, so the big guns fire the time-fused round
        // although the proximity shell is described as well.
        duel.aim(600.0f);
        duel.combat.accuracy = 0.0f;
        duel.combat.rangeAccuracy = 0.0f;
        duel.combat.targetEpr = 40.0f;
        duel.combat.bigGunShooting();
        const float fired = duel.loggedValue("AmmoCount");
        const float direct = duel.loggedValue("DirectHits");
        ASSERT_GT(fired, 0.0f);
        // Each shell weighs one gram.
        const float expected = 25.0f * (fired - direct);
        if (expected > 0.0f)
            EXPECT_EQ(duel.loggedValue("SplintersCount"), expected);
        else
            EXPECT_TRUE(std::isnan(duel.loggedValue("SplintersCount")));
        // Direct hits are a lower bound only, because splinters that strike are added to the same
        // counter.
        EXPECT_GE(duel.combat.hits, std::int32_t(direct));
    }
}

TEST(SLShipAirCombat, theAttackProfileFollowsTheAircraftsArmament)
{
    struct Case
    {
        const char* name;
        const char* type;
        std::vector<std::pair<std::string, std::int32_t>> load;
        // Both arrays hold distance, tracking time and barrage time in that order, the first for
        // mode 1 and the second for mode 2.
        float approach[3];
        float run[3];
    };
    // A stand-off missile of 40 (as stored) at 4 a second: tracking 10,
    // distance (80 − 100 × 10) / 2 against a target at 100.
    const Case cases[] = {
        {"stand-off missile", "Bomber", {{"aa_standoff_R", 1}}, {-460.0f, 10.0f, 0.0f}, {0.0f, 10.0f, 0.0f}},
        {"gliding torpedo", "Bomber", {{"aa_glide_SA", 1}, {"aa_torp_I", 1}}, {1000.0f, 8.0f, 0.0f},
         {150.0f, 0.0f, 8.0f}},
        {"torpedo bomber", "TorpedoBomber", {{"aa_torp_I", 1}}, {1000.0f, 8.0f, 0.0f}, {150.0f, 0.0f, 8.0f}},
        {"carrier torpedo bomber", "TorpedoBomber_Carrier", {{"aa_torp_I", 2}}, {1000.0f, 8.0f, 0.0f},
         {150.0f, 0.0f, 8.0f}},
        {"torpedo bomber without torpedo", "TorpedoBomber", {{"aa_bomb", 2}}, {500.0f, 6.0f, 0.0f},
         {100.0f, 0.0f, 4.0f}},
        {"medium bomber", "MediumBomber", {{"aa_bomb", 4}}, {6000.0f, 30.0f, 30.0f}, {6000.0f, 30.0f, 30.0f}},
        {"heavy bomber", "HeavyBomber", {{"aa_bomb", 4}}, {6000.0f, 30.0f, 30.0f}, {6000.0f, 30.0f, 30.0f}},
        {"dive bomber", "DiveBomber", {{"aa_bomb", 1}}, {5000.0f, 30.0f, 30.0f}, {500.0f, 0.0f, 5.0f}},
        {"carrier dive bomber", "DiveBomber_Carrier", {{"aa_bomb", 1}}, {5000.0f, 30.0f, 30.0f},
         {500.0f, 0.0f, 5.0f}},
        {"dive bomber without bombs", "DiveBomber", {}, {500.0f, 6.0f, 0.0f}, {100.0f, 0.0f, 4.0f}},
        {"fighter", "Fighter", {{"aa_bomb", 1}}, {500.0f, 6.0f, 0.0f}, {100.0f, 0.0f, 4.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLShipAirDuel duel;
        setShipAirParam(duel.world, "Ammos.aa_standoff_R.Range", ATTR_FLOAT, "40");
        setShipAirParam(duel.world, "Ammos.aa_standoff_R.MaxSpeed", ATTR_INTEGER, "4");
        setShipAirParam(duel.world, "Ammos.aa_glide_SA.Range", ATTR_FLOAT, "2");
        setShipAirParam(duel.world, "Ammos.aa_torp_I.AmmoType", ATTR_STRING, "Torpedo");
        setShipAirParam(duel.world, "Ammos.aa_bomb.AmmoType", ATTR_STRING, "Bomb");
        duel.load(c.load);
        // The value 1 appears in no expected profile, so a field that setAttackProfile() left
        // untouched would show up.
        duel.aim(1.0f, 1.0f, 1.0f);
        duel.combat.targetTypeName = c.type;
        // Both modes use the same duel, so the second call also has to overwrite what the first
        // one left behind, including values that become zero.
        for (const int mode : {1, 2})
        {
            duel.combat.setAttackProfile(mode);
            const float* want = mode == 1 ? c.approach : c.run;
            EXPECT_FLOAT_EQ(duel.combat.attackDistance, want[0]) << mode;
            EXPECT_FLOAT_EQ(duel.combat.trackingTime, want[1]) << mode;
            EXPECT_FLOAT_EQ(duel.combat.barrageTime, want[2]) << mode;
        }
    }
}

TEST(SLShipAirCombat, aSubmergedShipNeitherFiresNorLogs)
{
    SLShipAirDuel duel;
    duel.arm({{"aa_medium", 2}});
    duel.ship->setUnderWater(true);
    duel.openLog();
    const float health = duel.aircraft->getHealth();
    // Both modes have to return before the log's first block is opened, and hence the log is
    // required to be completely empty.
    for (const int mode : {1, 2})
        EXPECT_EQ(duel.combat.combat(duel.ship, duel.aircraft, mode), SLCombat::NO_COMBAT);
    EXPECT_TRUE(battleLogLines(*duel.battle).empty());
    EXPECT_EQ(duel.aircraft->getHealth(), health);
}

namespace
{
// Seasoned seamen against recruit pilots: every gun of the ship is ready.
void readyCrews(SLShipAirDuel& duel)
{
    // The crew is emptied before the new men are added, so the old men's experience cannot mix
    // with that of the new ones. The ship is filled to its full crew size, on which the readiness
    // of its guns depends.
    SLMen& seamen = duel.ship->getMen();
    const int kind = duel.ship->getCrewKind();
    seamen.removeFromKind(kind, seamen.getKindCount(kind), true);
    seamen.addMen(kind, 4, duel.ship->getCrewSize(), 0.5f);
    SLMen& pilots = duel.aircraft->getMen();
    const int pilotKind = duel.aircraft->getCrewKind();
    pilots.removeFromKind(pilotKind, pilots.getKindCount(pilotKind), true);
    pilots.addMen(pilotKind, 0, 4, 0.5f);
}
}

TEST(SLShipAirCombat, anEngagementLogsItsStepsInOrder)
{
    // Only the small and medium guns' phase appears although a big gun is armed, because this
    // bomber is met at 500 m and 100 m, where the big gun does not fire. A new log entry in
    // combat() or in that phase has to be added here at its place.
    const std::vector<std::string> head = {
        "[SLShipAirCombat::combat()", "CurrentTime", "Aggressor", "AggrHealth", "Target", "AggrExp", "TargExp",
        "TargArmour", "Distance", "SoprDlit", "ZagrDlit", "Accuracy", "RangeAccuracy", "PrZen", "UnderWater",
        "[smallAndMedGunShooting()", "TargManoeuvre", "[aa_medium", "GunCount", "AmmoName", "AmmoCount", "Mat",
        "HitProb", "Hits"};
    // The two closings end the gun's block and then the phase's block. The engagement's own block
    // closes with the last item of end.
    const std::vector<std::string> tail = {"]", "]", "FuelProtection", "ArmourPiercingHits"};
    const std::vector<std::string> end = {"TotalDamage", "TotalAADamage", "Result", "]"};
    for (const int mode : {1, 2})
        for (const std::uint32_t seed : SHIP_AIR_SEEDS)
        {
            SCOPED_TRACE(std::to_string(mode) + " seed " + std::to_string(seed));
            SLShipAirDuel duel;
            readyCrews(duel);
            duel.arm({{"aa_big", 1}, {"aa_medium", 1}});
            duel.openLog();
            OgreExt::Math::buildRandTable(seed);
            const int result = duel.combat.combat(duel.ship, duel.aircraft, mode);
            std::vector<std::string> want = head;
            // The damage entries are written only after a hit. When no "Hits" value is logged the
            // helper returns NaN, which compares false, so the entries are then not expected on
            // that account.
            if (duel.combat.hits > 0 || duel.loggedValue("Hits") > 0.0f)
                want.insert(want.end(), {"Damage", "MaxArmourPiercing"});
            want.insert(want.end(), tail.begin(), tail.end());
            // The critical hit is the one entry that depends on how the aircraft fell, and it
            // stands between the armour-piercing hits and the total damage.
            if (result == SLCombat::TARGET_DESTROYED && duel.aircraft->getHealth() <= 0.0f &&
                duel.logged("CriticalHits", "true"))
                want.push_back("CriticalHits");
            want.insert(want.end(), end.begin(), end.end());
            EXPECT_EQ(loggedNames(*duel.battle), want);
            EXPECT_EQ(duel.loggedValue("PrZen"), 1.0f);
            EXPECT_EQ(duel.loggedValue("Distance"), mode == 1 ? 500.0f : 100.0f);
        }
}

TEST(SLShipAirCombat, aShipWithoutReadyGunsFiresNothingYetSettlesTheEngagement)
{
    for (const std::uint32_t seed : SHIP_AIR_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLShipAirDuel duel;
        // readyCrews() is still called first for the sake of the pilots, and the full ship's crew
        // it sets is then replaced by the minimum one.
        readyCrews(duel);
        // A crew at its minimum cannot man the guns.
        SLMen& seamen = duel.ship->getMen();
        const int kind = duel.ship->getCrewKind();
        seamen.removeFromKind(kind, seamen.getKindCount(kind), true);
        seamen.addMen(kind, 4, duel.ship->getMinCrew(), 0.5f);
        duel.arm({{"aa_medium", 2}, {"aa_small", 2}});
        duel.openLog();
        OgreExt::Math::buildRandTable(seed);
        const float health = duel.aircraft->getHealth();
        const double ammo = duel.ship->getCargoHold()->getAmount("Ammos", "Ammo");
        EXPECT_EQ(duel.combat.combat(duel.ship, duel.aircraft, 2), SLCombat::TARGET_NOT_DESTROYED);
        EXPECT_EQ(duel.loggedValue("PrZen"), 0.0f);
        EXPECT_FALSE(duel.opened("aa_medium"));
        EXPECT_FALSE(duel.opened("aa_small"));
        // The closing entries have to be logged with zeros, unlike for a submerged ship, which
        // leaves no log at all. The caller gets a normal result and not NO_COMBAT.
        EXPECT_EQ(duel.loggedValue("ArmourPiercingHits"), 0.0f);
        EXPECT_EQ(duel.loggedValue("TotalDamage"), 0.0f);
        EXPECT_TRUE(duel.logged("Result", "TargetNotDestroyed"));
        EXPECT_EQ(duel.aircraft->getHealth(), health);
        EXPECT_EQ(duel.ship->getCargoHold()->getAmount("Ammos", "Ammo"), ammo);
    }
}

TEST(SLShipAirCombat, theFireControlComesFromTheNamedDirector)
{
    struct Case
    {
        const char* director;
        float accuracy;
        float rangeAccuracy;
        int errors;
    };
    // Without a director, and with one that the data does not list, the same 0.04 and 200 apply.
    // Only the unknown name is reported.
    const Case cases[] = {{"", 0.04f, 200.0f, 0},
                          {"sample_director", 0.02f, 150.0f, 0},
                          {"aa_no_such_director", 0.04f, 200.0f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.director);
        SLShipAirDuel duel;
        writeChildValue<StringAttribute>(duel.ship->getModification(), "AAGunControl", c.director);
        // The second engagement shows that the values hold and that the unknown director is not
        // reported again. aim() is left out on purpose, since it would write the default values by
        // hand.
        for (int engagement = 0; engagement < 2; ++engagement)
        {
            duel.combat.combat(duel.ship, duel.aircraft, 1);
            EXPECT_FLOAT_EQ(duel.combat.accuracy, c.accuracy);
            EXPECT_FLOAT_EQ(duel.combat.rangeAccuracy, c.rangeAccuracy);
        }
        EXPECT_EQ(duel.errorsNaming("AimSystems."), c.errors);
    }
}

TEST(SLShipAirCombat, theMissileTakesTheSharedHitLawWithTheManoeuvreItDrew)
{
    struct Case
    {
        const char* missile;
        const char* aircraftType;
        float pilots;
    };
    // A fighter's recruits break away one time in ten, a bomber's veterans
    // (experience 4) three times in eight.
    const Case cases[] = {{"aa_sam_SAR", "Fighter", 1.0f}, {"aa_sam_SAR", "Bomber", 4.0f},
                          {"aa_sam_R", "Fighter", 1.0f}, {"aa_sam_R", "Bomber", 4.0f}};
    for (const Case& c : cases)
        for (const std::uint32_t seed : SHIP_AIR_SEEDS)
        {
            SCOPED_TRACE(std::string(c.missile) + " " + c.aircraftType + " seed " + std::to_string(seed));
            SLShipAirDuel duel;
            describeMissile(duel.world, c.missile);
            // Replaces the launcher's list with this one missile, so the three aa_sam_SR already
            // in the hold cannot be launched instead.
            setShipAirParam(duel.world, std::string("Rifles.") + SAM_RIFLE + ".Ammo", ATTR_STRING, c.missile);
            duel.ship->getCargoHold()->addCount("Ammos", c.missile, 1);
            duel.setLaunchers("PU_Rheintochter_Rifle.1");
            OgreExt::Math::buildRandTable(seed);
            duel.openLog();
            duel.aim(3000.0f);
            duel.combat.targetTypeName = c.aircraftType;
            duel.combat.targetExperience = c.pilots;
            duel.combat.attackerExperience = 2.0f;
            // Launch, reliability, jamming, manoeuvre, the law's draw, the
            // hit, and when it misses the proximity law's draw.
            const std::vector<float> draws = nextDraws(7);
            duel.combat.samShooting();
            // The fighter with experience 1 evades below 1 − 0.9 = 0.1, and the bomber with
            // experience 4 below 0.5 − 0.125 = 0.375.
            const double evasion =
                std::string(c.aircraftType) == "Fighter" ? 1.0 - 0.9 / c.pilots : 0.5 - 0.5 / c.pilots;
            const bool evading = draws[3] < evasion;
            const bool beam = std::string(c.missile) == "aa_sam_R";
            const auto law = [&](double area, double u, double& miss, double& spread) {
                // At 3000 m the beam-guided missile's miss is 3.75 × u and the other's is 3 × u,
                // both with a spread of about 2. A manoeuvre against an area of 7 adds 28 to the
                // first and about 14.3 to the second.
                miss = beam ? u * 3000.0 / 2.0 * 0.0025 + (evading ? 100.0 * 1.4 * 1.4 / area : 0.0)
                            : 3.0 * u + (evading ? 100.0 / area : 0.0);
                spread = beam ? 3000.0 * 0.00066666672 : 2.0;
                return double(hitProbability(float(miss), float(spread), float(area)));
            };
            double miss = 0.0;
            double spread = 0.0;
            const double chance = law(7.0, draws[4], miss, spread);
            EXPECT_NEAR(duel.loggedValue("Mat"), miss, 1e-4 * (1.0 + miss));
            EXPECT_NEAR(duel.loggedValue("Sig"), spread, 1e-4 * spread);
            EXPECT_NEAR(duel.loggedValue("HitProb"), chance, 1e-5);
            // The combat itself never marks the aircraft as manoeuvring.
            EXPECT_TRUE(duel.logged("TargManoeuvre", "false"));
            const bool hit = draws[5] < chance;
            EXPECT_TRUE(duel.logged("Hit", hit ? "true" : "false"));
            if (!hit)
            {
                // The proximity law works the miss out again from its own draw and the larger
                // area, so a manoeuvre now adds only 100 / 714 = 0.14 for the homing missile. It
                // overwrites miss and spread, which is why those are compared with the log before
                // this point.
                const double burst = law(7.0 + 707.0, draws[6], miss, spread);
                EXPECT_NEAR(duel.loggedValue("DistBlowingUpHitProb"), burst, 1e-5);
                EXPECT_GT(burst, chance);
            }
        }
}

TEST(SLShipAirCombat, theAircraftTakesTheSummedDamageOrFallsToACriticalHit)
{
    for (const std::uint32_t seed : SHIP_AIR_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLShipAirDuel duel;
        readyCrews(duel);
        duel.arm({{"aa_medium", 4}, {"aa_small", 4}});
        // Leaves the aircraft about one point of health, so that a modest hit destroys it and the
        // floor at zero is reached. The health is read again afterwards, as the starting point for
        // the expected value.
        duel.aircraft->takeDamage(duel.aircraft->getHealth() - 1.0f, 0.0f);
        const float health = duel.aircraft->getHealth();
        duel.openLog();
        OgreExt::Math::buildRandTable(seed);
        const int result = duel.combat.combat(duel.ship, duel.aircraft, 2);
        const float dealt = duel.loggedValue("TotalDamage");
        // A critical hit brings the aircraft down whatever the summed damage was, so the
        // subtraction is checked only without one.
        if (duel.logged("CriticalHits", "true"))
            EXPECT_LE(duel.aircraft->getHealth(), 0.0f);
        else
            EXPECT_NEAR(duel.aircraft->getHealth(), std::max(0.0f, health - dealt), 1e-3f);
        // The result has to follow from the health that remains, whichever of the two ways led
        // there.
        EXPECT_EQ(result, duel.aircraft->getHealth() <= 0.0f ? SLCombat::TARGET_DESTROYED
                                                              : SLCombat::TARGET_NOT_DESTROYED);
    }
}

TEST(SLShipAirCombat, eachProximityBurstAddsItsSplintersByItsDistance)
{
    for (const std::uint32_t seed : SHIP_AIR_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLShipAirDuel duel;
        grantTechnology(duel.world, SLBattleWorld::FIRST, "RadioProxi");
        duel.arm({{"aa_big", 1}});
        OgreExt::Math::buildRandTable(seed);
        duel.openLog();
        // Aimed dead on at 1000 m: the proximity area always catches the
        // shells that miss the aircraft itself.
        duel.aim(1000.0f);
        duel.combat.accuracy = 0.0f;
        // The guns, the aim, the direct hits, the bursts, then one draw per burst.
        const std::vector<float> draws = nextDraws(40);
        duel.combat.bigGunShooting();
        ASSERT_TRUE(duel.logged("AmmoName", "aa_big_shell_VT"));
        const auto fired = std::int32_t(duel.loggedValue("AmmoCount"));
        const auto direct = std::int32_t(duel.loggedValue("DirectHits"));
        const float spread = 10.0f * 0.001f * 1000.0f / 3.0f;
        const float share = hitProbability(0.0f, spread, 7.0f + 707.0f) * float(fired - direct);
        // The fraction of a burst is settled by chance: a share of 17.6 gives 17 bursts, and one
        // more when the draw is below 0.6.
        const std::int32_t bursts = std::int32_t(share) + (draws[3] < share - std::trunc(share) ? 1 : 0);
        ASSERT_GT(bursts, 0);
        // One gram of shell at an area of 7.
        const double perBurst = 1.0 * 7.0 * 200.0 / (4.0 * 3.141592653589793);
        double splinters = 0.0;
        for (std::int32_t i = 0; i < bursts; ++i)
        {
            const double r = 15.0 * double(draws[4 + i]) * draws[4 + i] + 3.0;
            // The sum is cut to a whole number after each burst and not once at the end. A burst
            // at 18 m therefore adds nothing, and adding everything up first would give a higher
            // count.
            splinters = std::trunc(splinters + perBurst / (r * r));
        }
        EXPECT_EQ(duel.loggedValue("SplintersCount"), float(splinters));
        EXPECT_EQ(duel.combat.hits, direct + std::int32_t(splinters));
    }
}

TEST(SLShipAirCombat, anEngagementOfEachModeWritesItsEntriesIntoTheBattlesLog)
{
    struct Case
    {
        const char* name;
        int mode;
    };
    // A bomber with a gliding torpedo is met at 1000 m by every weapon
    // while it closes, and by the small and medium guns' barrage on its run.
    const Case cases[] = {{"approach", 1}, {"attack run", 2}};
    // The lines of both engagements are gathered into one list and compared with a single stored
    // file, so the order of the cases is part of what is stored.
    std::vector<std::string> written;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLShipAirDuel duel;
        readyCrews(duel);
        setShipAirParam(duel.world, "Ammos.aa_glide_SA.Range", ATTR_FLOAT, "2");
        setShipAirParam(duel.world, "Ammos.aa_torp_I.AmmoType", ATTR_STRING, "Torpedo");
        // A wide target and a director, so that the guns hit it.
        writeChildValue<FloatAttribute>(duel.aircraft->getTypeNode(), "EPR", 200.0f);
        writeChildValue<StringAttribute>(duel.ship->getModification(), "AAGunControl", "sample_director");
        duel.arm({{"aa_big", 2}, {"aa_medium", 2}, {"aa_small", 4}});
        duel.setLaunchers("PU_Rheintochter_Rifle.1");
        duel.load({{"aa_glide_SA", 1}, {"aa_torp_I", 1}});
        duel.openLog();
        // The table is seeded again for each mode, so a change in the number of draws on the
        // approach does not alter the log of the attack run.
        OgreExt::Math::buildRandTable(42u);
        duel.combat.combat(duel.ship, duel.aircraft, c.mode);
        // A heading with the case's name separates the two engagements and shows which one a
        // difference belongs to.
        written.push_back(std::string("== ") + c.name);
        for (const std::string& line : battleLogLines(*duel.battle))
            written.push_back(line);
    }
    expectStoredLog(written, "ShipAirEngagementLog.txt", "QM_DUMP_SHIP_AIR_LOG");
}
