/*
 * Checks naval combat rules against formulas worked out independently here: ammunition limits, hit
 * energy, fire, magazine and deck hits, damage handover, aiming and crew experience. For rules
 * that draw random numbers, a test reads the coming draws first, computes the expected result from
 * them, then calls the rule from the same generator position. Several tests then take one further
 * draw, which proves how many numbers the rule consumed. That makes the order and count of draws
 * part of the tested behaviour, not just the resulting damage.
 */
#include "SLShipDuelTestSupport.h"

#include "CombatRules.h"
#include "OgreExt/EngineUtil.h"
#include "SLEconomist.h"
#include "SLPlayer.h"
#include "SLTechnology.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Fixed seeds make the draws repeatable, so a test can predict them, and a failure can be rerun
// from the seed in its trace.
const std::uint32_t COMBAT_SEEDS[] = {1u, 7u, 42u, 1234u, 99991u, 314159u};

// Kinetic part plus charge, summed over the hits; the factor touches only the charge. For 2 hits,
// charge 10, factor 2.25, mass 1e6 and speed 100 it is 2 * (5000 + 103.5) = 10207.
double energy(int hits, double explosive, double factor, double mass, int speed)
{
    return hits * (5e-7 * mass * double(speed) * speed + 4.6 * explosive * factor);
}

// The peak chance is capped at 1 before the falloff with miss distance is applied. With spread 20
// and area 30, e is about 473, so a perfectly aimed round (miss 0) hits with a chance of about
// 0.010.
double hitChance(double miss, double spread, double area)
{
    const double e = spread * spread + 2.0 / 3.0 * spread * std::sqrt(area);
    return std::min(1.0, area / (2.0 * M_PI * e)) * std::exp(-miss * miss / e);
}
}

TEST(SLCombat, ammoLimitedShotsFireWhatTheStockCovers)
{
    struct Case
    {
        double stock;
        int shots;
        float rounds;
        int fired;
    };
    // The stock is divided by the rounds per shot and rounded down, then capped by the shots asked
    // for: 7.0 / 2 gives 3, 0.525 / 0.05 gives 10 of 24, and 1.9 does not cover even one shot.
    const Case cases[] = {{7.0, 5, 2.0f, 3}, {10.0, 5, 2.0f, 5}, {100.0, 5, 2.0f, 5}, {0.0, 5, 2.0f, 0},
                          {1.9, 1, 2.0f, 0}, {0.525, 24, 0.05f, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stock);
        CargoHold hold(CargoHold::DRY, -1.0f);
        hold.add("Ammos", "Ammo", c.stock);
        EXPECT_EQ(c.fired, ammoLimitedShots(hold, c.shots, c.rounds));
    }
}

TEST(SLCombat, fireDamageKnowsTheCarrierAndTheTankerByTheirExactNames)
{
    struct Case
    {
        const char* kind;
        double factor;
    };
    // The comparison is case sensitive, and an unknown name falls back to 0.1 instead of failing.
    // The factor times the hits is the chance of fire, so two hits give 0.6 on a carrier and 0.2
    // on a cruiser.
    const Case cases[] = {{"AircraftCarrier", 0.3}, {"Tanker", 0.5}, {"Avianosec", 0.1}, {"aircraftcarrier", 0.1},
                          {"TANKER", 0.1}, {"Cruiser", 0.1}};
    SLShipDuel duel;
    SLCombat& combat = duel.combat;
    combat.crewFraction = 0.5f;
    combat.targetExperience = 2.0f;
    combat.fireRisk = 300.0f;
    const float hits = 2.0f;
    for (const Case& c : cases)
        for (std::uint32_t seed : COMBAT_SEEDS)
        {
            SCOPED_TRACE(std::string(c.kind) + " seed " + std::to_string(seed));
            combat.targetTypeName = c.kind;
            const std::vector<float> draws = peekDraws(seed, 3);
            const bool burns = draws[0] < c.factor * hits;
            const float fire = fireDamage(hits, combat);
            // The second draw sizes the fire between 20 and 100 percent. Here (2.0 - 0.5) / 2.0 *
            // 300 is 225, so a fire costs between 45 and 225.
            const double expected = burns ? (0.8 * draws[1] + 0.2) * (2.0 - 0.5) / 2.0 * 300.0 : 0.0;
            EXPECT_NEAR(expected, fire, 1e-3);
            // Once without fire, twice with: the next draw is the one after.
            EXPECT_EQ(draws[burns ? 2 : 1], OgreExt::Math::UnitRandom());
        }
}

