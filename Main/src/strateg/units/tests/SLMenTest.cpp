/*
 * Checks the basic bookkeeping of an SLMen pool: adding, moving and removing men, their mood and
 * experience, saving, and the training and building work that raises them. Counts are kept by kind
 * and level, and the pool's single mood changes when men join or rest, so the tests compare cells,
 * totals and mood together. Tests that need rates or expenses create an SLUnitTestHost with its
 * own parameters before they call the pool. Saved trees are compared as text, and a
 * ScriptTestEnvironment captures the log where a warning is expected.
 */
#include "QMCC.h"
#include "SLMen.h"
#include "SLRandom.h"
#include "SLUnitCrewTestSupport.h"
#include "ScriptTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
SLMen menWithMood(float mood)
{
    SLMen men;
    men.setMood(mood);
    return men;
}
}

TEST(SLMen, AddMenAveragesTheMoodByCount)
{
    struct Case
    {
        std::int32_t count;
        float mood;
        float expected;
    };
    // 30 men at 0.5 and 10 at 1.0 average 25 / 40 = 0.625. A count of 0 or -3 must leave both the
    // mood and the total alone.
    for (const Case& c : {Case{10, 1.0f, 0.625f}, Case{0, 1.0f, 0.5f}, Case{-3, 1.0f, 0.5f}})
    {
        SLMen men = menWithMood(0.5f);
        men.addMen(0, 0, 30, 0.5f);
        men.addMen(0, 1, c.count, c.mood);
        EXPECT_FLOAT_EQ(men.getMood(), c.expected) << c.count;
        EXPECT_EQ(men.getTotal(), 30 + std::max(c.count, 0));
    }
}

TEST(SLMen, TransferMovesHighestLevelsFirst)
{
    SLMen source = menWithMood(0.5f);
    source.addMen(2, 0, 5, 0.5f);
    source.addMen(2, 3, 2, 0.5f);
    source.addMen(2, 4, 1, 0.5f);
    SLMen target;
    // Four of the eight soldiers move: the one at level 4, both at level 3, then a single recruit
    // to fill the request.
    EXPECT_EQ(target.transfer(source, 2, 4), 4);
    EXPECT_EQ(target.getMen(2, 4), 1);
    EXPECT_EQ(target.getMen(2, 3), 2);
    EXPECT_EQ(target.getMen(2, 0), 1);
    EXPECT_EQ(source.getKindCount(2), 4);
    // Asking for more than the source has moves what is there, and the return value tells how many
    // that was.
    EXPECT_EQ(target.transfer(source, 2, 100), 4);
    EXPECT_EQ(source.getTotal(), 0);
}

TEST(SLMen, ScaleRemovesTheRoundedShareOfEveryCell)
{
    struct Case
    {
        float share;
        std::int32_t left0;
        std::int32_t left1;
    };
    // A tenth of 3 men rounds to 0 and half of them, 1.5, rounds to 2, which leaves 3 and 1. A
    // share above 1 takes everybody and must not push a count below zero.
    for (const Case& c : {Case{0.1f, 18, 3}, Case{0.5f, 10, 1}, Case{1.0f, 0, 0}, Case{2.0f, 0, 0}})
    {
        SLMen men;
        men.addMen(0, 0, 20, 0.5f);
        men.addMen(1, 4, 3, 0.5f);
        men.scale(c.share);
        EXPECT_EQ(men.getMen(0, 0), c.left0) << c.share;
        EXPECT_EQ(men.getMen(1, 4), c.left1) << c.share;
        EXPECT_EQ(men.getTotal(), c.left0 + c.left1) << c.share;
    }
}

TEST(SLMen, NegativeRemovalIsRefused)
{
    ScriptTestEnvironment env;
    SLMen men;
    men.addMen(3, 2, 4, 0.5f);
    // A negative count has to be caught, because subtracting -1 would add a man. The call returns
    // 0 and writes to the log.
    EXPECT_EQ(men.removeMen(3, 2, -1, true), 0);
    EXPECT_EQ(men.getMen(3, 2), 4);
    EXPECT_TRUE(env.log.contains("SLMen::removeMen"));
    // Asking for 10 out of 4 removes and returns 4. The kind is empty after that, which
    // removeOneMan reports as -1 instead of a level.
    EXPECT_EQ(men.removeFromKind(3, 10, true), 4);
    EXPECT_EQ(men.removeOneMan(3), -1);
}

