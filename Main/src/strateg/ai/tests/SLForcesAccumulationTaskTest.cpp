/*
 * Tests the task that gathers free formations of one player around a doer until they outweigh the
 * other players' forces in a zone. Each test places forces by position, player and numbers of
 * cruisers and fighters, builds the task and steps it by calling update, which gives true once the
 * task is finished. A step runs the subtasks first; while the side is outweighed it takes on one
 * recruit and may order it to escort the doer. The deficit, the list of recruits and the action
 * queues of the formations show what a step did.
 */
#include "SLAITaskTestWorld.h"

#include "EscortFormationAction.h"
#include "GoToPointAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::uint8_t USA = 0;
constexpr std::uint8_t JAPAN = 1;

// Cruisers hit a fighter with 0.3 each, over the one target; the fighter
// hits the cruisers with 0.5 over their number, weighed over their number.
float cruisersAgainstOneFighter(float cruisers)
{
    // Two cruisers deal 0.3 * 2 = 0.6 and suffer 0.5 / 2 / 2 = 0.125, which leaves 0.475. A single
    // cruiser deals 0.3 and suffers 0.5, which leaves -0.2. The divisor 1.0 is the number of
    // fighters.
    const float dealt = 0.3f * cruisers / 1.0f;
    const float suffered = 0.5f * 1.0f / cruisers / cruisers;
    return dealt - suffered;
}
}

