/*
 * Checks how an SLMen pool changes through promotion, landing fights, random losses, training
 * estimates and battles, and that its experience survives saving. A pool is a table of counts by
 * kind and level, so the tests fill one row with menPool, run one operation and read the row back
 * with menRowOf. Skills and rates come from game parameters written as XML, and the SLUnitTestHost
 * that serves them has to exist before the operation and live through it. Most expected rows
 * follow from truncated shares, and totals are compared too because promotion must not create or
 * lose men.
 */
#include "QMCC.h"
#include "SLMen.h"
#include "SLUnitCrewTestSupport.h"
#include "ScriptTestSupport.h"
#include "TreeValues.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
using MenRow = std::array<std::int32_t, SLMen::LEVELS>;

// These are indices into the kind table. They also pick the parameter names: skills are looked up
// under keys such as "Seamen_0", made of the kind's name and the level.
constexpr int POOL_SEAMEN = 0;
constexpr int POOL_SOLDIERS = 2;

// Landing skills of every kind and level: `skill`, except Soldiers' level
// `zeroLevel` (-1 none), which has 0.
std::string landingSkillsXml(const char* skill, int zeroLevel = -1)
{
    std::string xml = "<object name=\"PeopleLandingSkills\">";
    for (int kind = 0; kind < SLMen::KINDS; ++kind)
        for (int level = 0; level < SLMen::LEVELS; ++level)
        {
            // The zero is given to soldiers alone, so attackers and defenders of that kind share
            // the gap while other kinds keep their skill.
            const bool zero = kind == POOL_SOLDIERS && level == zeroLevel;
            xml += "<object name=\"" + SLMen::getKindName(kind) + "_" + std::to_string(level)
                   + "\"><float name=\"Skill\" value=\"" + (zero ? "0" : skill) + "\"/></object>";
        }
    return xml + "</object>";
}

std::string menParams(const std::string& body)
{
    return "<root><object name=\"GameParams\">" + body + "</object></root>";
}

SLMen menPool(int kind, const MenRow& row)
{
    SLMen men;
    for (int level = 0; level < SLMen::LEVELS; ++level)
        men.addMen(kind, level, row[std::size_t(level)], 0.5f);
    return men;
}

MenRow menRowOf(const SLMen& men, int kind)
{
    MenRow row{};
    for (int level = 0; level < SLMen::LEVELS; ++level)
        row[std::size_t(level)] = men.getMen(kind, level);
    return row;
}
}

