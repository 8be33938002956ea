/*
 * Stages single air engagements between one attacking and one target aircraft and checks result,
 * health, spent ammunition, log entries and random draws against formulas written out separately
 * here. SLAirDuel builds the world, two one-aircraft formations and the battle, and exposes the
 * battle's own SLAirCombat. A test either calls fight() for a whole engagement, or calls aim() and
 * then one step, such as gunShooting(), on state set by hand. Many expectations come from reading
 * a seed's draws ahead of the fight, so the number and order of draws inside the engagement are
 * themselves under test. Checks that read the battle log need openBattleLog() before the fight.
 */
#include "SLCombatTestSupport.h"

#include "CargoHold.h"
#include "CombatRules.h"
#include "SLAirCombat.h"
#include "SLAmmoLoadout.h"
#include "SLMen.h"
#include "SLUnitManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace
{
// The mix matters, not only the count. Divided by 3, four seeds leave 0, four leave 1 and four
// leave 2, which the fire and wreck test uses to arrange its outcomes; five are even, which the
// friendly-fire test uses. Tests that demand to have seen several outcomes also depend on this
// list.
const std::uint32_t AIR_SEEDS[] = {1u, 7u, 42u, 1234u, 99991u, 314159u, 2718u, 65537u, 8u, 31337u, 4242u, 777u};
const char* const AIR_FIGHTER = "Airplanes.SampleFighter";
const char* const AIR_BOMBER = "Airplanes.SampleHeavyBomber";
const char* const AIR_MISSILE = "sample_aam_R";
const char* const AIR_GUN = "sample_mg";
// The sample machine gun's round: 25 g in the hold.
constexpr float AIR_ROUND_KG = 0.025f;

using AirLoad = std::vector<std::pair<std::string, std::int32_t>>;

// The value is passed as text and parsed by the attribute itself, so one helper serves strings,
// integers and floats. A missing node is created on the way, which lets tests add weapons and unit
// types the data lack.
void setAirParam(SLBattleWorld& world, const std::string& path, int type, const std::string& value)
{
    world.host.params->getOrCreateByPath(AttributePath(path), type)->fromString(value);
}

// A fighter (or any aircraft) of the first player attacking an aircraft of
// the second, with the weapons the engagement reads, crews of recruits, and
// the gun rounds for a long fight.
struct SLAirDuel
{
    using UnitRef = SharedRef<SLUnit>;

    // `prepare` changes the game data before any unit is made.
    explicit SLAirDuel(const char* attackerModel = AIR_FIGHTER, const char* targetModel = AIR_BOMBER,
                       const std::function<void(SLBattleWorld&)>& prepare = {})
        : a(formed(SLBattleWorld::FIRST, attackerModel, prepare)), b(formed(SLBattleWorld::SECOND, targetModel, {})),
          battle(std::make_unique<SLBattle>(0, a.getId(), b.getId())), combat(*battle->airCombat),
          attacker(world.get(a.getAllUnits().at(0))), target(world.get(b.getAllUnits().at(0)))
    {
        // One man attacks four, all of level 0. Tests that need other crews call setCrew again,
        // which replaces these men instead of adding to them.
        setCrew(*attacker, 1, 0);
        setCrew(*target, 4, 0);
        // Gun rounds are limited by two stocks, the hold and the guns' own supply, so both must be
        // filled. At 0.025 a round, 30 gives 1200 rounds in each.
        attacker->getCargoHold()->add("Ammos", "Ammo", 30.0);
        attacker->setAirGunsAmmo(30.0f);
        arm({{AIR_GUN, 2}});
        // With an empty list the rack text stays empty. The gun tests count on this, because a
        // missile or rocket aboard would be fired in place of the guns.
        carry({});
    }
    // The body runs before the members are destroyed, so the battle still exists when its log is
    // closed.
    ~SLAirDuel() { closeBattleLog(*battle); }
    // The references a, b and combat point into this duel's own world and battle; a copy would go
    // on using those of the source.
    SLAirDuel(const SLAirDuel&) = delete;
    SLAirDuel& operator=(const SLAirDuel&) = delete;

    // Called from the constructor's initialisers, so it may use only members declared before a.
    // The order inside counts too: game data first, then the weapons, then the force, whose
    // parameters are brought up to date last.
    SLFormation& formed(std::uint8_t player, const char* model, const std::function<void(SLBattleWorld&)>& prepare)
    {
        if (prepare)
            prepare(world);
        // Runs after prepare, so a weapon value set there under one of the same paths is
        // overwritten. Tests change those values after the duel has been built.
        describeWeapons();
        SLFormation& formation = world.force(player, {model});
        formation.updateParams();
        return formation;
    }
    void describeWeapons()
    {
        // Both formations come through here; the flag makes the second call do nothing.
        if (weaponsDescribed)
            return;
        weaponsDescribed = true;
        // The shipped aircraft gun with its round and its weight per shot, a
        // missile that always works unless a test says otherwise, and the
        // heavy rockets the shipped data leaves out.
        const std::string gun = std::string("Rifles.") + AIR_GUN;
        setAirParam(world, gun + ".ArmPiercing", ATTR_STRING, "sample_mg_ball");
        setAirParam(world, gun + ".AmmoWeight", ATTR_FLOAT, "25");
        setAirParam(world, gun + ".Dispersion", ATTR_FLOAT, "10");
        setAirParam(world, std::string("Ammos.") + AIR_MISSILE + ".Unreliability", ATTR_INTEGER, "0");
        setAirParam(world, "Ammos.WGr21_AA.Weight", ATTR_FLOAT, "110");
        setAirParam(world, "Ammos.WGr21_AA.WeightExplosive", ATTR_FLOAT, "40");
        setAirParam(world, "Ammos.WGr21_AA.MaxSpeed", ATTR_INTEGER, "320");
    }
    ObjectAttributeRef param(const std::string& path) const { return world.node(path); }
    // The unit's pilots become `count` men of one experience level.
    static void setCrew(SLUnit& unit, std::int32_t count, int level)
    {
        // Only the kind this unit flies with is emptied and refilled. A count of 0 leaves that
        // kind without men, which the test of empty crews needs.
        SLMen& men = unit.getMen();
        const int kind = unit.getCrewKind();
        men.removeFromKind(kind, men.getKindCount(kind), true);
        if (count > 0)
            men.addMen(kind, level, count, 0.5f);
    }
    // The attacker carries only these guns.
    void arm(const std::vector<std::pair<std::string, std::int32_t>>& guns)
    {
        armUnit(*battle, *attacker, guns);
    }
    // The attacker's rack holds exactly these, and its hold the same pieces.
    void carry(const AirLoad& load)
    {
        // The rack is described as name, dot, count, dot for each weapon: two missiles and 24
        // rockets give "sample_aam_R.2.R4M_AA.24.". The dots separate the fields, so a weapon name
        // must not contain one.
        std::string text;
        for (const auto& [name, count] : load)
        {
            text += name + "." + std::to_string(count) + ".";
            // This adds to what the hold already has, while the rack text is written anew. Calling
            // carry twice with the same weapon would therefore leave more pieces in the hold than
            // the last list names.
            attacker->getCargoHold()->addCount("Ammos", name, count);
        }
        const ObjectAttributeRef rack = makeObjectAttribute("Rack");
        writeChildValue<StringAttribute>(rack, "Ammo", text);
        attacker->getLoadout()->load(rack);
    }
    // Rack and hold keep separate counts of the same weapon, so tests check both after a shot: one
    // missile fired out of two must leave 1 here and 1 in inHold().
    float loaded(const std::string& name) const { return attacker->getLoadout()->getLoaded(name); }
    std::int32_t inHold(const std::string& name) const { return attacker->getCargoHold()->getCount("Ammos", name); }
    double gunAmmo() const { return attacker->getCargoHold()->getAmount("Ammos", "Ammo"); }
    // The engagement's state set by hand, as `combat` would set it against
    // the sample bomber flown by recruits.
    void aim(float experience = 1.0f)
    {
        // Clears the hits and damage of an earlier step, so one duel can serve many seeds. Tests
        // that want other values set them after aim(), since it overwrites them.
        combat.resetDamage();
        combat.attacker = attacker.get();
        combat.target = target.get();
        combat.attackerExperience = experience;
        combat.targetExperience = 1.0f;
        // The EPR and its root are two separate fields and have to agree. A test that changes one
        // must set the other as well, or the hit law would work with two different targets.
        combat.targetEpr = 7.0f;
        combat.targetEprRoot = std::sqrt(7.0f);
        combat.targetSpeed = 420.0f;
        combat.targetArmour = 8.0f;
        combat.targetManoeuvres = false;
        combat.explosiveFactor = 1.0f;
        combat.attackerTypeName = "Fighter";
        combat.targetTypeName = "Bomber";
    }
    int fight() { return combat.combat(attacker, target); }
    bool logged(const std::string& key, const std::string& value) const { return battleLogged(*battle, key, value); }
    bool wrote(const std::string& key) const
    {
        // Looks for the key with any value. The dot after the key closes the name, so asking for
        // "Fire" does not match an entry called "FireProbability".
        for (const std::string& line : battleLogLines(*battle))
            if (line.find("<!--" + key + ".") != std::string::npos)
                return true;
        return false;
    }
    float loggedValue(const std::string& key) const { return battleLoggedValue(*battle, key); }
    bool hasBlock(const std::string& name) const
    {
        // Blocks carry either a step's name, such as "gunShooting()", or a weapon's name, such as
        // that of a gun. The quotes around the name make the match exact.
        for (const std::string& line : battleLogLines(*battle))
            if (line.find("<obj name = \"" + name + "\">") != std::string::npos)
                return true;
        return false;
    }
    int errorsAbout(const std::string& part) const
    {
        // Counts lines of the world's log, not of the battle log, over the whole life of the duel.
        // A line that holds the text twice counts once.
        int count = 0;
        for (const std::string& line : world.env.log.lines)
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    // Declaration order is construction order here. The world must come first because formed()
    // fills it while a and b are initialised; the battle needs the ids of both, and combat,
    // attacker and target are then taken from what exists. Destruction runs backwards, so the unit
    // references and the battle go before the world.
    SLBattleWorld world;
    // Must stay above a: formed() reads and sets it while a is being initialised, before a later
    // member would have received its value.
    bool weaponsDescribed = false;
    SLFormation& a;
    SLFormation& b;
    std::unique_ptr<SLBattle> battle;
    SLAirCombat& combat;
    UnitRef attacker;
    UnitRef target;
};

// A bomber that outlasts any one engagement.
void sturdyBomber(SLBattleWorld& world)
{
    // Has to be passed as the duel's prepare step, so that the vitality is in the data before the
    // unit is made. Damage can then be measured as a loss of health without the target dying of
    // it.
    setAirParam(world, std::string(AIR_BOMBER) + ".Vitality", ATTR_FLOAT, "1e8");
}

// The law of a hit in double: `area` is the target's EPR.
double airHitLaw(double miss, double spread, double area)
{
    // With a spread of 2 and an area of 12, e is 4 * (1 + 2 * 3.464 / 6) = 8.62. A miss of 0 then
    // gives 12 / (2 * pi * 8.62) = 0.222, and a miss of 3 lowers it to about 0.078. For a very
    // large area the first factor would exceed 1 and is capped.
    const double e = spread * spread * (1.0 + 2.0 * std::sqrt(area) / (3.0 * spread));
    return std::min(1.0, area / (2.0 * M_PI * e)) * std::exp(-miss * miss / e);
}

// What a guided weapon does through the armour, in double but for the
// armour's share.
double airGuidedDamage(int count, double explosive, double mass, int speed, float armour)
{
    // For the sample missile at speed 483 against armour 8: 483 * 483 * 60000 * 5e-7 = 6998.67,
    // plus 12000 * 4.6 = 55200, times 52/60, gives about 53905. The armour's share is worked out
    // in float before widening, so its rounding is kept. It turns negative for armour above 60, so
    // callers must stay below that.
    const double through = double(1.0f - armour / 60.0f);
    return (double(speed) * speed * mass * 5e-7 + explosive * 4.6) * through * count;
}
}

// Covers both sides of the rule: a fighter may be the attacker or the target, but one of the two
// must have exactly the type name "Fighter".
TEST(SLAirCombat, onlyAnEngagementWithAFighterTakesPlace)
{
    struct Case
    {
        const char* attacker;
        const char* target;
        bool carrierFighter;
        bool fought;
    };
    const Case cases[] = {{AIR_BOMBER, AIR_BOMBER, false, false},
                          {AIR_FIGHTER, AIR_BOMBER, true, false},
                          {AIR_FIGHTER, AIR_BOMBER, false, true},
                          {AIR_BOMBER, AIR_FIGHTER, false, true}};
    for (const Case& c : cases)
        for (std::uint32_t seed : {1u, 42u})
        {
            SCOPED_TRACE(std::string(c.attacker) + " against " + c.target + (c.carrierFighter ? " as carrier" : ""));
            // A carrier's fighter is a type of its own, not a "Fighter".
            const auto carrierType = [](SLBattleWorld& world) {
                setAirParam(world, "UnitsType.Fighter_Carrier.Num", ATTR_INTEGER, "40");
                setAirParam(world, std::string(AIR_FIGHTER) + ".Type", ATTR_INTEGER, "40");
                // The manager is rebuilt after the new type has been entered and before the units
                // are made, so that type number 40 can resolve to its name.
                world.units = std::make_unique<SLUnitManager>();
            };
            // An empty function stands for no preparation; formed() tests for it before calling.
            SLAirDuel duel(c.attacker, c.target, c.carrierFighter ? std::function<void(SLBattleWorld&)>(carrierType) : nullptr);
            // Confirms the setup itself. A type number that resolved to some other name could also
            // end in no combat, and the case would then pass for the wrong reason.
            if (c.carrierFighter)
                ASSERT_EQ("Fighter_Carrier", theSLUnitManager->getTypeName(duel.attacker->getUnitTypeNumber()));
            openBattleLog(*duel.battle);
            OgreExt::Math::buildRandTable(seed);
            const float health = duel.target->getHealth();
            const int result = duel.fight();
            if (c.fought)
            {
                EXPECT_NE(SLCombat::NO_COMBAT, result) << "the guns have rounds";
                EXPECT_TRUE(duel.hasBlock("gunShooting()"));
                continue;
            }
            // A refused engagement must leave no trace: no log lines and no loss of health. This
            // differs from an engagement that starts and finds nothing to fire, which does write
            // its result.
            EXPECT_EQ(SLCombat::NO_COMBAT, result);
            EXPECT_TRUE(battleLogLines(*duel.battle).empty());
            EXPECT_FLOAT_EQ(health, duel.target->getHealth());
            EXPECT_EQ(peekDraws(seed, 1)[0], OgreExt::Math::UnitRandom());
        }
}

// The figures fit 0.75 times the attacker's top speed over the target's speed: 530 / 530 gives
// 0.75, 530 / 397.5 gives 1, and 530 / 265 would give 1.5, which is as good as certain.
TEST(SLAirCombat, onlyAFighterAttackingAFighterCanFailToGetIntoPosition)
{
    struct Case
    {
        const char* attackerType;
        const char* targetType;
        float targetSpeed;
        // The attack succeeds when the draw is below this.
        float chance;
    };
    // The sample fighter flies at 530 at most.
    const Case cases[] = {{"Fighter", "Bomber", 530.0f, 2.0f},
                          {"Bomber", "Fighter", 530.0f, 2.0f},
                          {"Fighter", "Fighter", 530.0f, 0.75f},
                          {"Fighter", "Fighter", 397.5f, 1.0f},
                          {"Fighter", "Fighter", 265.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.attackerType) + " against " + c.targetType + " at " + std::to_string(c.targetSpeed));
        SLAirDuel duel(AIR_FIGHTER, AIR_FIGHTER);
        for (std::uint32_t seed : AIR_SEEDS)
        {
            duel.aim();
            // Both aircraft are sample fighters; only the names and the speed written here make
            // the case. They must follow aim(), which sets its own.
            duel.combat.attackerTypeName = c.attackerType;
            duel.combat.targetTypeName = c.targetType;
            duel.combat.targetSpeed = c.targetSpeed;
            // No seeding follows before attackSucceeds(), so the test relies on peekDraws leaving
            // the generator at the start of the seed's sequence.
            const std::vector<float> draws = peekDraws(seed, 2);
            EXPECT_EQ(draws[0] < c.chance, duel.combat.attackSucceeds()) << seed;
            // Only two fighters draw for it.
            EXPECT_EQ(draws[c.chance <= 1.0f ? 1 : 0], OgreExt::Math::UnitRandom()) << seed;
        }
    }
}