TEST(SLMen, SaveLoadSaveIsEqual)
{
    SLMen men = menWithMood(0.7f);
    men.addMen(0, 1, 12, 0.7f);
    men.addMen(2, 4, 40, 0.7f);
    men.setExpModificator(0.125f);
    men.updateExperience();
    const ObjectAttributeRef first = makeObjectAttribute("Unit");
    ASSERT_TRUE(men.save(first));
    const ObjectAttributeRef node = getChildObject(first, "Men", false);
    // The totals keep a place for all four kinds, while "People" gets a row just for kinds that
    // have men, so "1" must be missing.
    EXPECT_EQ(node->getChild("TotalInKind")->toString(), "12_0_40_0_");
    const ObjectAttributeRef people = getChildObject(node, "People", false);
    EXPECT_TRUE(people->getChild("0"));
    EXPECT_FALSE(people->getChild("1"));
    EXPECT_EQ(people->getChild("2")->toString(), "0_0_0_0_40_");

    SLMen copy;
    ASSERT_TRUE(copy.load(first));
    EXPECT_EQ(copy.getMen(2, 4), 40);
    EXPECT_FLOAT_EQ(copy.getMood(), 0.7f);
    const ObjectAttributeRef second = makeObjectAttribute("Unit");
    ASSERT_TRUE(copy.save(second));
    // Comparing the whole text also covers the fields that the checks above do not read one by
    // one, such as the modificator.
    EXPECT_EQ(QMCC::saveTreeToText(first), QMCC::saveTreeToText(second));
}

// The engineers' experience paces the building work: a loaded base must
// build at the pace the saved one would.
TEST(SLMen, theExperienceOfEachKindLoadsExactly)
{
    // Moods such as 1.0f / 3.0f have no short decimal form, so a value rounded on its way through
    // the text would show up in the exact comparison below.
    for (const float mood : {1.0f / 3.0f, 0.7f, 0.123f})
    {
        SCOPED_TRACE(mood);
        SLMen men = menWithMood(mood);
        men.addMen(3, 2, 7, mood);
        men.addMen(3, 4, 6, mood);
        men.updateExperience();
        const ObjectAttributeRef saved = makeObjectAttribute("Base");
        ASSERT_TRUE(men.save(saved));
        SLMen copy;
        ASSERT_TRUE(copy.load(saved));
        EXPECT_EQ(men.getCommonExpInKind(3), copy.getCommonExpInKind(3));
    }
}

TEST(SLMen, LoadOfMalformedCountsStaysInTheTables)
{
    ScriptTestEnvironment env;
    const ObjectAttributeRef section = makeObjectAttribute("Base");
    const ObjectAttributeRef men = getChildObject(section, "Men", true);
    // The rows are malformed in both directions. Six totals are more than the four kinds, "1_2_"
    // is shorter than the five levels and leaves the rest at 0, and the last row has a sixth
    // value, 7, that must not be stored.
    writeChildValue<StringAttribute>(men, "TotalInKind", "3_0_2_0_9_9_");
    const ObjectAttributeRef people = getChildObject(men, "People", true);
    writeChildValue<StringAttribute>(people, "0", "1_2_");
    writeChildValue<StringAttribute>(people, "2", "0_0_0_0_2_7_");
    SLMen pool;
    EXPECT_TRUE(pool.load(section));
    EXPECT_EQ(pool.getMen(0, 0), 1);
    EXPECT_EQ(pool.getMen(0, 1), 2);
    EXPECT_EQ(pool.getMen(0, 4), 0);
    EXPECT_EQ(pool.getMen(2, 4), 2);
    EXPECT_TRUE(env.log.contains("fewer than five"));
    EXPECT_TRUE(env.log.contains("more than four"));
    // A section without a "Men" child is a failed load, unlike the malformed rows, which load with
    // warnings.
    EXPECT_FALSE(pool.load(makeObjectAttribute("Empty")));
}

TEST(SLMen, ExperienceAndRest)
{
    SLMen men = menWithMood(0.5f);
    EXPECT_FLOAT_EQ(men.getExperience(0), 0.0f);
    men.addMen(0, 0, 1, 0.5f);
    men.addMen(0, 4, 1, 0.5f);
    // One recruit counts 0 and one elite man 1, so the kind's experience is 0.5.
    EXPECT_FLOAT_EQ(men.getExperience(0), 0.5f);
    // factor 0.5 × 0.6 − 0.3 + 1 = 1; (1 + 5) / 2 men.
    EXPECT_FLOAT_EQ(men.getCommonExp(), 3.0f);
    EXPECT_FLOAT_EQ(men.getCommonExpInKind(0), 3.0f);
    // Rest is expected to end at a mood of 0.8. The call that gets there still returns true, and
    // the next one has nothing to add and returns false.
    EXPECT_TRUE(men.rest(10.0));
    EXPECT_FLOAT_EQ(men.getMood(), 0.8f);
    EXPECT_FALSE(men.rest(1.0));
}