TEST(SLCombat, theExplosiveFactorFollowsTheAttackersTechnologyAndNeverCarriesOver)
{
    SLShipDuel duel;
    grantTechnology(duel.world, SLBattleWorld::FIRST, "RDX");
    grantTechnology(duel.world, SLBattleWorld::SECOND, "Amatol");
    struct Case
    {
        std::uint8_t player;
        float factor;
    };
    // One combat object serves all the cases in this order, so a factor left over from the
    // previous attacker would show up, above all for NO_PLAYER, which must return to 1. The last
    // case leaves 2.25 in place for the energy check after the loop.
    const Case cases[] = {{SLBattleWorld::FIRST, 2.25f}, {SLBattleWorld::SECOND, 1.5f}, {SLBattle::NO_PLAYER, 1.0f},
                          {SLBattleWorld::FIRST, 2.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.player));
        duel.combat.setExplosiveFactor(c.player);
        EXPECT_FLOAT_EQ(c.factor, duel.combat.explosiveFactor);
    }
    // The attacker's factor scales the charge and nothing else.
    EXPECT_FLOAT_EQ(float(energy(2, 10.0, 2.25, 1.0e6, 100)), duel.combat.factoredCombatDamage(2, 10.0f, 1.0e6f, 100));
}

namespace
{
bool logHas(const std::vector<std::string>& lines, const std::string& key, const std::string& value)
{
    const std::string wanted = "<!--" + joinWithDots(key, value, 50) + "-->";
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(wanted) != std::string::npos; });
}

// The opening marker keeps "Damage" from matching a "FireDamage" entry, and the trailing dot keeps
// it from matching a longer key that starts the same way.
bool logHasKey(const std::vector<std::string>& lines, const std::string& key)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find("<!--" + key + ".") != std::string::npos; });
}
}

TEST(SLCombat, aHitInTheMagazineGathersNothingAndLeavesTheFireUndrawn)
{
    for (bool magazine : {true, false})
        for (std::uint32_t seed : COMBAT_SEEDS)
        {
            SCOPED_TRACE(std::to_string(magazine) + " seed " + std::to_string(seed));
            // A new duel for each round keeps the log and the damage sum free of earlier results.
            SLShipDuel duel;
            duel.openLog();
            SLCombat& combat = duel.combat;
            combat.targetTypeName = "Tanker";
            combat.damage = 10.0f;
            // Moves the generator to a first draw that falls on the wanted side of 0.01, the
            // magazine chance. The draws read next therefore start with the one that decides the
            // magazine hit.
            ASSERT_GE(findDraw(seed, [&](float u) { return (u < 0.01f) == magazine; }), 0);
            const std::vector<float> draws = nextDraws(3);
            EXPECT_EQ(magazine, combat.hitAmmoStorage(3, 20.0f, 1000.0f, 800));
            const std::vector<std::string> lines = duel.logLines();
            EXPECT_EQ(magazine, logHas(lines, "AmmoStorageHit", "true"));
            if (magazine)
            {
                // A magazine hit returns before energy or fire is added, so the starting 10 stays
                // and only one draw is used.
                EXPECT_FLOAT_EQ(10.0f, combat.damage);
                EXPECT_EQ(draws[1], OgreExt::Math::UnitRandom());
                continue;
            }
            // The first draw went to the magazine check, so the fire uses the second and third.
            // Three hits on a tanker give 0.5 * 3 = 1.5, which makes the fire certain.
            const double fire = draws[1] < 0.5 * 3 ? (0.8 * draws[2] + 0.2) * (2.0 - 1.0) / 1.0 * 1.0 : 0.0;
            // Damage is added to what was already there: 10 + 3 * (320 + 92) = 1246, plus the
            // fire.
            EXPECT_NEAR(10.0 + energy(3, 20.0, 1.0, 1000.0, 800) + fire, combat.damage, 1e-2);
            EXPECT_TRUE(logHasKey(lines, "Damage"));
            EXPECT_TRUE(logHasKey(lines, "FireDamage"));
        }
}