TEST(SLAirCombat, aFighterTypeWithoutItsTopSpeedAttacksAtTheBaseChanceWithOneError)
{
    SLAirDuel duel(AIR_FIGHTER, AIR_FIGHTER);
    // Removed from the type, not from this one unit, so the speed has to be looked up again to be
    // missed.
    duel.attacker->getTypeNode()->removeChild("MaxSpeed");
    for (std::uint32_t seed : AIR_SEEDS)
    {
        duel.aim();
        duel.combat.targetTypeName = "Fighter";
        duel.combat.targetSpeed = 530.0f;
        const float draw = peekDraws(seed, 1)[0];
        EXPECT_EQ(draw < 0.75f, duel.combat.attackSucceeds()) << seed;
    }
    // Twelve attempts, one error: the missing value is reported once and not at each attack.
    EXPECT_EQ(1, duel.errorsAbout("SampleFighter has no MaxSpeed"));
}

TEST(SLAirCombat, aMissileFliesBeforeAndRegardlessOfTheAttackAndThenNothingElseFires)
{
    for (std::uint32_t seed : AIR_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLAirDuel duel(AIR_FIGHTER, AIR_FIGHTER);
        // Far too slow ever to get into position.
        setAirParam(duel.world, std::string(AIR_FIGHTER) + ".MaxSpeed", ATTR_FLOAT, "1");
        // Both aircraft share the SampleFighter type, so the line above slowed the target as well.
        // Its battle profile is set back to 530, which leaves the attacker a chance of roughly
        // 0.75 / 530, or 0.0014.
        duel.battle->getUnitProfile(duel.target).maxSpeed = 530.0f;
        duel.carry({{AIR_MISSILE, 2}, {"R4M_AA", 24}});
        openBattleLog(*duel.battle);
        OgreExt::Math::buildRandTable(seed);
        duel.fight();
        EXPECT_TRUE(duel.logged("Missile", AIR_MISSILE));
        EXPECT_FALSE(duel.wrote("OutputAttackSuccess"));
        EXPECT_FALSE(duel.hasBlock("ugrShooting()"));
        EXPECT_FALSE(duel.hasBlock("gunShooting()"));
        // One missile of the two is gone from the rack and from the hold, while rockets and gun
        // rounds are untouched: the missile ends the attacker's turn.
        EXPECT_FLOAT_EQ(1.0f, duel.loaded(AIR_MISSILE));
        EXPECT_EQ(1, duel.inHold(AIR_MISSILE));
        EXPECT_FLOAT_EQ(24.0f, duel.loaded("R4M_AA"));
        EXPECT_DOUBLE_EQ(30.0, duel.gunAmmo());

        // Without a missile the slow fighter never gets into position.
        SLAirDuel unarmed(AIR_FIGHTER, AIR_FIGHTER);
        setAirParam(unarmed.world, std::string(AIR_FIGHTER) + ".MaxSpeed", ATTR_FLOAT, "1");
        unarmed.battle->getUnitProfile(unarmed.target).maxSpeed = 530.0f;
        openBattleLog(*unarmed.battle);
        // The counterpart without a missile: the same slow fighter does stop at the position
        // check, and its rounds stay whole. It continues the random sequence where the first duel
        // left it.
        EXPECT_EQ(SLCombat::TARGET_NOT_DESTROYED, unarmed.fight());
        EXPECT_TRUE(unarmed.logged("OutputAttackSuccess", "false"));
        EXPECT_DOUBLE_EQ(30.0, unarmed.gunAmmo());
    }
}