TEST(SLMenBattle, PromoteShareMovesTheTruncatedShareOneLevel)
{
    struct Case
    {
        const char* name;
        int level;
        float percent;
        MenRow after;
    };
    // Half of 9 is 4.5 and moves 4 men; 5 percent of 9 is 0.45 and moves nobody. Level 4 is the
    // highest, so its men have nowhere to go.
    const Case cases[] = {
        {"elite rise no further", 4, 50.0f, {0, 0, 0, 0, 9}},
        {"half of nine is four", 3, 50.0f, {0, 0, 0, 5, 4}},
        {"a share below one man", 0, 5.0f, {9, 0, 0, 0, 0}},
        {"all of them", 1, 100.0f, {0, 0, 9, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MenRow before{};
        before[std::size_t(c.level)] = 9;
        SLMen men = menPool(POOL_SEAMEN, before);
        // Set after the pool is filled, because addMen mixes the mood of the newcomers into that
        // of the pool. Promotion must leave the 0.3 alone, since nobody joins.
        men.setMood(0.3f);
        men.promoteShare(POOL_SEAMEN, c.level, c.percent);
        EXPECT_EQ(c.after, menRowOf(men, POOL_SEAMEN));
        EXPECT_FLOAT_EQ(0.3f, men.getMood());
        EXPECT_EQ(9, men.getTotal());
    }
}

TEST(SLMenBattle, LandingStrengthTruncatesLevelByLevel)
{
    struct Case
    {
        const char* name;
        const char* skill;
        MenRow men;
        std::int32_t strength;
    };
    // At skill 0.5 the row gives 1.5, 1.5 and 0.5. Cutting level by level leaves 1 + 1 + 0 = 2,
    // while cutting the sum of 3.5 once would give 3.
    const Case cases[] = {
        {"each level's half is cut before the next is added", "0.5", {3, 3, 0, 0, 1}, 2},
        {"whole skills add up", "1.0", {3, 3, 0, 0, 1}, 7},
        {"no men", "2.0", {0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLUnitTestHost host(menParams(landingSkillsXml(c.skill)));
        EXPECT_EQ(c.strength, menPool(POOL_SEAMEN, c.men).getLandingStrength(POOL_SEAMEN));
    }
    // Parameters without any skills count as skill 0, so 25 men still have no strength.
    SLUnitTestHost none(menParams(""));
    EXPECT_EQ(0, menPool(POOL_SEAMEN, {5, 5, 5, 5, 5}).getLandingStrength(POOL_SEAMEN)) << "no skills, no strength";
}

TEST(SLMenBattle, LandingSkillsOutsideReasonStayInBounds)
{
    {
        ScriptTestEnvironment env;
        // A negative skill must count as 0 instead of lowering the strength, and the log has to
        // name the entry. The inner scope ends this host before the next one is made.
        SLUnitTestHost host(menParams(landingSkillsXml("-1")));
        EXPECT_EQ(0, menPool(POOL_SEAMEN, {5, 5, 5, 5, 5}).getLandingStrength(POOL_SEAMEN));
        EXPECT_TRUE(env.log.contains("Seamen_0"));
    }
    // A thousand men at 1e30 are far beyond a 32-bit integer, so the strength has to be bounded
    // before it is converted. The test asks for more than 1000000000 to rule out a wrapped or zero
    // result.
    SLUnitTestHost host(menParams(landingSkillsXml("1e30")));
    SLMen huge = menPool(POOL_SOLDIERS, {1000, 0, 0, 0, 1000});
    const std::int32_t strength = huge.getLandingStrength(POOL_SOLDIERS);
    EXPECT_GT(strength, 1000000000);
    SLMen defenders = menPool(POOL_SOLDIERS, {3, 0, 0, 0, 0});
    huge.landingFight(POOL_SOLDIERS, defenders, -1);
    // Every man is worth more than the bounded strength, so nobody falls,
    // and no count goes below zero.
    EXPECT_EQ(3, defenders.getTotal());
    EXPECT_EQ(2000, huge.getTotal());
}

TEST(SLMenBattle, LandingFightCostsBothSidesTheSmallerStrength)
{
    struct Case
    {
        const char* name;
        MenRow attackers;
        MenRow defenders;
        int zeroLevel;
        std::int32_t cap;
        MenRow attackersAfter;
        MenRow defendersAfter;
    };
    // At skill 1.0 a man is worth 1. Both sides lose the smaller strength, bounded by the cap,
    // where -1 means no cap. Defenders {5, 0, 0, 0, 8} are worth 13, so 30 attackers drop to 17.
    // With a cap of 4 the attackers lose 4, but the defenders lose 4 at level 0 and 4 again at
    // level 4. In the last case the level 0 men add no strength, so the fight costs 5 and falls on
    // level 1 of both sides.
    const Case cases[] = {
        {"the stronger side keeps the difference", {30, 0, 0, 0, 0}, {20, 0, 0, 0, 0}, -1, -1, {10, 0, 0, 0, 0},
         {0, 0, 0, 0, 0}},
        {"a cap bounds the losses", {30, 0, 0, 0, 0}, {20, 0, 0, 0, 0}, -1, 5, {25, 0, 0, 0, 0},
         {15, 0, 0, 0, 0}},
        // Each level meets the whole fight, as the landing rules have it.
        {"every level meets the whole fight", {30, 0, 0, 0, 0}, {5, 0, 0, 0, 8}, -1, -1, {17, 0, 0, 0, 0},
         {0, 0, 0, 0, 0}},
        {"and the whole cap", {30, 0, 0, 0, 0}, {5, 0, 0, 0, 8}, -1, 4, {26, 0, 0, 0, 0}, {1, 0, 0, 0, 4}},
        {"a level without skill loses nobody", {0, 10, 0, 0, 0}, {5, 5, 0, 0, 0}, 0, -1, {0, 5, 0, 0, 0},
         {5, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLUnitTestHost host(menParams(landingSkillsXml("1.0", c.zeroLevel)));
        SLMen attackers = menPool(POOL_SOLDIERS, c.attackers);
        SLMen defenders = menPool(POOL_SOLDIERS, c.defenders);

        attackers.landingFight(POOL_SOLDIERS, defenders, c.cap);

        EXPECT_EQ(c.attackersAfter, menRowOf(attackers, POOL_SOLDIERS));
        EXPECT_EQ(c.defendersAfter, menRowOf(defenders, POOL_SOLDIERS));
        // The total and the count by kind have to agree with the cells after the losses, so both
        // are compared with the sum of the row.
        std::int32_t left = 0;
        for (std::int32_t n : c.defendersAfter)
            left += n;
        EXPECT_EQ(left, defenders.getTotal());
        EXPECT_EQ(left, defenders.getKindCount(POOL_SOLDIERS));
    }
}

TEST(SLMenBattle, LandingFightNeedsStrengthOnBothSides)
{
    SLUnitTestHost host(menParams(landingSkillsXml("1.0")));
    SLMen attackers = menPool(POOL_SEAMEN, {30, 0, 0, 0, 0});
    // The defending pool holds seamen and no soldiers, so its defence is 0 and neither side loses
    // anyone.
    SLMen sailorsOnly = menPool(POOL_SEAMEN, {20, 0, 0, 0, 0});
    attackers.landingFight(POOL_SEAMEN, sailorsOnly, -1);
    EXPECT_EQ(30, attackers.getTotal()) << "only soldiers defend";
    EXPECT_EQ(20, sailorsOnly.getTotal());

    // An empty attacking pool has no strength, and the 20 soldiers facing it must stay unharmed.
    SLMen nobody;
    SLMen defenders = menPool(POOL_SOLDIERS, {20, 0, 0, 0, 0});
    nobody.landingFight(POOL_SEAMEN, defenders, -1);
    EXPECT_EQ(20, defenders.getTotal());
}

TEST(SLMenBattle, RandomLossesComeFromTheSynchronisedStream)
{
    SLMen whole = menPool(POOL_SEAMEN, {10, 0, 0, 0, 0});
    whole.addMen(POOL_SOLDIERS, 4, 3, 0.5f);
    // The pool holds 10 + 3 = 13 men, so 13 is exactly the limit at which it is emptied.
    whole.removeRandomMen(13);
    EXPECT_EQ(0, whole.getTotal()) << "the whole pool or more empties it";

    SLMen tooMany = menPool(POOL_SEAMEN, {4, 0, 0, 0, 0});
    tooMany.removeRandomMen(1000);
    EXPECT_EQ(0, tooMany.getTotal());

    std::array<std::int32_t, 2> left{};
    for (std::int32_t& total : left)
    {
        // Rebuilding the table from the same seed before each round restarts the draws. Without it
        // the second round would go on where the first stopped and could lose other men.
        OgreExt::Math::buildRandTable(77);
        SLMen men;
        for (int kind = 0; kind < SLMen::KINDS; ++kind)
            for (int level = 0; level < SLMen::LEVELS; ++level)
                men.addMen(kind, level, 5, 0.5f);
        men.removeRandomMen(7);
        total = men.getTotal();
        // Twenty cells of 5 make 100 men. Removing 7 leaves at most 93, and since a draw can take
        // a cell of 5 when a single man is still due, up to 4 more may go, down to 89.
        EXPECT_LE(total, 93);
        EXPECT_GE(total, 93 - 4) << "a draw takes at most five men";
    }
    EXPECT_EQ(left[0], left[1]) << "the same seed loses the same men";

    // Two men in a single cell: most draws miss, and the tries still end.
    SLMen sparse = menPool(POOL_SEAMEN, {0, 0, 0, 0, 2});
    sparse.removeRandomMen(1);
    const std::int32_t after = sparse.getTotal();
    EXPECT_TRUE(after == 0 || after == 2) << "a hit takes the whole cell of two: " << after;
    // A negative request must neither remove men nor add them.
    sparse.removeRandomMen(-3);
    EXPECT_EQ(after, sparse.getTotal());
}

TEST(SLMenBattle, AverageExperienceCountsOnlyKindsWithExperience)
{
    struct Case
    {
        const char* name;
        MenRow seamen;
        MenRow soldiers;
        float expected;
    };
    // Level 4 counts as 1.0 and level 2 as 0.5, so two such kinds average 0.75. Recruits count as
    // 0, and their kind is left out of the divisor: the second case stays at 1.0 and does not fall
    // to 0.5.
    const Case cases[] = {
        {"two kinds", {0, 0, 0, 0, 4}, {0, 0, 4, 0, 0}, 0.75f},
        {"recruits add nothing and are not counted", {0, 0, 0, 0, 4}, {4, 0, 0, 0, 0}, 1.0f},
        {"nobody", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLMen men = menPool(POOL_SEAMEN, c.seamen);
        for (int level = 0; level < SLMen::LEVELS; ++level)
            men.addMen(POOL_SOLDIERS, level, c.soldiers[std::size_t(level)], 0.5f);
        EXPECT_FLOAT_EQ(c.expected, men.getAverageExperience());
    }
}

TEST(SLMenBattle, TrainingTimeStepsACopyUntilNobodyIsLeft)
{
    struct Case
    {
        const char* name;
        int training;
        MenRow engineers;
        float hours;
    };
    // Theory raises a tenth of the recruits an hour, at least one a step;
    // Shooting raises nobody; elite cannot be trained.
    const Case cases[] = {
        {"no such training", 3, {10, 0, 0, 0, 0}, 0.0f},
        {"nobody to train, theory", 0, {0, 0, 0, 0, 7}, 50.0f / 60.0f},
        {"nobody to train, shooting", 1, {0, 0, 0, 0, 7}, 100.0f / 60.0f},
        {"nobody to train, hard", 2, {0, 0, 0, 0, 7}, 200.0f / 60.0f},
        {"one recruit a step", 0, {10, 0, 0, 0, 0}, 10.0f * 50.0f / 60.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLUnitTestHost host(menParams(SL_CREW_TEST_TRAINING));
        const SLMen men = menPool(3, c.engineers);
        EXPECT_NEAR(c.hours, men.estimateTrainingTime(c.training), 1e-3f);
        EXPECT_EQ(c.engineers, menRowOf(men, 3)) << "the pool itself is not trained";
    }
}

TEST(SLMenBattle, TrainingTimeOfAZeroRateStopsWithAWarning)
{
    ScriptTestEnvironment env;
    SLUnitTestHost host(menParams(SL_CREW_TEST_TRAINING));
    const SLMen men = menPool(0, {10, 0, 0, 0, 0});
    // A rate of 0 never uses up the recruits, so stepping until nobody is left would not end. The
    // estimate stops after 10000 steps of 100 minutes, about 16667 hours, and the log must name
    // the training.
    EXPECT_NEAR(10000.0f * 100.0f / 60.0f, men.estimateTrainingTime(1), 1.0f);
    EXPECT_TRUE(env.log.contains("Shooting"));
    EXPECT_TRUE(env.log.contains("WARNING"));
}

TEST(SLMenBattle, BattleRaisesVeteransFirst)
{
    struct Case
    {
        const char* name;
        const char* rate;
        MenRow before;
        MenRow after;
    };
    // Working from the veterans down keeps a man from rising twice. At 50 percent, 5 veterans
    // become elite, then 5 battle-hardened men refill the veterans, and so on down, which leaves 5
    // recruits. At 100 percent, starting with the recruits instead would carry all 40 men to
    // elite.
    const Case cases[] = {
        {"half of every level, once", "50", {10, 10, 10, 10, 0}, {5, 10, 10, 10, 5}},
        {"everybody rises exactly one level", "100", {10, 10, 10, 10, 0}, {0, 10, 10, 10, 10}},
        {"no rate, no change", "0", {10, 10, 10, 10, 0}, {10, 10, 10, 10, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string training = "<object name=\"Training\">";
        for (const char* level : {"Recruit", "Prepared", "BattleHardened", "Veteran"})
            training += std::string("<object name=\"") + level + "\"><integer name=\"Battle\" value=\"" + c.rate
                        + "\"/></object>";
        SLUnitTestHost host(menParams(training + "</object>"));
        SLMen men = menPool(1, c.before);
        // Four soldiers stand beside the 40 men of kind 1, so the total has to stay at 44 through
        // the promotions.
        men.addMen(POOL_SOLDIERS, 0, 4, 0.5f);
        men.gainBattleExperience();
        EXPECT_EQ(c.after, menRowOf(men, 1));
        EXPECT_EQ(44, men.getTotal());
    }
}

TEST(SLMenBattle, ExactExperienceSurvivesSaveLoadSave)
{
    const ObjectAttributeRef first = makeObjectAttribute("Unit");
    const ObjectAttributeRef node = getChildObject(first, "Men", true);
    writeChildValue<IntegerAttribute>(node, "Total", 3);
    writeChildValue<StringAttribute>(node, "TotalInKind", "3_0_0_0_");
    // The value has more digits than a six-digit text keeps: 2.34568 would read back as another
    // float. The checks therefore compare exactly, without a tolerance.
    writeChildValue<StringAttribute>(node, "CommonExpInKind", "2.3456789_0_0_0_");
    writeChildValue<StringAttribute>(getChildObject(node, "People", true), "0", "0_0_3_0_0_");
    SLMen men;
    ASSERT_TRUE(men.load(first));
    EXPECT_EQ(2.3456789f, men.getCommonExpInKind(0));
    const ObjectAttributeRef second = makeObjectAttribute("Unit");
    ASSERT_TRUE(men.save(second));
    SLMen copy;
    ASSERT_TRUE(copy.load(second));
    const ObjectAttributeRef third = makeObjectAttribute("Unit");
    ASSERT_TRUE(copy.save(third));
    // The second and third trees come from different pools, so equal text shows that a load loses
    // nothing that save writes.
    EXPECT_EQ(QMCC::saveTreeToText(second), QMCC::saveTreeToText(third));
    EXPECT_EQ(men.getCommonExpInKind(0), copy.getCommonExpInKind(0));
}

// The shipped game parameters: every kind lands with every level, better men
// land better, and a battle raises every level below Elite.
TEST(SLMenBattle, SampleParametersGiveEveryLevelASkillAndABattleRate)
{
    std::ifstream in(std::string(QM_DATA_DIR) + "/arch0000/params/GameParams.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ScriptTestEnvironment env;
    SLUnitTestHost host(text.str());
    for (int kind = 0; kind < SLMen::KINDS; ++kind)
    {
        SCOPED_TRACE(SLMen::getKindName(kind));
        std::int32_t previous = 0;
        for (int level = 0; level < SLMen::LEVELS; ++level)
        {
            MenRow row{};
            // A hundred men of a single level make small skill differences visible after
            // truncation: a skill higher by 0.01 adds one whole point of strength.
            row[std::size_t(level)] = 100;
            const std::int32_t strength = menPool(kind, row).getLandingStrength(kind);
            // Starting from 0, this asks for a positive strength at the lowest level and a
            // strictly higher one at each level after it.
            EXPECT_GT(strength, previous) << SLMen::getLevelName(level);
            previous = strength;
        }
        SLMen men = menPool(kind, {100, 100, 100, 100, 0});
        men.gainBattleExperience();
        const MenRow after = menRowOf(men, kind);
        // The two ends are the clear signs: nobody can rise into level 0, and level 4 starts
        // empty, so its men must have come from the veterans. The middle levels gain and lose at
        // once and are covered by the total.
        EXPECT_LT(after[0], 100);
        EXPECT_GT(after[4], 0);
        EXPECT_EQ(400, men.getTotal());
    }
    EXPECT_FALSE(env.log.contains("ERROR"));
}