TEST(SLCombat, aDeckHitWrecksTheAntiAircraftBatteryAndBurnsOnlyACarrierDeck)
{
    struct Case
    {
        const char* kind;
        const char* warhead;
        bool burns;
    };
    const Case cases[] = {{"AircraftCarrier", "HE", true}, {"AircraftCarrier", "AP", true},
                          {"AircraftCarrier", "Frag", false}, {"Cruiser", "HE", false}, {"Tanker", "HE", false}};
    // Forty hits make the deck fire and its spread certain on a carrier.
    const int hits = 40;
    for (const Case& c : cases)
        for (std::uint32_t seed : COMBAT_SEEDS)
        {
            SCOPED_TRACE(std::string(c.kind) + " " + c.warhead + " seed " + std::to_string(seed));
            SLShipDuel duel;
            duel.openLog();
            SLCombat& combat = duel.combat;
            combat.targetTypeName = c.kind;
            combat.explosiveFactor = 1.5f;
            const ObjectAttributeRef shell = makeObjectAttribute("shell");
            writeChildValue<StringAttribute>(shell, "WarHeadTyp", c.warhead);
            const std::vector<float> draws = peekDraws(seed, 4);
            combat.deckAADamage(hits, shell, 8.0f, 50.0f, 900);
            // The hit energy goes to the battery sum, not the hull: 40 * (20.25 + 55.2) = 3018.
            EXPECT_NEAR(energy(hits, 8.0, 1.5, 50.0, 900), combat.aaDamage, 1e-2);
            // The hull sum starts clean, so anything in it comes from the deck fire alone.
            EXPECT_EQ(c.burns, combat.damage > 0.0f);
            // A burning deck uses three draws. Other ship types and the Frag warhead are ruled out
            // before the generator is touched.
            EXPECT_EQ(draws[c.burns ? 3 : 0], OgreExt::Math::UnitRandom());
            const std::vector<std::string> lines = duel.logLines();
            EXPECT_TRUE(logHasKey(lines, "DeckAADamage"));
            EXPECT_TRUE(logHasKey(lines, "DeckFireDamage"));
        }
}

TEST(SLCombat, applyDamageHandsBothSumsToTheTargetAndClearsThem)
{
    struct Case
    {
        float hull;
        float battery;
        bool destroyed;
    };
    // The last case exceeds the hull's health, which must stop at zero and report the ship
    // destroyed.
    const Case cases[] = {{100.0f, 5.0f, false}, {0.0f, 0.0f, false}, {1000.0f, 0.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hull);
        SLShipDuel duel;
        SLCombat& combat = duel.combat;
        combat.target = duel.target.get();
        const float health = duel.target->getHealth();
        const float battery = duel.target->getAAVitality();
        combat.damage = c.hull;
        combat.aaDamage = c.battery;
        EXPECT_EQ(c.destroyed, combat.applyDamage());
        EXPECT_FLOAT_EQ(std::max(health - c.hull, 0.0f), duel.target->getHealth());
        EXPECT_FLOAT_EQ(battery - c.battery, duel.target->getAAVitality());
        // Both sums must be cleared, or the next call would charge the same hits again.
        EXPECT_EQ(0.0f, combat.damage);
        EXPECT_EQ(0.0f, combat.aaDamage);
    }
}