TEST(SLAirCombat, anUnreliableMissileAlwaysFailsAndIsSpent)
{
    for (std::uint32_t seed : AIR_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLAirDuel duel;
        // Set after construction, because the duel's own weapon data put 0 here.
        setAirParam(duel.world, std::string("Ammos.") + AIR_MISSILE + ".Unreliability", ATTR_INTEGER, "1000");
        duel.carry({{AIR_MISSILE, 2}});
        openBattleLog(*duel.battle);
        const float health = duel.target->getHealth();
        OgreExt::Math::buildRandTable(seed);
        // A dud still counts as an attack, so the result is a target not destroyed and not an
        // absence of combat. The chain stops at the reliability test, before jamming and the hit.
        EXPECT_EQ(SLCombat::TARGET_NOT_DESTROYED, duel.fight());
        EXPECT_TRUE(duel.logged("ReliabilityTest", "false"));
        EXPECT_FALSE(duel.wrote("JammerTest"));
        EXPECT_FALSE(duel.wrote("DirectHit"));
        EXPECT_FLOAT_EQ(health, duel.target->getHealth());
        EXPECT_FLOAT_EQ(1.0f, duel.loaded(AIR_MISSILE));
        EXPECT_EQ(1, duel.inHold(AIR_MISSILE));
    }
}

