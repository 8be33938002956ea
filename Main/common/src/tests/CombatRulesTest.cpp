/*
 * Compares the combat formulas with the same laws worked out in double, and the random rules with
 * draws read in advance from the shared random table. The table and its position are global state,
 * so each test that draws builds the table from a fixed seed, reads what is coming, goes back to
 * the same place and only then calls the rule. That makes both the result and the number of draws
 * predictable. The ammunition tests build small attribute trees and look names up in them.
 */
#include "CombatRules.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
// The laws written out in double, as a reader of the rules would.
double crDamage(int n, double e, double m, int v) { return n * (4.6 * e + 5e-7 * m * v * v); }

// The calibre enters as d^-1.875 inside the first power and as d^1.25 in the second, which leaves
// d^-0.625: with speed and mass equal, a smaller calibre goes deeper. The speed factor is a float
// widened to double, so the expected value carries the float's rounding.
double crPenetration(double v, double d, double m)
{
    const double s = v * static_cast<double>(0.0014814815f);
    return 412.3 * std::pow(s * s * m / (d * d * d), 0.625) * std::pow(d, 1.25);
}

// Creates the entry inside `ammos` and returns that same node, so a test can compare it by pointer
// with what a search finds. Calibre and weight default to 0 for the tests that look only at the
// type.
ObjectAttributeRef crAmmo(const ObjectAttributeRef& ammos, const std::string& name, const std::string& type,
                          double calibre = 0.0, double weight = 0.0)
{
    const ObjectAttributeRef node = getChildObject(ammos, name, true);
    node->createChild(ATTR_STRING, "AmmoType")->fromString(type);
    getChildAttribute<FloatAttribute>(node, "Caliber", true)->setValue(calibre);
    getChildAttribute<FloatAttribute>(node, "Weight", true)->setValue(weight);
    return node;
}

// The next `count` draws of the table from where the seed puts it.
std::vector<float> crPeek(std::uint32_t seed, int count)
{
    OgreExt::Math::buildRandTable(seed);
    std::vector<float> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(OgreExt::Math::UnitRandom());
    // Building again from the same seed rewinds the table, so the caller's next draw is the first
    // one returned here. With a count of 0 the function is a plain rewind.
    OgreExt::Math::buildRandTable(seed);
    return draws;
}

// Rebuilds the table and stops just before a draw that passes `test`.
template <class Test>
void crPositionBefore(std::uint32_t seed, Test test)
{
    OgreExt::Math::buildRandTable(seed);
    int skip = 0;
    // Ends only when a draw passes, so the test must accept some value that the table holds.
    while (!test(OgreExt::Math::UnitRandom()))
        ++skip;
    // The passing draw has already been used up, so the table is rewound and only the failures are
    // drawn again. With draws 0.8, 0.6, 0.3 and the test u < 0.5, two are skipped and 0.3 comes
    // next.
    OgreExt::Math::buildRandTable(seed);
    for (int i = 0; i < skip; ++i)
        OgreExt::Math::UnitRandom();
}

// The position has 16 bits, and the cast keeps the count right when it wraps: from 65535 to 0 the
// difference is -65535, which becomes 1.
int crDrawsSince(std::uint16_t before) { return static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before); }
}