TEST(SLCombat, ammoDispersionAimsByTheClassOfTheRound)
{
    Ogre::Math tables;   // the engine's sine tables, as the game has them
    struct Case
    {
        const char* code;
        std::int32_t dist;   // 0: none given
    };
    const Case cases[] = {{"SAR", 0}, {"SR", 0}, {"R", 6000}, {"P", 0}, {"I", 0}, {"I", 12000}, {"Bomb", 0}};
    SLShipDuel duel;
    SLCombat& combat = duel.combat;
    combat.attackerExperience = 2.0f;
    combat.targetExperience = 4.0f;
    combat.targetEpr = 30.0f;
    combat.targetSpeed = 15.0f;
    combat.targetLength = 100.0f;
    combat.impactAngle = 0.7f;
    // Records that at least one seed reached the evasion branch; without it the test could pass
    // with that formula never exercised.
    bool evaded = false;
    for (const Case& c : cases)
        for (std::uint32_t seed : COMBAT_SEEDS)
        {
            SCOPED_TRACE(std::string(c.code) + " seed " + std::to_string(seed));
            const ObjectAttributeRef ammo = makeObjectAttribute("round");
            writeChildValue<IntegerAttribute>(ammo, "MaxSpeed", 20);
            if (c.dist != 0)
                writeChildValue<IntegerAttribute>(ammo, "Dist", c.dist);
            const std::vector<float> u = peekDraws(seed, 2);
            const std::string code = c.code;
            double miss = u[0] * 20.0;
            double spread = 20.0;
            if (code == "SAR" || code == "SR")
            {
                miss = u[0] * 10.0;
                spread = 14.0;
            }
            else if (code == "R" || code == "P")
            {
                // Without a given distance these rounds count as flying 8000. A distance of 6000
                // gives a spread of 4 and a miss of at most 7.5.
                const double dist = c.dist != 0 ? c.dist : 8000;
                miss = u[0] * dist / 2.0 * 0.0025;
                spread = dist * double(1.0f / 1500.0f);
            }
            else if (code == "I")
            {
                const double dist = c.dist != 0 ? c.dist : 20000;
                miss = u[0] * dist * 0.001;
                spread = dist * 0.002;
                // Only this class uses the second draw. A target experience of 4 gives an evasion
                // chance of 0.5 - 0.1 = 0.4, and greener crews evade less often.
                if (u[1] < 0.5 - 0.4 / 4.0)
                {
                    const Ogre::Radian course(0.7f);
                    const double bearing = OgreExt::tableCos(course) + OgreExt::tableSin(course) * 15.0 / 20.0;
                    const double turn = 2000.0 / ((0.1 * 4.0 + 1.0) * 20.0) * 15.0 / 600.0;
                    // The absolute value means evasion can only widen the miss. Here the turn is
                    // about 1.79 radians and adds roughly 909, which brings the hit chance
                    // practically to zero.
                    miss += std::fabs(bearing * (1.0 - std::cos(turn)) * 600.0);
                    evaded = true;
                }
            }
            EXPECT_NEAR(hitChance(miss, spread, 30.0), combat.ammoDispersion(ammo, code), 1e-5);
        }
    EXPECT_TRUE(evaded);
}

TEST(SLCombat, aCrewWithoutMenAimsAsARecruit)
{
    struct Case
    {
        std::int32_t men;
        int level;
        float experience;
    };
    // Recruits in a pool of middling mood count 1, veterans 4.
    const Case cases[] = {{0, 0, 1.0f}, {500, 0, 1.0f}, {500, 3, 4.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.men);
        SLShipDuel duel;
        SLShipDuel::setCrew(*duel.attacker, c.men, c.level);
        EXPECT_FLOAT_EQ(c.experience, crewExperience(*duel.attacker));
    }
}