TEST(SLAirCombat, aTargetSidesJammersBlindTheMissileByTheirShare)
{
    struct Case
    {
        std::int32_t jammers;
        std::int32_t units;
        float chance;
    };
    // Two jammers among four units blind the missile in three cases out of four, more than their
    // plain share of one half. The last case has a jammer but a unit count of 0, which must give a
    // chance of 0 and not a division by zero.
    const Case cases[] = {{2, 4, 0.75f}, {0, 4, 0.0f}, {1, 0, 0.0f}};
    for (const Case& c : cases)
        for (std::uint32_t seed : AIR_SEEDS)
        {
            SCOPED_TRACE(std::to_string(c.jammers) + " of " + std::to_string(c.units) + ", seed "
                         + std::to_string(seed));
            SLAirDuel duel;
            duel.battle->Jammers[SLBattleWorld::SECOND] = c.jammers;
            duel.battle->UnitsCount[SLBattleWorld::SECOND] = c.units;
            duel.carry({{AIR_MISSILE, 1}});
            openBattleLog(*duel.battle);
            // The manoeuvre, the reliability, then the jamming draw.
            const float draw = peekDraws(seed, 3)[2];
            duel.fight();
            EXPECT_EQ(draw < c.chance, duel.logged("JammerTest", "false"));
            // A blinded missile must reach neither later stage. One that sees its target must
            // write at least one of them, a direct hit or the chance of a burst nearby.
            EXPECT_EQ(draw < c.chance, !duel.wrote("DirectHit") && !duel.wrote("BlowingUpProb"));
        }
}

TEST(SLAirCombat, aDirectMissileHitWrecksTheVitalSystemsOrDealsTheMissilesDamage)
{
    std::set<bool> wrecked;
    for (std::uint32_t seed : AIR_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLAirDuel duel(AIR_FIGHTER, AIR_BOMBER, sturdyBomber);
        // A target as large as a ship is never missed by much.
        duel.battle->getUnitProfile(duel.target).epr = 1.0e6f;
        duel.carry({{AIR_MISSILE, 1}});
        openBattleLog(*duel.battle);
        const float health = duel.target->getHealth();
        // The manoeuvre, reliability, jamming, the law's and the hit's draws,
        // then the two vital-system draws.
        const std::vector<float> draws = peekDraws(seed, 7);
        const int result = duel.fight();
        if (!duel.logged("DirectHit", "true"))
            continue;
        // Either draw alone is enough for a wreck: the first below 0.25 or the second below 0.1.
        const bool gvs = draws[5] < 0.25f || draws[6] < 0.1f;
        wrecked.insert(gvs);
        EXPECT_EQ(gvs, duel.logged("GVS_Destruction", "true"));
        if (gvs)
        {
            EXPECT_EQ(SLCombat::TARGET_DESTROYED, result);
            EXPECT_LE(duel.target->getHealth(), 0.0f);
            continue;
        }
        // 600 m/s less the bomber's 420 km/h, truncated.
        const double expected = airGuidedDamage(1, 12000.0, 60000.0, 483, 8.0f);
        EXPECT_NEAR(expected, duel.loggedValue("Damage"), expected * 1e-5);
        // Health near 1e8 is held in a float, where neighbouring values lie 8 apart, so the loss
        // cannot be measured more finely than that.
        EXPECT_NEAR(health - expected, duel.target->getHealth(), 8.0);
    }
    // Fails if the seeds brought only wrecks or only plain damage, since one branch above would
    // then have gone unchecked.
    EXPECT_EQ((std::set<bool>{false, true}), wrecked);
}

TEST(SLAirCombat, aProximityBurstSendsItsSplintersThroughTheArmour)
{
    int bursts = 0;
    for (std::uint32_t seed : AIR_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLAirDuel duel(AIR_FIGHTER, AIR_BOMBER, sturdyBomber);
        duel.carry({{AIR_MISSILE, 1}});
        openBattleLog(*duel.battle);
        const float health = duel.target->getHealth();
        duel.fight();
        if (!duel.logged("BlowingUp", "true"))
            continue;
        ++bursts;
        const float distance = duel.loggedValue("BlowingUpDist");
        const float splinters = duel.loggedValue("Splinters");
        // 60 kg at the bomber's EPR of 7.
        const double spread = 60000.0 * 7.0 * 100.0 / (4.0 * M_PI * double(distance) * distance);
        // The splinters thin out with the square of the distance: at 10 the formula gives 42000000
        // / (4 * pi * 100) = 33422.5, truncated to 33422. The distance is read back from the log,
        // so a small difference there may move the truncated number by one or slightly more.
        EXPECT_NEAR(std::trunc(spread), splinters, 1.0 + spread * 1e-5);
        const double expected = double(1.0f - 8.0f / 60.0f) * 0.003486125 * splinters;
        EXPECT_NEAR(expected, duel.loggedValue("Damage"), 1e-4 + expected * 1e-5);
        EXPECT_NEAR(health - expected, duel.target->getHealth(), 8.0);
    }
    // Direct hits and plain misses skip the checks above, so at least one seed has to produce a
    // burst.
    EXPECT_GT(bursts, 0);
}