// One recruit or one extra cruiser beside a single doer must give the same value as a doer of two
// cruisers, and both together the value of three. With no opposition in the zone there is nothing
// to weigh, and a fixed constant is returned.
TEST(SLForcesAccumulationTask, theDeficitWeighsTheZonesOtherPlayersAgainstTheDoerItsRecruitsAndTheExtra)
{
    struct Case
    {
        const char* what;
        int doerCruisers;
        bool recruit;
        int extraCruisers;
        int enemyFighters;
        float expected;
    };
    const Case cases[] = {
        {"no other player's formation in the zone", 2, false, 0, 0, SLForcesAccumulationTask::UNOPPOSED_DEFICIT},
        {"two cruisers against one fighter", 2, false, 0, 1, cruisersAgainstOneFighter(2)},
        {"one cruiser against one fighter", 1, false, 0, 1, cruisersAgainstOneFighter(1)},
        {"a recruit fights beside the doer", 1, true, 0, 1, cruisersAgainstOneFighter(2)},
        {"the extra fights beside the doer", 1, false, 1, 1, cruisersAgainstOneFighter(2)},
        {"recruit and extra beside the doer", 1, true, 1, 1, cruisersAgainstOneFighter(3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrategistTaskWorld world;
        // Neither an own formation in the zone nor an enemy outside it
        // counts as opposition.
        world.force(TASK_ZONE_X, 500, USA, 0, 3);
        world.force(100, 500, JAPAN, 4);
        if (c.enemyFighters > 0)
            world.force(TASK_ZONE_X, 100, JAPAN, 0, c.enemyFighters);
        SLFormation& doer = world.force(TASK_ZONE_X, 200, USA, c.doerCruisers);
        doer.setTask(FT_TASK);
        SLForcesAccumulationTask task(world.player(USA), &doer, TASK_ZONE);
        EXPECT_EQ(5, task.getTypeCount());
        if (c.recruit)
        {
            SLFormation& recruit = world.force(100, 100, USA, 1);
            // A single step takes the recruit on. It counts in the deficit from then on, although
            // it still stands at x = 100, outside the task's zone.
            ASSERT_FALSE(task.update());
            ASSERT_EQ(std::vector<std::int32_t>{recruit.getId()}, recruitIds(task));
        }
        // The extra belongs to Japan and stands outside the zone, yet it is weighed on the doer's
        // side: being passed in decides that, not its owner or its place. A null extra adds
        // nothing.
        SLFormation* extra = c.extraCruisers > 0 ? &world.force(100, 900, JAPAN, c.extraCruisers) : nullptr;
        EXPECT_NEAR(c.expected, task.getDeficit(extra), 1e-6f);
    }
}

// Type numbers need not run from 0 to the count of types: the table that
// weighs the forces reaches the highest number, or that type's units (the
// heavy bombers of the sample data) would never be weighed.
TEST(SLForcesAccumulationTask, theForcesAreWeighedForEveryTypeNumberUpToTheHighest)
{
    StrategistTaskWorld world;
    const ObjectAttributeRef types = getChildObject(world.host.params, "UnitsType", false);
    ASSERT_TRUE(types);
    const std::int32_t count = std::int32_t(types->childCount());
    // Leaves a gap in the numbering. With 5 types, for instance, the highest number becomes 8, and
    // a table indexed by number needs 9 entries, which is count + 4.
    writeChildValue<IntegerAttribute>(getChildObject(types, "HeavyBomber", true), "Num", count + 3);
    SLFormation& doer = world.force(TASK_ZONE_X, 200, USA, 1);
    SLForcesAccumulationTask task(world.player(USA), &doer, TASK_ZONE);
    EXPECT_EQ(count + 4, task.getTypeCount());
}

// The subtask finishes on its second step. The first update leaves it in place, the second removes
// and destroys it but still gives false, and only the third, with no subtask left, gets as far as
// noticing that the doer is gone.
TEST(SLForcesAccumulationTask, subtasksStepFirstAndATaskWhoseDoerIsGoneIsFinished)
{
    StrategistTaskWorld world;
    SLFormation& doer = world.force(TASK_ZONE_X, 200, USA, 1);
    SLForcesAccumulationTask task(world.player(USA), &doer, TASK_ZONE);
    std::vector<std::string> log;
    int destroyed = 0;
    int steps = 0;
    task.addSubtask(std::make_unique<ScriptedTask>("sub", log, destroyed, [&steps] { return ++steps == 2; }));
    // Destroying the formation also clears the task's doer, so the task reads null later and not a
    // dangling pointer.
    world.formations->destroyFormation(doer.getId(), false);

    EXPECT_FALSE(task.update());
    EXPECT_EQ(1u, task.getSubtasks().size());
    EXPECT_FALSE(task.update());
    EXPECT_EQ(0u, task.getSubtasks().size());
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ((std::vector<std::string>{"sub", "sub"}), log);
    EXPECT_EQ(nullptr, task.getDoer());
    EXPECT_TRUE(task.update());
}

TEST(SLForcesAccumulationTask, anOutweighingSideIsFinishedOnceEveryRecruitStandsWithinTenOfTheDoer)
{
    struct Case
    {
        const char* what;
        std::vector<float> recruitOffsets;
        bool finished;
    };
    const Case cases[] = {
        {"no recruits", {}, true},
        {"every recruit within 10, one on the edge", {3.0f, 10.0f}, true},
        {"one recruit just beyond 10", {3.0f, 10.5f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrategistTaskWorld world;
        // Twenty fighters outweigh one cruiser and its few recruits, so each of the following
        // updates keeps recruiting and none of them finishes the task.
        SLFormation& enemy = world.force(TASK_ZONE_X, 100, JAPAN, 0, 20);
        SLFormation& doer = world.force(TASK_ZONE_X, 200, USA, 1);
        doer.setTask(FT_TASK);
        std::vector<SLFormation*> recruits;
        for (std::size_t i = 0; i < c.recruitOffsets.size(); ++i)
            recruits.push_back(&world.force(100, 100.0f + 100.0f * float(i), USA, 1));
        SLForcesAccumulationTask task(world.player(USA), &doer, TASK_ZONE);
        // One update per recruit, since a step takes on a single formation. Without recruits the
        // loop does not run, and the update at the end is the task's first.
        for (std::size_t i = 0; i < recruits.size(); ++i)
            ASSERT_FALSE(task.update());
        ASSERT_EQ(recruits.size(), task.getReinforcements().size());
        // The enemy leaves; the recruits come up to the doer.
        world.formations->destroyFormation(enemy.getId(), false);
        // The recruits are put on the doer's y of 200, so the offset in x is the whole distance.
        // Exactly 10 still counts as having arrived, 10.5 does not, and one straggler is enough to
        // hold the task back.
        for (std::size_t i = 0; i < recruits.size(); ++i)
            recruits[i]->setPosition(TASK_ZONE_X + c.recruitOffsets[i], 200.0f);

        EXPECT_EQ(c.finished, task.update());
    }
}

// The formations that must be passed over come before the two good ones, and each fails in one
// respect: a task, a role, a parent, or no readiness for combat. The recruits then join in order,
// one for each update.
TEST(SLForcesAccumulationTask, eachStepRecruitsTheFirstFreeReadyRootOnceAndOrdersItToEscortTheDoer)
{
    StrategistTaskWorld world;
    world.force(TASK_ZONE_X, 100, JAPAN, 0, 20);
    SLFormation& doer = world.force(TASK_ZONE_X, 200, USA, 1);
    doer.setTask(FT_TASK);
    SLFormation& busy = world.force(100, 100, USA, 1);
    busy.setTask(FT_MARCH);
    SLFormation& roled = world.force(100, 200, USA, 1);
    roled.setRole(2);
    // The child's own unit is ready and it belongs to the right player, so having a parent is what
    // rules it out.
    world.child(busy, {world.readyCruiser()}).setPlayerId(USA);
    SLFormation& unarmed = world.at(100, 300, USA);
    unarmed.addUnit(world.fuelledUnit("Ships.Cruiser"), false);
    unarmed.updateParams();
    SLFormation& first = world.force(100, 400, USA, 1);
    // A queued order stays ahead of the escort; recruiting reads the task
    // code alone, which the test puts back.
    first.addAction(std::make_unique<GoToPointAction>(&first, Ogre::Vector2(300, 300), 1), false);
    first.setTask(FT_NONE);
    SLFormation& second = world.force(100, 500, USA, 1);
    ASSERT_TRUE(first.isCombatReady());
    ASSERT_FALSE(unarmed.isCombatReady());
    SLForcesAccumulationTask task(world.player(USA), &doer, TASK_ZONE);

    EXPECT_FALSE(task.update());
    EXPECT_EQ(std::vector<std::int32_t>{first.getId()}, recruitIds(task));
    // The escort goes to the end of the queue, behind the order the recruit already had. Later
    // steps must not add a second one, so the same list is expected again after each of them.
    const std::vector<std::string> ordered = {GoToPointAction::NAME, EscortFormationAction::NAME};
    EXPECT_EQ(ordered, actionNames(first));

    EXPECT_FALSE(task.update());
    EXPECT_EQ((std::vector<std::int32_t>{first.getId(), second.getId()}), recruitIds(task));
    EXPECT_EQ(ordered, actionNames(first));
    EXPECT_EQ(std::vector<std::string>{EscortFormationAction::NAME}, actionNames(second));

    // Nobody is left to recruit: nothing changes.
    EXPECT_FALSE(task.update());
    EXPECT_EQ((std::vector<std::int32_t>{first.getId(), second.getId()}), recruitIds(task));
    EXPECT_EQ(ordered, actionNames(first));
    EXPECT_EQ(std::vector<std::string>{EscortFormationAction::NAME}, actionNames(second));
    for (SLFormation* passed : {&busy, &roled, &unarmed, &doer})
        EXPECT_TRUE(actionNames(*passed).empty()) << passed->getId();
    EXPECT_EQ(0, second.getRole());
}

// The relationship decides only about the order. The formation is listed as a recruit in all three
// cases, but its queue stays empty unless the doer's player is an ally.
TEST(SLForcesAccumulationTask, aRecruitIsOrderedToEscortOnlyAnAlliedDoer)
{
    struct Case
    {
        const char* relation;
        bool escorts;
    };
    for (const Case& c : {Case{"ally", true}, Case{"neutral", false}, Case{"enemy", false}})
    {
        SCOPED_TRACE(c.relation);
        StrategistTaskWorld world;
        world.ai->setRelationship("usa", "japan", c.relation);
        // These fighters are opposition even in the allied case, as the zone is weighed by owner.
        // Were they left out, the side would be unopposed and nobody would be recruited.
        world.force(TASK_ZONE_X, 100, JAPAN, 0, 20);
        SLFormation& doer = world.force(500, 200, JAPAN, 1);
        SLFormation& recruit = world.force(100, 100, USA, 1);
        SLForcesAccumulationTask task(world.player(USA), &doer, TASK_ZONE);

        EXPECT_FALSE(task.update());
        EXPECT_EQ(std::vector<std::int32_t>{recruit.getId()}, recruitIds(task));
        EXPECT_EQ(c.escorts, actionNames(recruit) == std::vector<std::string>{EscortFormationAction::NAME});
        EXPECT_EQ(c.escorts ? 1u : 0u, actionNames(recruit).size());
    }
}