TEST(SLMen, TrainingNamesAndIndices)
{
    struct Case
    {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"Theory", 0}, Case{"Shooting", 1}, Case{"Hard", 2}})
    {
        EXPECT_EQ(SLMen::getTrainingIndex(c.name), c.index);
        EXPECT_EQ(SLMen::getTrainingName(c.index), c.name);
    }
    // An unknown name gives 0, the same index as "Theory", so a caller cannot tell the two apart
    // by the result. An index outside 0 to 2 gives an empty name.
    EXPECT_EQ(SLMen::getTrainingIndex("Swimming"), 0);
    EXPECT_EQ(SLMen::getTrainingName(3), "");
    EXPECT_EQ(SLMen::getTrainingName(-1), "");
}

TEST(SLMen, CanTrainNeedsMenOfALevelWithARate)
{
    struct Case
    {
        const char* name;
        int kind;
        int level;
        const char* training;
        bool expected;
    };
    // Having men is not enough, since their level also needs a rate above 0 for the chosen
    // training. Kind -1 is this table's mark for an empty pool and is not passed to addMen.
    const Case cases[] = {{"recruits, theory", 0, 0, "Theory", true},
                          {"recruits, shooting rate 0", 0, 0, "Shooting", false},
                          {"prepared, hard", 2, 1, "Hard", true},
                          {"prepared, theory rate 0", 2, 1, "Theory", false},
                          {"elite, no rate", 1, 4, "Hard", false},
                          {"nobody", -1, 0, "Theory", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLUnitTestHost host("<root><object name=\"GameParams\">" SL_CREW_TEST_TRAINING "</object></root>");
        SLMen men;
        if (c.kind >= 0)
            men.addMen(c.kind, c.level, 3, 0.5f);
        EXPECT_EQ(men.canTrain(c.training), c.expected);
    }
    SLUnitTestHost none("<root><object name=\"GameParams\"/></root>");
    SLMen recruits;
    recruits.addMen(0, 0, 3, 0.5f);
    EXPECT_FALSE(recruits.canTrain("Theory")) << "without rates nobody trains";
}

TEST(SLMen, TrainStepRaisesPreparedMenBeforeRecruits)
{
    struct Case
    {
        const char* name;
        std::int32_t recruits;
        std::int32_t prepared;
        const char* training;
        double hours;
        std::array<std::int32_t, 3> after;   // Recruit, Prepared, BattleHardened
        bool more;
    };
    // Recruits: Theory 10 %, Shooting 0, Hard 5 % an hour; Prepared: Hard 4 %.
    const Case cases[] = {
        {"a fifth of the recruits in two hours", 100, 0, "Theory", 2.0, {80, 20, 0}, true},
        {"a slow step still raises one", 10, 0, "Theory", 0.1, {9, 1, 0}, true},
        {"hard training raises both levels once", 100, 50, "Hard", 1.0, {95, 53, 2}, true},
        {"no recruits, no theory", 0, 10, "Theory", 5.0, {0, 10, 0}, false},
        {"hard training runs out of men", 0, 10, "Hard", 100.0, {0, 0, 10}, false},
        {"a rate of 0 raises nobody", 10, 0, "Shooting", 5.0, {10, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLUnitTestHost host("<root><object name=\"GameParams\">" SL_CREW_TEST_TRAINING "</object></root>");
        SLMen men;
        men.addMen(3, 0, c.recruits, 0.5f);
        men.addMen(3, 1, c.prepared, 0.5f);

        // The result tells whether men of a trainable level remain, not whether somebody rose:
        // recruits at a rate of 0 still give true. A loop that waits for false therefore needs a
        // limit of its own.
        EXPECT_EQ(c.more, men.trainStep(c.training, c.hours));

        // The extra parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ(c.after, (std::array<std::int32_t, 3>{men.getMen(3, 0), men.getMen(3, 1), men.getMen(3, 2)}));
        EXPECT_EQ(c.recruits + c.prepared, men.getTotal());
    }
}

TEST(SLMen, TrainingExpensesByTrainingKindAndColumn)
{
    SLUnitTestHost host("<root><object name=\"GameParams\"><object name=\"TrainingExpenses\">"
                        "<object name=\"Hard_Pilots\"><float name=\"Money\" value=\"2\"/>"
                        "<float name=\"Oil\" value=\"3\"/><float name=\"Ammo\" value=\"4\"/></object>"
                        "</object></object></root>");
    // The arguments are training, kind and column. Training 2 and kind 1 form the key
    // "Hard_Pilots", and columns 0 to 2 read Money, Oil and Ammo. The three different values show
    // up a swapped column, and whatever is not found costs 0.
    EXPECT_EQ(2.0f, SLMen::getTrainingExpense(2, 1, 0));
    EXPECT_EQ(3.0f, SLMen::getTrainingExpense(2, 1, 1));
    EXPECT_EQ(4.0f, SLMen::getTrainingExpense(2, 1, 2));
    EXPECT_EQ(0.0f, SLMen::getTrainingExpense(2, 0, 0)) << "another kind";
    EXPECT_EQ(0.0f, SLMen::getTrainingExpense(0, 1, 0)) << "another training";
    EXPECT_EQ(0.0f, SLMen::getTrainingExpense(2, 1, 3)) << "no such column";
    EXPECT_EQ(0.0f, SLMen::getTrainingExpense(7, 1, 0)) << "no such training";
}

TEST(SLMen, BuildingWorkRaisesEngineersFromTheVeteransDown)
{
    struct Case
    {
        const char* name;
        std::int32_t work;
        std::array<std::int32_t, 5> before;
        std::array<std::int32_t, 5> after;
    };
    // Building rates: Recruit 45 %, Prepared 25 %, BattleHardened 22 %, Veteran 7 % a unit of
    // work share; 6300 units shared by 210 engineers are a share of 1.
    const Case cases[] = {
        {"each level once, the veterans first", 6300, {90, 50, 20, 50, 0}, {50, 78, 28, 51, 3}},
        {"no work, nobody", 0, {90, 50, 20, 50, 0}, {90, 50, 20, 50, 0}},
        {"a share below one man", 1, {10, 0, 0, 0, 0}, {10, 0, 0, 0, 0}},
        {"no engineers", 300, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLUnitTestHost host("<root><object name=\"GameParams\"><object name=\"Training\">"
                            "<object name=\"Recruit\"><integer name=\"Building\" value=\"45\"/></object>"
                            "<object name=\"Prepared\"><integer name=\"Building\" value=\"25\"/></object>"
                            "<object name=\"BattleHardened\"><integer name=\"Building\" value=\"22\"/></object>"
                            "<object name=\"Veteran\"><integer name=\"Building\" value=\"7\"/></object>"
                            "</object></object></root>");
        SLMen men;
        for (int level = 0; level < SLMen::LEVELS; ++level)
            men.addMen(3, level, c.before[std::size_t(level)], 0.5f);
        // Soldiers with another mood give the pool a mixed one, so the test can see that the work
        // touches neither their count nor the mood.
        men.addMen(2, 0, 40, 0.9f);
        const float mood = men.getMood();

        men.gainBuildingExperience(c.work, 1.0f);

        std::array<std::int32_t, 5> after{};
        for (int level = 0; level < SLMen::LEVELS; ++level)
            after[std::size_t(level)] = men.getMen(3, level);
        EXPECT_EQ(c.after, after);
        EXPECT_EQ(40, men.getMen(2, 0));
        EXPECT_FLOAT_EQ(mood, men.getMood());
    }
}

// A pool made with its mood keeps the campaign's stream where it was: a
// battle's crews must not change what the campaign draws next.
TEST(SLMen, APoolWithAGivenMoodDrawsNothingAndKeepsTheMoodInRange)
{
    // The pools below are not handed this object, yet the drawing constructor moves its state. It
    // therefore has to exist before they are made.
    SLRandom random(12345);
    const std::uint64_t before = random.getState();
    struct Case
    {
        float given;
        float kept;
    };
    // A given mood is kept between 0.01 and 1.0, so 0 is raised to 0.01 and 1.5 is cut to 1.0.
    for (const Case& c : {Case{0.6f, 0.6f}, Case{0.0f, 0.01f}, Case{1.5f, 1.0f}})
    {
        const SLMen men(c.given);
        EXPECT_FLOAT_EQ(men.getMood(), c.kept) << c.given;
        EXPECT_EQ(men.getTotal(), 0);
        EXPECT_FLOAT_EQ(men.getCommonExp(), 0.0f);
    }
    EXPECT_EQ(random.getState(), before);
    // The drawing constructor moves the stream: the check above can fail.
    const SLMen drawn;
    EXPECT_NE(random.getState(), before);
}