TEST(SLAirCombat, theHitLawsFollowTheirFormulas)
{
    SLAirDuel duel;
    duel.aim(2.0f);
    struct Case
    {
        float epr;
        float spread;
    };
    // A miss of 0 leaves only the first factor of the law. The third case, with an EPR of a
    // million, reaches its cap of 1.
    for (const Case& c : {Case{7.0f, 2.0f}, Case{12.0f, 1.2f}, Case{1.0e6f, 0.5f}, Case{0.5f, 30.0f}})
    {
        duel.combat.targetEpr = c.epr;
        duel.combat.targetEprRoot = std::sqrt(c.epr);
        const double e = double(c.spread) * c.spread * (1.0 + 2.0 * std::sqrt(double(c.epr)) / (3.0 * c.spread));
        EXPECT_NEAR(std::min(1.0, c.epr / (2.0 * M_PI * e)), duel.combat.hitChance(0.0f, c.spread), 1e-6);
    }
    // From here on the hit law uses a target of 12. The area in each case below is a separate
    // argument that enters only the evasion term of the miss.
    duel.combat.targetEpr = 12.0f;
    duel.combat.targetEprRoot = std::sqrt(12.0f);
    struct MissileCase
    {
        const char* code;
        bool manoeuvres;
        float area;
    };
    const MissileCase missiles[] = {{"SAR", false, 12.0f}, {"SAR", true, 719.0f}, {"R", false, 12.0f},
                                    {"P", true, 12.0f}, {"R", true, 719.0f}};
    for (const MissileCase& c : missiles)
        for (std::uint32_t seed : {1u, 42u, 99991u})
        {
            SCOPED_TRACE(std::string(c.code) + (c.manoeuvres ? " evaded" : "") + " " + std::to_string(c.area));
            duel.combat.targetManoeuvres = c.manoeuvres;
            const double u = peekDraws(seed, 1)[0];
            // For "SAR" the miss is up to 3, plus 100 / 719 = 0.14 when the target evades, with a
            // fixed spread of 2.
            double miss = 3.0 * u + (c.manoeuvres ? 100.0 / c.area : 0.0);
            double spread = 2.0;
            if (std::string(c.code) != "SAR")
            {
                // The 2.0 is the experience given to aim(). The reach is then 1600, so the miss is
                // up to 2 and the spread 1600 / 1500 = 1.067. Evasion adds 196 / 719 = 0.27, or
                // 196 / 12 = 16.3 for the small area.
                const double reach = 2000.0 - 200.0 * 2.0;
                miss = u * reach / 2.0 * 0.0025 + (c.manoeuvres ? 100.0 * 1.4 * 1.4 / c.area : 0.0);
                spread = reach / 1500.0;
            }
            // The call also leaves its miss and spread in the combat object, so the parts are
            // checked as well as the final chance.
            const float chance = duel.combat.missileHitChance(c.code, c.area);
            EXPECT_NEAR(miss, duel.combat.missileMiss, 1e-5);
            EXPECT_NEAR(spread, duel.combat.missileSpread, 1e-6);
            EXPECT_NEAR(airHitLaw(miss, spread, 12.0), chance, 1e-5);
        }

    openBattleLog(*duel.battle);
    // Dispersion 0.01 at distance 500 gives a spread of 1.667, kappa 1.545 and e 6.63. The ceiling
    // is 12 / (2 * pi * 6.63) = 0.288, and a miss of 3 brings the chance down to about 0.074.
    const double spread = 0.01 * 500.0 / 3.0;
    const double kappa = std::sqrt(1.0 + 2.0 * std::sqrt(12.0) / (3.0 * spread));
    const double e = spread * spread * kappa * kappa;
    const double ceiling = std::min(1.0, 12.0 / (2.0 * M_PI * e));
    EXPECT_NEAR(ceiling * std::exp(-9.0 / e), duel.combat.gunHitChance(3.0f, 0.01f, 500.0f), 1e-6);
    EXPECT_NEAR(spread, duel.loggedValue("Sig"), 1e-4);
    EXPECT_NEAR(kappa, duel.loggedValue("Kap"), 1e-4);
    EXPECT_NEAR(ceiling, duel.loggedValue("P0"), 1e-5);
}

TEST(SLAirCombat, rocketsFireTheirWholeSalvoByTheCrewsLevel)
{
    struct Case
    {
        AirLoad load;
        float experience;
        const char* rocket;
        std::int32_t fired;
        float direct;
        float splinters;
    };
    // Expectations are per salvo, twelve R4M_AA or two WGr21_AA, so 24 and 4 rockets both count
    // twice. With both kinds aboard the R4M_AA goes first. Experience 3.4 uses the figures of
    // level 3; 6 and 0.5 fall outside the levels, and those salvos are spent without a hit.
    const Case cases[] = {{{{"R4M_AA", 24}}, 3.4f, "R4M_AA", 24, 2.0f * 1.99f, 2.0f * 51.88f},
                          {{{"R4M_AA", 12}, {"WGr21_AA", 4}}, 1.0f, "R4M_AA", 12, 0.5f, 6.86f},
                          {{{"WGr21_AA", 4}}, 5.0f, "WGr21_AA", 4, 2.0f * 0.37f, 2.0f * 170.58f},
                          {{{"R4M_AA", 24}}, 6.0f, "R4M_AA", 24, 0.0f, 0.0f},
                          {{{"R4M_AA", 24}}, 0.5f, "R4M_AA", 24, 0.0f, 0.0f}};
    for (const Case& c : cases)
        for (std::uint32_t seed : {1u, 42u, 314159u})
        {
            SCOPED_TRACE(std::string(c.rocket) + " at " + std::to_string(c.experience));
            SLAirDuel duel;
            duel.carry(c.load);
            duel.aim(c.experience);
            const auto [direct, splinters] = duel.combat.rocketHitExpectation(c.rocket, c.fired);
            EXPECT_NEAR(c.direct, direct, 1e-5);
            EXPECT_NEAR(c.splinters, splinters, 1e-4);
            OgreExt::Math::buildRandTable(seed);
            EXPECT_EQ(SLCombat::TARGET_NOT_DESTROYED, duel.combat.ugrShooting());
            EXPECT_FLOAT_EQ(0.0f, duel.loaded(c.rocket));
            EXPECT_EQ(0, duel.inHold(c.rocket));
            // An expected count such as 3.98 is turned into a whole number by a draw, 3 or 4 here,
            // so the result may differ from it by up to one.
            EXPECT_LE(std::abs(float(duel.combat.armourHits) - direct), 1.0f);
            // The hits field holds direct hits and splinters together; armourHits are the direct
            // ones, so the difference is the splinters.
            EXPECT_LE(std::abs(float(duel.combat.hits - duel.combat.armourHits) - splinters), 1.0f);
            if (c.direct == 0.0f)
            {
                // With nothing expected, the rounding must not create a hit, and the damage has to
                // be exactly zero.
                EXPECT_EQ(0, duel.combat.hits);
                EXPECT_FLOAT_EQ(0.0f, duel.combat.damage);
            }
        }
}