TEST(CombatRules, combatDamageAddsExplosiveAndImpact)
{
    struct Case
    {
        int hits;
        float explosive;
        float mass;
        int speed;
    };
    // The first row gives 4.6 × 100 + 5e-7 × 250 × 200² = 460 + 5 = 465. No hits must give 0
    // whatever the other values, and the row without explosive leaves the impact term alone, about
    // 64.27 for its two hits.
    const Case cases[] = {{1, 100.0f, 250.0f, 200}, {3, 8.0f, 50.0f, 700}, {0, 5.0f, 5.0f, 5}, {2, 0.0f, 1500.0f, 207}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(static_cast<float>(crDamage(c.hits, c.explosive, c.mass, c.speed)),
                        combatDamage(c.hits, c.explosive, c.mass, c.speed));
}

TEST(CombatRules, armouredCombatDamageFallsWithArmourAndNeverHeals)
{
    const double plain = crDamage(2, 30.0, 400.0, 300);
    struct Case
    {
        float armour;
        double expected;
    };
    // Each point of armour takes a sixtieth off the plain damage of 312: armour 30 leaves 156 and
    // 60 leaves nothing. At 90 the bare formula would give -156, so that row holds the floor at 0.
    const Case cases[] = {
        {0.0f, plain}, {30.0f, plain * (1.0 - 30.0 * static_cast<double>(1.0f / 60.0f))}, {60.0f, 0.0}, {90.0f, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.armour);
        EXPECT_FLOAT_EQ(static_cast<float>(c.expected), armouredCombatDamage(c.armour, 2, 30.0f, 400.0f, 300));
    }
}

TEST(CombatRules, penetrationUsesItsOwnCalibreFallbacks)
{
    const ObjectAttributeRef ammos = makeObjectAttribute("Ammos");
    // An entry's weight is a thousandth of the mass that the plain function takes: 0.05 here must
    // act like 50 below, and 0.25 like 250.
    const ObjectAttributeRef shell = crAmmo(ammos, "cr_shell", "Projectile", 152.0, 0.05);
    const ObjectAttributeRef noCalibre = crAmmo(ammos, "cr_bomb", "Bomb", 0.0, 0.25);
    struct Case
    {
        const char* label;
        float actual;
        double expected;
    };
    // The last two rows with calibre 0 use the same entry but expect different results, because
    // one function falls back to a calibre of 1000 and the other to 1.
    const Case cases[] = {
        {"plain", armourPenetration(800.0f, 152.0f, 50.0f), crPenetration(800.0, 152.0, 50.0)},
        {"calibre 0 is 1000", armourPenetration(300.0f, 0.0f, 250.0f), crPenetration(300.0, 1000.0, 250.0)},
        {"ammo", ammoPenetration(800.0f, shell), crPenetration(800.0, 152.0, 50.0)},
        {"ammo calibre 0", ammoPenetration(300.0f, noCalibre), crPenetration(300.0, 1000.0, 250.0)},
        {"campaign ammo", ammoArmourPenetration(800.0f, shell), crPenetration(800.0, 152.0, 50.0)},
        {"campaign calibre 0 is 1", ammoArmourPenetration(300.0f, noCalibre), crPenetration(300.0, 1.0, 250.0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_FLOAT_EQ(static_cast<float>(c.expected), c.actual);
    }
    // (1000 / 1)^0.625: some 75 times.
    EXPECT_GT(ammoArmourPenetration(300.0f, noCalibre), 70.0f * ammoPenetration(300.0f, noCalibre));
}

TEST(CombatRules, hitProbabilityFollowsTheLawAndItsLimits)
{
    // The squared extent over which shots scatter. For spread 20 and area 100 it is 400 + 133.3 =
    // 533.3, so the chance on the aim is 100 / (2π × 533.3), about 0.030; a miss of 15 multiplies
    // that by exp(-225 / 533.3), about 0.66.
    const auto extent = [](double s, double a) { return s * s + (2.0 / 3.0) * s * std::sqrt(a); };
    const double twoPi = 6.283185307179586;
    struct Case
    {
        const char* label;
        float miss, spread, area;
        double expected;
    };
    // The capped row would come to about 4.4 without its limit. A spread of 0 or less has no
    // extent to divide by, so the chance becomes 1 exactly on the aim and 0 anywhere else.
    const Case cases[] = {
        {"miss 0", 0.0f, 20.0f, 100.0f, 100.0 / (twoPi * extent(20.0, 100.0))},
        {"capped at 1", 0.0f, 1.0f, 400.0f, 1.0},
        {"off the aim",
         15.0f,
         20.0f,
         100.0f,
         100.0 / (twoPi * extent(20.0, 100.0)) * std::exp(-225.0 / extent(20.0, 100.0))},
        {"spread 0 on the aim", 0.0f, 0.0f, 100.0f, 1.0},
        {"spread 0 off the aim", 3.0f, 0.0f, 100.0f, 0.0},
        {"negative spread", 3.0f, -2.0f, 100.0f, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_FLOAT_EQ(static_cast<float>(c.expected), hitProbability(c.miss, c.spread, c.area));
    }
    // The float comparison above allows a few units of rounding; the cap must be exactly 1.
    EXPECT_EQ(1.0f, hitProbability(0.0f, 1.0f, 400.0f));
}

TEST(CombatRules, missileHitProbabilityTellsBeamRidersFromHomingMissiles)
{
    struct Case
    {
        const char* aim;
        float distance, experience;
        bool evading;
        double miss, spread;
    };
    const float u = crPeek(77, 1).front();
    // For experience 2 this is 1.4, so evading adds 100 × 1.96 / 12, about 16.3, to the miss of
    // the "P" row. The evading "SR" row adds 100 / 12, about 8.3, without this factor.
    const double skill = 2.0 - 0.3 * 2.0;
    // For "R" and "P" the miss and the spread grow with distance, and experience divides the miss;
    // for "SR" and "AA" the miss is 3u and the spread 2 at any distance. At 3000 the distance law
    // also gives a spread of about 2, so there the miss tells the groups apart, while the row at
    // 100 would show it in the spread too.
    const Case cases[] = {
        {"R", 3000.0f, 2.0f, false, u * 3000.0 / 2.0 * 0.0025, 3000.0 * 0.00066666672},
        {"P", 3000.0f, 2.0f, true, u * 3000.0 / 2.0 * 0.0025 + 100.0 * skill * skill / 12.0, 3000.0 * 0.00066666672},
        {"SR", 3000.0f, 2.0f, false, 3.0 * u, 2.0},
        {"SR", 3000.0f, 2.0f, true, 3.0 * u + 100.0 / 12.0, 2.0},
        {"AA", 100.0f, 4.0f, false, 3.0 * u, 2.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.aim) + (c.evading ? " evading" : ""));
        // The seed is the one `u` was read from, so the single draw inside the call is `u`.
        OgreExt::Math::buildRandTable(77);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        // No row expects -1, so an output left unwritten would fail the comparison.
        float miss = -1.0f;
        float spread = -1.0f;
        const float chance = missileHitProbability(c.aim, 12.0f, c.distance, c.experience, c.evading, miss, spread);
        EXPECT_EQ(1, crDrawsSince(before));
        EXPECT_NEAR(miss, c.miss, 1e-4 * (1.0 + c.miss));
        EXPECT_NEAR(spread, c.spread, 1e-5);
        EXPECT_FLOAT_EQ(chance, hitProbability(miss, spread, 12.0f));
    }
}

TEST(CombatRules, tacticalFireDamageDrawsOnceWithoutFireAndTwiceWithIt)
{
    struct Case
    {
        const char* kind;
        double factor;
    };
    // The factor is the chance that fire breaks out. The kind is compared as a whole and without
    // regard to case: "Avianosec_small" gets the common 0.1, as does an empty kind.
    const Case cases[] = {{"Avianosec", 0.3},       {"aViAnOsEc", 0.3}, {"AIRCRAFTCARRIER", 0.3},
                          {"tanker", 0.5},          {"Tanker", 0.5},    {"Linkor", 0.1},
                          {"Avianosec_small", 0.1}, {"", 0.1}};
    const std::uint32_t seed = 1234;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        for (int start = 0; start < 40; ++start)
        {
            crPeek(seed, 0);
            for (int i = 0; i < start; ++i)
                OgreExt::Math::UnitRandom();
            const std::uint16_t before = OgreExt::Math::GetRandomPos();
            const float u1 = OgreExt::Math::UnitRandom();
            const float u2 = OgreExt::Math::UnitRandom();
            // Goes back and repeats the same number of draws, so the call starts at the position
            // stored in `before` and meets `u1` and `u2` in that order.
            crPeek(seed, 0);
            for (int i = 0; i < start; ++i)
                OgreExt::Math::UnitRandom();
            const float fire = tacticalFireDamage(1.0f, c.kind, 40.0f, 2.0f);
            // The first draw decides whether there is a fire, and only then is a second spent on
            // its size. With 40 and a skill of 2 the size lies between 4 and 20, as a fifth of the
            // full amount is certain.
            if (u1 < c.factor)
            {
                EXPECT_FLOAT_EQ(static_cast<float>((0.8 * u2 + 0.2) * 40.0 / 2.0), fire);
                EXPECT_EQ(2, crDrawsSince(before));
            }
            else
            {
                EXPECT_EQ(0.0f, fire);
                EXPECT_EQ(1, crDrawsSince(before));
            }
        }
    }
}

TEST(CombatRules, aCrewWithoutSkillOnRecordFightsFireLikeAPlainOne)
{
    // The fire breaks out: its size is drawn second, as for a crew of 1.
    struct Case
    {
        const char* label;
        float skill;
    };
    const Case cases[] = {{"skill 0", 0.0f}, {"negative skill", -2.0f}, {"the plain crew", 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A tanker burns when the draw is below 0.5, so stopping before such a draw makes the fire
        // certain and leaves only its size to compare.
        crPositionBefore(77, [](float u) { return u < 0.5f; });
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        OgreExt::Math::UnitRandom();
        const float size = OgreExt::Math::UnitRandom();
        // The two draws just read moved the table on, so it is put back before the same pair for
        // the call.
        crPositionBefore(77, [](float u) { return u < 0.5f; });
        const float fire = tacticalFireDamage(1.0f, "Tanker", 40.0f, c.skill);
        EXPECT_EQ(2, crDrawsSince(before));
        // There is no division by skill: 0 and -2 must both act as 1, where dividing by them would
        // give an infinite or a negative fire.
        EXPECT_FLOAT_EQ(static_cast<float>((0.8 * size + 0.2) * 40.0), fire);
    }
}

TEST(CombatRules, hitDamageWithFireAddsTheFireRollToOneHit)
{
    crPositionBefore(99, [](float u) { return u < 0.5f; });
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    const float damage = hitDamageWithFire(100.0f, 500.0f, 30, "Tanker", 50.0f, 2.5f);
    ASSERT_EQ(2, crDrawsSince(before));
    // The two draws above show that the fire broke out. Its least size is 0.2 × 50 / 2.5 = 4, so
    // the total must exceed the plain hit of about 460.2 by at least that; the 0.01 leaves room
    // for rounding.
    EXPECT_GT(damage, combatDamage(1, 100.0f, 500.0f, 30) + 0.2f * 50.0f / 2.5f - 0.01f);
}

TEST(CombatRules, combatResultNameHasThreeNames)
{
    EXPECT_EQ("TargetNotDestroyed", combatResultName(0));
    EXPECT_EQ("TargetDestroyed", combatResultName(1));
    EXPECT_EQ("NoCombat", combatResultName(2));
    // Codes outside 0 to 2 on either side give an empty name.
    EXPECT_EQ("", combatResultName(3));
    EXPECT_EQ("", combatResultName(-1));
}

TEST(CombatRules, ammoNameClassIsTheCodeAfterTheLastUnderscore)
{
    // The tail counts only when it is a known code in capitals, so "11", "sa" and an empty tail
    // give nothing. A name without an underscore is compared whole: "SAR" is a code and "Bomb" is
    // not.
    const std::map<std::string, std::string> cases = {
        {"Mk13_I", "I"}, {"Type93_Long_ST", "ST"}, {"Ohka_11", ""}, {"Bomb", ""},     {"SAR", "SAR"},
        {"x_SA", "SA"},  {"x_sa", ""},             {"x_", ""},       {"x_R_P", "P"}, {"", ""},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(code, ammoNameClass(name)) << name;
}

TEST(CombatRules, countBombsTruncatesItsRunningTotal)
{
    const ObjectAttributeRef ammos = makeObjectAttribute("Ammos");
    crAmmo(ammos, "a_bomb", "Bomb");
    crAmmo(ammos, "b_bomb", "Bomb");
    crAmmo(ammos, "c_shell", "Projectile");
    // 1.5 truncates to 1, then 1 + 1.7 to 2: a sum truncated once would give 3.
    EXPECT_EQ(2, countBombs({{"a_bomb", 1.5f}, {"b_bomb", 1.7f}, {"c_shell", 9.0f}, {"d_unknown", 4.0f}}, ammos));
    // Without ammunition entries no name can be recognised as a bomb, however many are in stock.
    EXPECT_EQ(0, countBombs({{"a_bomb", 3.0f}}, ObjectAttributeRef()));
}

TEST(CombatRules, findClassedAmmoStopsAtAClassedTorpedo)
{
    const ObjectAttributeRef ammos = makeObjectAttribute("Ammos");
    crAmmo(ammos, "a_Torp_I", "Torpedo");
    crAmmo(ammos, "b_Rocket_R", "Missile");
    crAmmo(ammos, "Ohka_11", "Missile");
    crAmmo(ammos, "a_Plain", "Bomb");
    struct Case
    {
        const char* label;
        std::map<std::string, float> stock;
        const char* found;
        const char* code;
    };
    // The stock is a std::map, so it is walked in name order and the prefixes a_ and b_ fix what
    // is met first. A stock of 0.5 counts as none. The code can be set although no node is
    // returned: a classed torpedo ends the search with "I", and a classed name without an entry
    // still gives "P".
    const Case cases[] = {
        {"torpedo first ends the search", {{"a_Torp_I", 2.0f}, {"b_Rocket_R", 3.0f}}, nullptr, "I"},
        {"an empty torpedo is passed over", {{"a_Torp_I", 0.5f}, {"b_Rocket_R", 3.0f}}, "b_Rocket_R", "R"},
        {"unclassed names are passed over", {{"a_Plain", 4.0f}, {"b_Rocket_R", 1.0f}}, "b_Rocket_R", "R"},
        {"a piloted bomb counts", {{"Ohka_11", 1.0f}}, "Ohka_11", ""},
        {"classed but without an entry", {{"z_Missing_P", 1.0f}}, nullptr, "P"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Starts with a stale text so that the piloted bomb's row, which expects an empty code,
        // proves that the search overwrites it.
        std::string code = "old";
        const ObjectAttributeRef node = findClassedAmmo(c.stock, ammos, code);
        if (c.found == nullptr)
            EXPECT_FALSE(node);
        else
            EXPECT_EQ(getChildObject(ammos, c.found, false).get(), node.get());
        EXPECT_EQ(c.code, code);
    }
}

TEST(CombatRules, findTorpedoAmmoSkipsTheSACode)
{
    const ObjectAttributeRef ammos = makeObjectAttribute("Ammos");
    crAmmo(ammos, "a_Torp_SA", "Torpedo");
    crAmmo(ammos, "b_Torp_Long", "Torpedo");
    crAmmo(ammos, "c_Bomb", "Bomb");
    std::string code;
    const ObjectAttributeRef node = findTorpedoAmmo({{"a_Torp_SA", 2.0f}, {"b_Torp_Long", 1.0f}}, ammos, code);
    EXPECT_EQ(getChildObject(ammos, "b_Torp_Long", false).get(), node.get());
    EXPECT_EQ("Long", code);
    // With only the "SA" torpedo in stock the result is null, yet its code is still handed back,
    // so a caller has to test the node and not the code.
    code.clear();
    EXPECT_FALSE(findTorpedoAmmo({{"a_Torp_SA", 2.0f}, {"c_Bomb", 1.0f}}, ammos, code));
    EXPECT_EQ("SA", code);
}

TEST(CombatRules, fireOrVitalSystemsCheckBurnsOrWrecksByTheCappedHits)
{
    struct Case
    {
        std::int32_t hits;
        std::int32_t armourHits;
        float fuelProtection;
        // Each counted hit adds 0.025, divided by 11 plus a tenth of the fuel protection: 4 hits
        // with protection 5 give 0.1 / 11.5, about 0.0087.
        double fire;
        // Each counted armour hit adds 0.01: 3 give 0.03, while 25 are held at 10 and give 0.1.
        double wreck;
    };
    // Ten hits of each kind are the most that count.
    const Case cases[] = {{10, 10, 0.0f, 0.25 / 11.0, 0.1},
                          {40, 25, 0.0f, 0.25 / 11.0, 0.1},
                          {10, 3, 10.0f, 0.25 / 12.0, 0.03},
                          {4, 0, 5.0f, 0.1 / 11.5, 0.0},
                          {0, 0, 0.0f, 0.0, 0.0}};
    for (const Case& c : cases)
        for (const std::uint32_t seed : {3u, 17u, 2024u})
        {
            OgreExt::Math::buildRandTable(seed);
            // Every table position in turn, so that both draws fall on each
            // side of their chance.
            for (int step = 0; step < 400; ++step)
            {
                const std::uint16_t before = OgreExt::Math::GetRandomPos();
                const double first = OgreExt::Math::UnitRandom();
                const double second = OgreExt::Math::UnitRandom();
                OgreExt::Math::SetRandomPos(before);
                // Fire and wreck both return 1, so the result alone can't tell them apart. The
                // number of draws can: a fire ends the check after the first one.
                const int want = first < c.fire ? 1 : (second < c.wreck ? 1 : 0);
                ASSERT_EQ(fireOrVitalSystemsCheck(c.hits, c.armourHits, c.fuelProtection), want)
                    << c.hits << " " << c.armourHits << " seed " << seed << " step " << step;
                EXPECT_EQ(crDrawsSince(before), first < c.fire ? 1 : 2);
                // The check used one or two draws, so the position is restored and moved on by
                // exactly one; otherwise some starting positions would be passed over.
                OgreExt::Math::SetRandomPos(before);
                OgreExt::Math::UnitRandom();
            }
        }
}
