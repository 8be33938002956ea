/*
 * Checks what a battle does when a formation is added to it: which records it fills, which
 * formations it refuses and what it reads from the formation on the way in. The tests build a
 * fresh world for every case, put forces in it, make a battle with id 0 and then compare the
 * battle's tables, the units' stamps and the log with what is expected. Formations come in through
 * addFormation() or, in the fuel test, through the constructor that takes two formation ids. The
 * order matters, because crew, tasks, seed and update count must be set before the battle takes
 * the formation in.
 */
#include "SLBattleTestSupport.h"

#include "AttributePath.h"
#include "GoToBaseAction.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLRandom.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A refusal has to be logged and leave the unit counts, the time table and the random stream as
// they were.
TEST(SLBattleAddFormation, refusalsChangeNothing)
{
    struct Case
    {
        const char* name;
        // Prepares the formation; the battle has been made already.
        std::function<void(SLBattleWorld&, SLBattle&, SLFormation&)> prepare;
        // A function and not a string, because the line holds the formation's id, which is known
        // only once the case's world has been built.
        std::function<std::string(const SLFormation&)> logLine;
    };
    const std::vector<Case> cases = {
        {"added twice",
         [](SLBattleWorld&, SLBattle& battle, SLFormation& formation) { battle.addFormation(formation.getId(), false); },
         [](const SLFormation& f) {
             return "Failed to add formation, battle id: 0, formation id: " + std::to_string(f.getId());
         }},
        {"player beyond the battle's sides",
         [](SLBattleWorld&, SLBattle&, SLFormation& formation) { formation.setOwner(2); },
         [](const SLFormation& f) { return "Formation " + std::to_string(f.getId()) + " of player 2"; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        SLFormation& formation = world.force(SLBattleWorld::FIRST, {CRUISER});
        SLBattle battle(0);
        c.prepare(world, battle, formation);
        // The readings are taken after prepare(), so the successful first addition of the "added
        // twice" case belongs to the starting state: one unit there, none in the other case.
        const std::int32_t unitsBefore = world.unitsCount(battle, SLBattleWorld::FIRST);
        const std::size_t timesBefore = battle.MaxTime.size();
        // The strategic stream is shared, so a draw made for a refused formation would shift the
        // draws that follow. The low 32 bits of the state are compared.
        const std::uint32_t randomBefore = std::uint32_t(world.random.getState());
        battle.addFormation(formation.getId(), false);
        EXPECT_TRUE(world.logged(c.logLine(formation)));
        EXPECT_EQ(world.unitsCount(battle, SLBattleWorld::FIRST), unitsBefore);
        EXPECT_EQ(battle.MaxTime.size(), timesBefore);
        EXPECT_EQ(std::uint32_t(world.random.getState()), randomBefore);
        // The prepared cruiser is the only unit that can be in the battle, so the whole table has
        // to match the count of the first player.
        EXPECT_EQ(battle.AllUnits.size(), std::size_t(unitsBefore));
    }
}

namespace
{
// The type number and the first model ("Ships.SampleCruiser") that can be
// built, one with a prototype, of every unit type of the shipped parameters.
std::vector<std::pair<std::int32_t, std::string>> firstModelOfEveryType()
{
    std::vector<std::pair<std::int32_t, std::string>> found;
    const SLBattleWorld world;
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef types = getChildObject(params, "UnitsType", false);
    const ObjectAttributeRef models = getChildObject(params, "UnitsByType", false);
    for (auto type = types->childrenBegin(); type != types->childrenEnd(); ++type)
    {
        // A type without a number gets -1 and is then looked up under the name "-1".
        const std::int32_t number = getIntAttribute(ObjectAttributeRef(type->second), "Num", -1);
        const ObjectAttributeRef ofType = getChildObject(models, std::to_string(number), false);
        std::string buildable;
        // ofType is null when no models are filed under the number. The condition tests it first,
        // so the default iterator is neither compared nor advanced. An empty buildable keeps the
        // loop going, which makes the first match win.
        for (auto model = ofType ? ofType->childrenBegin() : AttributeMap::const_iterator();
             ofType && model != ofType->childrenEnd() && buildable.empty(); ++model)
        {
            // A model "SampleCruiser" whose ChildTable is "Ships" gives "Ships.SampleCruiser", the
            // form that force() takes.
            const std::string path =
                getStringAttribute(ObjectAttributeRef(model->second), "ChildTable", "") + "." + model->first;
            if (getAttributeByPath<ObjectAttribute>(params, AttributePath(path + ".Prototype"), false))
                buildable = path;
        }
        // ADD_FAILURE() marks the test as failed but lets the loop go on, so one run reports each
        // type without a buildable model. A fatal assertion could not be used in a function that
        // returns a value.
        if (buildable.empty())
            ADD_FAILURE() << "no model of type " << type->first << " can be built";
        else
            found.emplace_back(number, buildable);
    }
    return found;
}
}

TEST(SLBattleAddFormation, aUnitOfEveryShippedTypeJoinsWithItsPlaceInTheStatistics)
{
    // The shipped types are numbered from 1, so the highest (the heavy
    // bomber) lies one past a table with one entry per type.
    for (const auto& [number, model] : firstModelOfEveryType())
    {
        SCOPED_TRACE(model);
        SLBattleWorld world;
        SLFormation& formation = world.force(SLBattleWorld::FIRST, {model.c_str()});
        const std::int32_t unitId = *formation.getUnitsId().begin();
        SLBattle battle(0);
        battle.addFormation(formation.getId(), false);
        EXPECT_EQ(world.unitsCount(battle, SLBattleWorld::FIRST), 1);
        EXPECT_EQ(battle.AllUnits.count(unitId), 1u);
        EXPECT_EQ(world.get(unitId)->getBattleId(), 0);
        EXPECT_FALSE(world.logged("has no place in the statistics"));
        // Both tables are indexed by type number, so they need more entries than the number
        // itself: type 3 needs at least four. The second player's rows are checked too, although
        // that side has no unit here.
        for (const auto* table : {&battle.DeadUnits, &battle.RetreatUnits})
            for (std::uint8_t player : {SLBattleWorld::FIRST, SLBattleWorld::SECOND})
                EXPECT_GT(table->at(player).size(), std::size_t(number));
    }
}

// Keeping a formation off the record affects only the two formation lists. Its units, its times
// and its battle stamp are set as for a listed one.
TEST(SLBattleAddFormation, offTheRecordUnitsFightButTheFormationIsNotListed)
{
    struct Case
    {
        bool keepOffRecord;
        std::size_t listed;
    };
    for (const Case& c : {Case{true, 0}, Case{false, 1}})
    {
        SCOPED_TRACE(c.keepOffRecord);
        SLBattleWorld world;
        SLFormation& formation = world.force(SLBattleWorld::FIRST, {CRUISER, CRUISER});
        SLBattle battle(0);
        // The count is set just before the addition, so the 42 found in ZeroTime shows that the
        // entry is the update at which the formation joined.
        world.ai->setUpdateCount(42);
        battle.addFormation(formation.getId(), c.keepOffRecord);
        EXPECT_EQ(battle.Formations[SLBattleWorld::FIRST].size(), c.listed);
        EXPECT_EQ(battle.AllFormationsW.at(SLBattleWorld::FIRST).size(), c.listed);
        EXPECT_EQ(world.unitsCount(battle, SLBattleWorld::FIRST), 2);
        EXPECT_EQ(battle.ZeroTime.at(formation.getId()), 42);
        EXPECT_EQ(battle.MaxTime.count(formation.getId()), 1u);
        EXPECT_EQ(formation.getBattleId(), 0);
    }
}

// A formation that carries another battle's stamp is turned away in both cases. What differs is
// the stamp: it becomes -1 when no battle 5 exists and stays 5 while that battle is there.
TEST(SLBattleAddFormation, aStampOfAnotherBattleIsClearedOnlyWhenThatBattleIsOver)
{
    struct Case
    {
        const char* name;
        bool otherRuns;
        std::int32_t stampAfter;
    };
    for (const Case& c : {Case{"over", false, -1}, Case{"running", true, 5}})
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        SLFormation& formation = world.force(SLBattleWorld::FIRST, {CRUISER});
        // Nothing hands this battle to the new one, so the id is all that connects them. It has to
        // stay alive until the checks are done, since its existence is what makes the case
        // "running".
        std::unique_ptr<SLBattle> other = c.otherRuns ? std::make_unique<SLBattle>(5) : nullptr;
        formation.setBattleId(5);
        SLBattle battle(0);
        battle.addFormation(formation.getId(), false);
        EXPECT_TRUE(world.logged("form->getBattleId()!=invalid_battle_id"));
        EXPECT_EQ(formation.getBattleId(), c.stampAfter);
        EXPECT_TRUE(battle.Formations[SLBattleWorld::FIRST].empty());
        EXPECT_EQ(world.unitsCount(battle, SLBattleWorld::FIRST), 0);
    }
}

namespace
{
// The formation's time in a battle when its one crew of ten men has the
// level and a mood of 0.5, with the strategic stream at `seed`.
std::int32_t maxTimeWithCrewLevel(int level, std::uint64_t seed)
{
    SLBattleWorld world;
    SLFormation& formation = world.force(SLBattleWorld::FIRST, {CRUISER});
    const SharedRef<SLUnit> unit = world.get(*formation.getUnitsId().begin());
    SLMen& men = unit->getMen();
    // The crew that the unit was made with is copied and the copy is removed from the original.
    // This empties it, so that the ten men added next alone decide the averages.
    SLMen everyone;
    everyone.add(men);
    men.remove(everyone);
    men.addMen(unit->getCrewKind(), level, 10, 0.5f);
    men.setMood(0.5f);
    men.updateExperience();
    formation.updateRootParams();
    FormationCrewSummary crews;
    formation.getCrewSummary(crews);
    // Experience counts from one where levels count from zero, so a crew of level 1 has 2.0.
    // Checking it here keeps a wrong crew from passing as a wrong time.
    EXPECT_FLOAT_EQ(crews.experience, float(level + 1));
    EXPECT_FLOAT_EQ(crews.mood, 0.5f);
    // Seeded last, so that draws made while the world and the crew were set up cannot change the
    // one under test.
    world.random.seed(seed);
    SLBattle battle(0);
    battle.addFormation(formation.getId(), false);
    return battle.MaxTime.at(formation.getId());
}
}

TEST(SLBattleAddFormation, maxTimeIsADrawBelow90PlusAnHourPerPointOfExperienceAndMood)
{
    for (std::uint64_t seed : {1u, 7u, 12345u})
    {
        SCOPED_TRACE(seed);
        // Experience 2.0 and mood 0.5 give 300 minutes and the draw.
        const std::int32_t experienced = maxTimeWithCrewLevel(1, seed);
        EXPECT_GE(experienced, 300);
        EXPECT_LT(experienced, 390);
        // The same seed has to give the same time, which lets the next check compare two crews
        // without the draw getting in the way.
        EXPECT_EQ(maxTimeWithCrewLevel(1, seed), experienced);
        // Level 3 has 2.0 more experience than level 1, which at 60 minutes a point makes 120
        // minutes with an equal draw.
        EXPECT_EQ(maxTimeWithCrewLevel(3, seed), experienced + 120);
    }
}

// The expected value is not written out. A second cruiser gets its fuel use set by hand, and both
// ships must end up with the same critical fuel.
TEST(SLBattleAddFormation, aMarchingFormationsFuelIsJudgedOnTheWayLeftInCells)
{
    struct Case
    {
        const char* name;
        bool toBase;
        std::int32_t task;
        // Whether the distance to the goal should count. If not, the fuel is expected to be worked
        // out with a distance of -1.
        bool measured;
    };
    const std::vector<Case> cases = {
        {"marching to a base", true, FT_MARCH, true},
        {"marching without a goal", false, FT_MARCH, false},
        {"resting with a goal", true, FT_NONE, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        // Base id 0 counts as no goal.
        world.base("PearlHarbor", SLBattleWorld::SECOND);
        SLBase& goal = world.base("SampleBase", SLBattleWorld::SECOND);
        ASSERT_NE(goal.getId(), 0);
        SLFormation& marching = world.force(SLBattleWorld::FIRST, {CRUISER});
        SLFormation& met = world.force(SLBattleWorld::SECOND, {CRUISER});
        ASSERT_TRUE(marching.setPosition(100.0f, 100.0f));
        if (c.toBase)
            marching.addAction(std::make_unique<GoToBaseAction>(&marching, goal.getId()), true);
        marching.setTask(c.task);
        std::cerr << "actions " << marching.getActions().size() << " speed " << marching.getSpeed() << " pos " << goal.getPosition().x << "," << goal.getPosition().y << std::endl;
        const SharedRef<SLUnit> unit = world.get(*marching.getUnitsId().begin());
        const SharedRef<SLUnit> reference = world.get(world.owned(SLBattleWorld::FIRST, CRUISER));
        // The map's cells are 64 units wide and high.
        const float cells = goal.getPosition().distance(Ogre::Vector2(100.0f, 100.0f)) / 64.0f;
        // A goal at the formation's own position would give a distance of zero and prove little
        // about the measuring.
        ASSERT_GT(cells, 0.0f);
        reference->setFuelUse(c.measured ? cells : -1.0f, marching.getSpeed());
        // This constructor takes in both formations, so the fuel is judged here. The task, the
        // goal and the position have to be in place by now.
        SLBattle battle(0, marching.getId(), met.getId());
        EXPECT_FLOAT_EQ(unit->getCriticalFuel(), reference->getCriticalFuel());
    }
}