TEST(SLAirCombat, spentHeavyRocketsLeaveTheOthersAboardAndTheGunsFire)
{
    SLAirDuel duel;
    // An R4M_AA entry with a count of 0 stays on the rack as spent. The rocket step is then left
    // out although two WGr21_AA remain, and the guns take over.
    duel.carry({{"R4M_AA", 0}, {"WGr21_AA", 2}});
    openBattleLog(*duel.battle);
    OgreExt::Math::buildRandTable(7u);
    EXPECT_NE(SLCombat::NO_COMBAT, duel.fight());
    EXPECT_FALSE(duel.hasBlock("ugrShooting()"));
    EXPECT_TRUE(duel.logged("IsFighting", "Yes"));
    EXPECT_FLOAT_EQ(2.0f, duel.loaded("WGr21_AA"));
    EXPECT_LT(duel.gunAmmo(), 30.0);
}

TEST(SLAirCombat, gunsFireForTheirTimeWithinBothStocksOfRounds)
{
    struct Case
    {
        float experience;
        bool manoeuvres;
        double holdRounds;
        float gunRounds;
        std::int32_t shots;
    };
    // The bomber at 420 km/h, EPR 7; two guns of 800 rounds a minute.
    const double evadeTime = (3.0 * std::sqrt(7.0) + 5.0) / (420.0 / 3.6 / 3.0);
    // The time is (3 * 2.646 + 5) / 38.89 = 0.333, so each gun gets 800 * 0.333 * 0.05 = 13.3,
    // truncated to 13, and the pair 26.
    const auto evadeShots = std::int32_t(800.0 * evadeTime * 0.05);
    // At experience 1 the distance is 500: 800 * 0.025 * 22.36 / 60 = 7.45, or 7 shots a gun and
    // 14 together. At experience 5 it is 100, giving 3.33, or 3 a gun. A stock of 0.11 holds 4.4
    // rounds, so 4 are fired whichever of the two stocks is short.
    const Case cases[] = {{1.0f, false, 30.0, 30.0f, 2 * std::int32_t(800.0 * 0.025 * std::sqrt(500.0) / 60.0)},
                          {5.0f, false, 30.0, 30.0f, 2 * 3},
                          {1.0f, true, 30.0, 30.0f, 2 * evadeShots},
                          {1.0f, false, 0.11, 30.0f, 4},
                          {1.0f, false, 30.0, 0.11f, 4},
                          {1.0f, false, 0.0, 30.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.experience) + (c.manoeuvres ? " evaded" : "") + " " +
                     std::to_string(c.holdRounds) + " " + std::to_string(c.gunRounds));
        SLAirDuel duel;
        CargoHold& hold = *duel.attacker->getCargoHold();
        // The constructor has already put 30 in the hold, so it is emptied before the case's
        // amount goes in.
        hold.take("Ammos", "Ammo", hold.getAmount("Ammos", "Ammo"));
        hold.add("Ammos", "Ammo", c.holdRounds);
        duel.attacker->setAirGunsAmmo(c.gunRounds);
        duel.aim(c.experience);
        duel.combat.targetManoeuvres = c.manoeuvres;
        openBattleLog(*duel.battle);
        const int result = duel.combat.gunShooting();
        EXPECT_FLOAT_EQ(600.0f - 100.0f * c.experience, duel.loggedValue("Distance"));
        EXPECT_EQ(float(c.shots), duel.loggedValue("AmmoCount"));
        // Each shot is charged to both stocks: 14 rounds of 0.025 take 0.35 from the hold and 0.35
        // from the guns.
        EXPECT_NEAR(c.holdRounds - c.shots * AIR_ROUND_KG, duel.gunAmmo(), 1e-4);
        EXPECT_NEAR(c.gunRounds - c.shots * AIR_ROUND_KG, duel.attacker->getAirGunsAmmo(), 1e-4);
        EXPECT_EQ(c.shots > 0 ? SLCombat::TARGET_NOT_DESTROYED : SLCombat::NO_COMBAT, result);
        EXPECT_TRUE(duel.logged("IsFighting", c.shots > 0 ? "Yes" : "No"));
    }
}

TEST(SLAirCombat, gunHitsPierceOnlyArmourOfLessThanHalfTheirPenetration)
{
    SLAirDuel duel;
    const float piercing = ammoArmourPenetration(750.0f, duel.param("Ammos.sample_mg_ball"));
    ASSERT_GT(piercing, 0.0f);
    // Half a unit on either side of the limit: doubled, the armour is 1 below or 1 above the
    // penetration.
    for (const float armour : {piercing / 2.0f - 0.5f, piercing / 2.0f + 0.5f})
        for (std::uint32_t seed : AIR_SEEDS)
        {
            // One duel serves all 24 rounds of the loops. At 14 shots each that is 336 of its 1200
            // rounds, so the stocks do not run out and cut the fire short.
            duel.aim();
            duel.combat.targetArmour = armour;
            duel.combat.targetEpr = 1.0e6f;
            duel.combat.targetEprRoot = 1000.0f;
            OgreExt::Math::buildRandTable(seed);
            duel.combat.gunShooting();
            EXPECT_GT(duel.combat.hits, 0);
            // A round that hits without piercing still counts in hits; only armourHits drops to 0.
            EXPECT_EQ(2.0f * armour < piercing ? duel.combat.hits : 0, duel.combat.armourHits);
        }
}

TEST(SLAirCombat, withNothingToFireTheEngagementIsNoCombat)
{
    struct Case
    {
        const char* what;
        std::function<void(SLAirDuel&)> setUp;
    };
    const Case cases[] = {
        {"no rounds", [](SLAirDuel& d) { d.attacker->setAirGunsAmmo(0.0f); }},
        {"rounds of no weight",
         [](SLAirDuel& d) { setAirParam(d.world, std::string("Rifles.") + AIR_GUN + ".AmmoWeight", ATTR_FLOAT, "0"); }},
        {"no guns", [](SLAirDuel& d) { d.arm({}); }}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLAirDuel duel;
        c.setUp(duel);
        openBattleLog(*duel.battle);
        const float health = duel.target->getHealth();
        EXPECT_EQ(SLCombat::NO_COMBAT, duel.fight());
        // The engagement did begin, so its result is logged, but it must end before the fire
        // stage, which would otherwise judge a target that nobody shot at.
        EXPECT_TRUE(duel.logged("IsFighting", "No"));
        EXPECT_TRUE(duel.logged("Result", "NoCombat"));
        EXPECT_FALSE(duel.wrote("FireProbability"));
        EXPECT_FLOAT_EQ(health, duel.target->getHealth());
    }
}

TEST(SLAirCombat, aWeaponMissingFromTheDataHoldsFireWithOneErrorAndTheNextFires)
{
    struct Case
    {
        const char* what;
        AirLoad load;
        std::vector<std::pair<std::string, std::int32_t>> guns;
        // Removed from the game parameters.
        const char* missing;
        // The block that must be written, and the one that must not.
        const char* fired;
        const char* silent;
    };
    // The first gun is absent from the data from the start, so its case removes nothing. In the
    // second the gun exists but its round does not: the gun step opens, yet the gun writes no
    // block of its own.
    const Case cases[] = {
        {"a gun", {}, {{"a_lost_gun", 1}, {AIR_GUN, 2}}, nullptr, AIR_GUN, "a_lost_gun"},
        {"a gun's round", {}, {{AIR_GUN, 2}}, "Ammos.sample_mg_ball", "gunShooting()", AIR_GUN},
        {"a missile", {{AIR_MISSILE, 1}}, {{AIR_GUN, 2}}, "Ammos.sample_aam_R", AIR_GUN, "aamShooting()"},
        {"rockets", {{"WGr21_AA", 2}}, {{AIR_GUN, 2}}, "Ammos.WGr21_AA", AIR_GUN, "ugrShooting()"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLAirDuel duel;
        duel.arm(c.guns);
        duel.carry(c.load);
        const std::string lost = c.missing ? c.missing : "Rifles.a_lost_gun";
        if (c.missing)
        {
            // Splits the path at its first dot into parent and child, "Ammos" and "sample_aam_R"
            // for instance. The removal comes after arming and loading, so the weapon is aboard
            // and only its data are gone.
            const std::size_t dot = lost.find('.');
            duel.param(lost.substr(0, dot))->removeChild(lost.substr(dot + 1));
        }
        openBattleLog(*duel.battle);
        duel.fight();
        // The second engagement meets the same gap again, and the count below shows that the error
        // is not repeated.
        duel.fight();
        EXPECT_TRUE(duel.hasBlock(c.fired));
        EXPECT_FALSE(duel.hasBlock(c.silent));
        EXPECT_EQ(1, duel.errorsAbout(lost + " is missing"));
    }
}

TEST(SLAirCombat, manyHitsSetTheTargetOnFireOrWreckItsVitalSystems)
{
    std::set<std::string> seen;
    for (std::uint32_t seed : AIR_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLAirDuel duel(AIR_FIGHTER, AIR_BOMBER, sturdyBomber);
        // With no fuel protection, ten or more direct hits bring the fire chance to the 0.25
        // checked below.
        setAirParam(duel.world, std::string(AIR_BOMBER) + ".Prototype.FuelProtect", ATTR_FLOAT, "0");
        // Twenty salvos of twelve: at least ten direct hits even from recruits.
        duel.carry({{"R4M_AA", 240}});
        openBattleLog(*duel.battle);
        // The manoeuvre, the two roundings of the rockets, the fire, the vital
        // systems; a third of the seeds bring a fire, a third a wreck.
        const auto fireDraw = [](const std::vector<float>& next) { return next[3] < 0.25f; };
        const auto wreckDraw = [](const std::vector<float>& next) { return next[3] >= 0.25f && next[4] < 0.1f; };
        // The seed's remainder by 3 arranges a fire, a wreck or neither choice. findDraws is
        // expected to leave the generator where the wanted draws come next; a negative answer
        // means that it found none.
        if (seed % 3 == 0)
            ASSERT_GE(findDraws(seed, 5, fireDraw), 0);
        else if (seed % 3 == 1)
            ASSERT_GE(findDraws(seed, 5, wreckDraw), 0);
        else
            OgreExt::Math::buildRandTable(seed);
        const std::vector<float> draws = nextDraws(5);
        const int result = duel.fight();
        ASSERT_GE(duel.combat.armourHits, 10);
        EXPECT_FLOAT_EQ(0.25f, duel.loggedValue("FireProbability"));
        const bool fire = draws[3] < 0.25f;
        // Fire is judged first, so a draw for a wreck counts only when nothing burns.
        const bool wreck = !fire && draws[4] < 0.1f;
        EXPECT_EQ(fire, duel.logged("Fire_Destruction", "true"));
        EXPECT_EQ(wreck, duel.logged("GVS_Destruction", "true"));
        EXPECT_EQ(fire || wreck ? SLCombat::TARGET_DESTROYED : SLCombat::TARGET_NOT_DESTROYED, result);
        seen.insert(fire ? "fire" : (wreck ? "wreck" : "damage"));
    }
    // All three outcomes are required. The four seeds left to chance have to supply plain damage,
    // as the arranged ones give only fires and wrecks.
    EXPECT_EQ(3u, seen.size());
}

TEST(SLAirCombat, friendlyFireStrikesOnlyACrowdedUnwarnedGreenSide)
{
    struct Case
    {
        std::int32_t aircraft;
        bool frendFoe;
        int level;
        bool possible;
    };
    // Five aircraft are enough and four are not. The other two cases are crowded with nine, but
    // one side has the technology and the other a veteran crew, and either rules the accident out.
    const Case cases[] = {{5, false, 0, true}, {4, false, 0, false}, {9, true, 0, false}, {9, false, 4, false}};
    for (const Case& c : cases)
        for (std::uint32_t seed : AIR_SEEDS)
        {
            SCOPED_TRACE(std::to_string(c.aircraft) + (c.frendFoe ? " warned" : "") + " level "
                         + std::to_string(c.level) + " seed " + std::to_string(seed));
            SLAirDuel duel;
            SLAirDuel::setCrew(*duel.target, 4, c.level);
            if (c.frendFoe)
                grantTechnology(duel.world, SLBattleWorld::SECOND, "FrendFoe");
            duel.battle->playerAirplanesCount[SLBattleWorld::SECOND] = c.aircraft;
            // A missile that never works leaves the target unharmed.
            setAirParam(duel.world, std::string("Ammos.") + AIR_MISSILE + ".Unreliability", ATTR_INTEGER, "1000");
            duel.carry({{AIR_MISSILE, 1}});
            openBattleLog(*duel.battle);
            const double experience = crewExperience(*duel.target);
            if (c.level > 0)
                ASSERT_GE(experience, 5.0) << "the veterans' case needs a crew of at least 5";
            // Every other seed puts the friendly-fire draw (after the
            // manoeuvre and the reliability) among the lowest.
            const auto lowDraw = [](const std::vector<float>& next) { return next[2] < 0.005f; };
            if (seed % 2 == 0)
                ASSERT_GE(findDraws(seed, 3, lowDraw), 0);
            else
                OgreExt::Math::buildRandTable(seed);
            const float draw = nextDraws(3)[2];
            // A crew of experience 1 has a chance of 4 * 0.005 = 0.02, so the arranged draws below
            // 0.005 strike it for certain.
            const bool victim = c.possible && draw < (5.0 - experience) * 0.005;
            EXPECT_EQ(victim ? SLCombat::TARGET_DESTROYED : SLCombat::TARGET_NOT_DESTROYED, duel.fight());
            EXPECT_EQ(victim, duel.logged("FrendlyFire", "true"));
            // The loss is counted for the target's side, whose own aircraft caused it.
            EXPECT_EQ(victim ? 1 : 0, duel.battle->FFVictims[SLBattleWorld::SECOND]);
            EXPECT_EQ(victim, duel.target->getHealth() <= 0.0f);
            if (c.possible && seed % 2 == 0)
                EXPECT_TRUE(victim);
        }
}

// An average over no men has no value. Both crews must come out with experience 1, and the damage
// has to stay a finite number.
TEST(SLAirCombat, aCrewKindWithoutMenFightsAsRecruits)
{
    for (std::uint32_t seed : AIR_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLAirDuel duel;
        SLAirDuel::setCrew(*duel.attacker, 0, 0);
        SLAirDuel::setCrew(*duel.target, 0, 0);
        duel.carry({{AIR_MISSILE, 1}});
        openBattleLog(*duel.battle);
        OgreExt::Math::buildRandTable(seed);
        const int result = duel.fight();
        EXPECT_TRUE(result == SLCombat::TARGET_DESTROYED || result == SLCombat::TARGET_NOT_DESTROYED);
        EXPECT_FLOAT_EQ(1.0f, duel.loggedValue("AggrExp"));
        EXPECT_FLOAT_EQ(1.0f, duel.loggedValue("TargExp"));
        EXPECT_TRUE(std::isfinite(duel.loggedValue("TotalDamage")));
    }
}

TEST(SLAirCombat, missileDamageScalesTheFactoredHitByTheArmour)
{
    SLAirDuel duel;
    struct Case
    {
        std::int32_t count;
        float explosive;
        float mass;
        std::int32_t speed;
        float armour;
        float factor;
    };
    // Second case: 525 * 525 * 3850 * 5e-7 = 530.58, plus 520 * 2.25 * 4.6 = 5382, times 56/60,
    // times 3 pieces, gives 16555.2. In the third there is no explosive, so the factor of 1.5
    // changes nothing. Armour 70 exceeds 60, and the share is held at 0 so that damage cannot
    // become negative.
    const Case cases[] = {{1, 12000.0f, 60000.0f, 483, 8.0f, 1.0f},
                          {3, 520.0f, 3850.0f, 525, 4.0f, 2.25f},
                          {2, 0.0f, 12.0f, 750, 0.0f, 1.5f},
                          {1, 100.0f, 100.0f, 100, 70.0f, 1.0f}};
    for (const Case& c : cases)
    {
        // aim() is not needed here: the call is given the weapon's values, and these two fields
        // are the state the case sets for it.
        duel.combat.targetArmour = c.armour;
        duel.combat.explosiveFactor = c.factor;
        const double through = std::max(0.0, double(1.0f - c.armour / 60.0f));
        const double expected = (double(c.speed) * c.speed * c.mass * 5e-7 + c.explosive * c.factor * 4.6) * through
                                * c.count;
        EXPECT_NEAR(expected, duel.combat.missileDamage(c.count, c.explosive, c.mass, c.speed), 1e-6 * expected + 1e-9);
    }
}

TEST(SLAirCombat, gunRoundsAreTheSmallerStockOverTheirWeight)
{
    struct Case
    {
        double hold;
        float guns;
        std::int32_t wanted;
        float weight;
        std::int32_t rounds;
    };
    // A stock of 0.11 at 0.025 a round gives 4.4, truncated to 4, whether hold or guns are short.
    // No weight, no rounds wanted and an empty hold each give 0.
    const Case cases[] = {{30.0, 30.0f, 14, 0.025f, 14}, {0.11, 30.0f, 14, 0.025f, 4}, {30.0, 0.11f, 14, 0.025f, 4},
                          {30.0, 30.0f, 14, 0.0f, 0},    {30.0, 30.0f, 0, 0.025f, 0}, {0.0, 30.0f, 14, 0.025f, 0}};
    for (const Case& c : cases)
    {
        SLAirDuel duel;
        CargoHold& hold = *duel.attacker->getCargoHold();
        hold.take("Ammos", "Ammo", hold.getAmount("Ammos", "Ammo"));
        hold.add("Ammos", "Ammo", c.hold);
        duel.attacker->setAirGunsAmmo(c.guns);
        EXPECT_EQ(c.rounds, gunRoundsAvailable(*duel.attacker, c.wanted, c.weight));
    }
}

TEST(SLAirCombat, eachPathWritesItsEntriesInOrder)
{
    struct Case
    {
        const char* path;
        AirLoad load;
        std::int32_t aircraft;
        int draws;
        // Tells whether a run of upcoming draws leads the engagement down the wanted path. Its
        // indices follow the order in which that path draws, so a draw added or moved in the
        // engagement means adjusting them.
        std::function<bool(const std::vector<float>&)> arranged;
    };
    const Case cases[] = {
        // Reliable, not jammed, a hit drawn low and neither vital-system draw.
        {"missile", {{AIR_MISSILE, 1}}, 0, 7,
         [](const std::vector<float>& d) { return d[1] >= 0.25f && d[4] < 0.01f && d[5] >= 0.25f && d[6] >= 0.1f; }},
        // Neither fire nor a wreck after the salvo.
        {"rockets", {{"R4M_AA", 24}}, 0, 5, [](const std::vector<float>& d) { return d[3] >= 0.25f && d[4] >= 0.1f; }},
        // Both guns aim true; neither fire nor a wreck.
        {"guns", {}, 0, 5, [](const std::vector<float>& d) { return d[1] < 0.001f && d[3] >= 0.25f && d[4] >= 0.1f; }},
        // A dud in a crowded sky, then the friendly-fire draw.
        {"friendly fire", {{AIR_MISSILE, 1}}, 9, 3,
         [](const std::vector<float>& d) { return d[1] < 0.999f && d[2] < 0.005f; }}};
    std::vector<std::string> written;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        SLAirDuel duel(AIR_FIGHTER, AIR_BOMBER, sturdyBomber);
        // Only the missile needs the huge target, to make its direct hit sure. Comparing with a
        // std::string compares the text and not the pointers.
        duel.battle->getUnitProfile(duel.target).epr = c.path == std::string("missile") ? 1.0e6f : 7.0f;
        if (c.path == std::string("friendly fire"))
            setAirParam(duel.world, std::string("Ammos.") + AIR_MISSILE + ".Unreliability", ATTR_INTEGER, "1000");
        duel.battle->playerAirplanesCount[SLBattleWorld::SECOND] = c.aircraft;
        duel.carry(c.load);
        openBattleLog(*duel.battle);
        // Comes last before the fight, because a draw taken in between would shift the arranged
        // sequence.
        ASSERT_GE(findDraws(42u, c.draws, c.arranged), 0);
        duel.fight();
        written.push_back(std::string("== ") + c.path);
        for (const std::string& line : battleLogLines(*duel.battle))
            written.push_back(line);
    }
    // Handed over before the comparison, so the lines can be had even when the comparison fails.
    dumpLogLines("QM_DUMP_AIR_LOG", written);
    // The four logs are compared as one list, with a heading before each path. A change in an
    // entry, its value or its place therefore shows up here and calls for a new stored log if it
    // is intended.
    EXPECT_EQ(storedLogLines("AirEngagementLog.txt"), written);
}
