/*
 * Steps formations through single minutes and checks which of them act. A formation's counter is
 * the strategist's update count plus the formation's id, and its order queue runs when that
 * counter is a multiple of ten, which spreads the work of different formations over different
 * minutes. The tests step root formations, and children are reached through their root with the
 * root's counter. Recording orders write down the counters they receive, so an empty list means
 * that no turn was given.
 */
#include "SLFormation.h"

#include "SLDateTime.h"
#include "SLFormationAction.h"
#include "SLFuelManagerTestSupport.h"
#include "SLStrategist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::uint8_t STEP_COMPUTER = 1;

// Writes the counter of each turn it gets into `turns`.
class StepRecordingOrder : public SLFormationAction
{
public:
    explicit StepRecordingOrder(std::vector<unsigned int>& turns) : mTurns(turns) {}
    int execute(unsigned int counter) override
    {
        mTurns.push_back(counter);
        return KEEP_GOING;
    }
    std::string getName() const override { return "Recording"; }

private:
    // The order borrows the vector, so the vector has to be alive whenever the order gets a turn.
    std::vector<unsigned int>& mTurns;
};

// On its first turn it makes its formation a child of another.
class StepJoiningOrder : public SLFormationAction
{
public:
    StepJoiningOrder(SLFormation& joiner, SLFormation& target) : mJoiner(joiner), mTarget(target) {}
    int execute(unsigned int) override
    {
        // Without a parent the formation reports -1. The check limits the joining to one time,
        // however often the order gets a turn.
        if (mJoiner.getParentFormation() == -1)
            mTarget.attachChild(&mJoiner);
        return KEEP_GOING;
    }
    std::string getName() const override { return "Joining"; }

private:
    SLFormation& mJoiner;
    SLFormation& mTarget;
};

// Formations 3 and 4 of the computer player at sea, each with a cruiser
// and a child holding a destroyer; every one records its queue's turns.
struct FormationStepWorld : SLFuelTestWorld
{
    FormationStepWorld()
    {
        // Formations are made until id 2 is used up, so that the two roots get 3 and 4. The
        // minutes in the tests are worked out from these ids.
        while (formations->getLastId() < 2)
            formation();
        // Both roots are made before the first child, as a child made between them would take id
        // 4.
        for (SLFormation*& root : roots)
            root = &fleet({fuelled("Ships.Cruiser", 100.0f)}, STEP_COMPUTER);
        for (std::size_t index = 0; index < 2; ++index)
        {
            children[index] = &child(*roots[index], {fuelled("Ships.Destroyer", 10.0f)});
            roots[index]->addAction(std::make_unique<StepRecordingOrder>(rootTurns[index]), false);
            children[index]->addAction(std::make_unique<StepRecordingOrder>(childTurns[index]), false);
        }
    }
    // The roots alone are updated, so whatever a child records has come through its root.
    void stepAt(std::uint32_t minute)
    {
        ai->setUpdateCount(minute);
        for (SLFormation* root : roots)
            root->update();
    }

    SLFormation* roots[2] = {};
    SLFormation* children[2] = {};
    std::vector<unsigned int> rootTurns[2];
    std::vector<unsigned int> childTurns[2];
};

struct StepCadenceCase
{
    const char* what;
    std::uint32_t minute;
    bool paused;
    std::int32_t battleId;
    std::int32_t task;
    std::vector<unsigned int> turns3;
    std::vector<unsigned int> turns4;
};
}

TEST(SLFormationUpdate, eachFormationRunsItsOrdersInMinutesOfItsOwnUnlessHeld)
{
    // Minute 6 gives formation 4 the counter 10 and formation 3 only 9; minute 7 gives formation 3
    // the 10 and formation 4 an 11; minute 8 gives 11 and 12. The held cases use minute 7, when
    // formation 3 would otherwise run.
    const StepCadenceCase cases[] = {
        {"minute 6 is formation 4's", 6, false, -1, FT_NONE, {}, {10}},
        {"minute 7 is formation 3's", 7, false, -1, FT_NONE, {10}, {}},
        {"minute 8 is nobody's", 8, false, -1, FT_NONE, {}, {}},
        {"a paused calendar", 7, true, -1, FT_NONE, {}, {}},
        {"a battle", 7, false, 5, FT_NONE, {}, {}},
        {"the battle task", 7, false, -1, FT_BATTLE, {}, {}},
    };
    for (const StepCadenceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        FormationStepWorld world;
        ASSERT_EQ(3, world.roots[0]->getId());
        ASSERT_EQ(4, world.roots[1]->getId());
        SLDateTime calendar(1, 6, 1943, 0, 0, 0);
        if (c.paused)
            calendar.setTimeScale(0);
        // Battle and task are set on formation 3 alone. Formation 4 is not due in those cases
        // anyway.
        world.roots[0]->setBattleId(c.battleId);
        world.roots[0]->setTask(c.task);

        world.stepAt(c.minute);

        EXPECT_EQ(c.turns3, world.rootTurns[0]);
        // The child is expected to record its root's counter. With a counter from its own, higher
        // id it would not get 10 in the same minute.
        EXPECT_EQ(c.turns3, world.childTurns[0]);
        EXPECT_EQ(c.turns4, world.rootTurns[1]);
        EXPECT_EQ(c.turns4, world.childTurns[1]);
    }
}

TEST(SLFormationUpdate, aFormationItsOrderJoinsToAnotherOnlyStepsItsChildren)
{
    FormationStepWorld world;
    SLFormation& joiner = *world.roots[1];
    const std::int32_t fighter = world.fuelled("Airplanes.Fighter", 50.0f);
    SLFormation& flight = world.fleet({fighter}, STEP_COMPUTER, "Fighter_Group");
    flight.addAction(std::make_unique<StepJoiningOrder>(flight, joiner), true);
    // The flight's counter and its children's come round with formation 4's.
    SLFormation& escort = world.child(flight, {world.fuelled("Airplanes.Fighter", 50.0f)}, "Fighter_Group");
    std::vector<unsigned int> escortTurns;
    escort.addAction(std::make_unique<StepRecordingOrder>(escortTurns), false);
    // The id is subtracted so that the flight's counter comes to exactly 100, a multiple of ten at
    // which its orders run and a waiting airplane would burn fuel.
    const std::uint32_t minute = 100 - static_cast<std::uint32_t>(flight.getId());

    world.ai->setUpdateCount(minute);
    flight.update();

    // The order makes the flight a child in the middle of its own step. The rest of that step is
    // dropped for the flight, so its fuel stays at 50, but its children still get their turn with
    // the counter 100.
    EXPECT_EQ(joiner.getId(), flight.getParentFormation());
    EXPECT_FLOAT_EQ(50.0f, world.fuel(fighter));
    EXPECT_EQ(std::vector<unsigned int>{100}, escortTurns);
}

TEST(SLFormationUpdate, theEndOfTheRouteEndsTheMarch)
{
    FormationStepWorld world;
    SLFormation& formation = *world.roots[0];
    formation.setTask(FT_MARCH);
    formation.setRole(1);
    // The last point of a route is where the formation arrives.
    formation.getRoute().addPoint(Ogre::Vector2(12.0f, 12.0f));

    // Minute 1 gives formation 3 the counter 4, so the march ends without waiting for a ten-minute
    // turn. Task, role and route are all cleared together.
    world.stepAt(1);

    EXPECT_EQ(FT_NONE, formation.getTask());
    EXPECT_EQ(0, formation.getRole());
    EXPECT_EQ(0u, formation.getRoute().getPointCount());
}

namespace
{
struct StepRepairCase
{
    const char* what;
    const char* model;
    const char* type;
    std::uint32_t counter;
    bool repaired;
};
}

TEST(SLFormationUpdate, unitsRepairEveryHalfHourButAirplanesNotInFlight)
{
    const StepRepairCase cases[] = {
        {"a ship on its half hour", "Ships.Cruiser", "Division_usa", 30, true},
        {"a ship between", "Ships.Cruiser", "Division_usa", 40, false},
        {"an air formation at sea", "Airplanes.Fighter", "Fighter_Group", 30, false},
    };
    for (const StepRepairCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFuelTestWorld world;
        const std::int32_t unit = world.fuelled(c.model, 50.0f);
        SLFormation& formation = world.fleet({unit}, STEP_COMPUTER, c.type);
        // The damage leaves a unit at 1000 or less, so health above 1000 can only come from a
        // repair.
        world.get(unit)->takeDamage(9000.0f, 0.0f);
        // Taking the id off makes the formation's counter equal the number in the table. A counter
        // of 40 is a ten-minute turn but not a half hour, so the ship stays damaged.
        world.ai->setUpdateCount(c.counter - static_cast<std::uint32_t>(formation.getId()));

        formation.update();

        EXPECT_EQ(c.repaired, world.get(unit)->getHealth() > 1000.0f);
    }
}

TEST(SLFormationUpdate, aChildHandedToTheStepIsRefusedOnceInTheLogAndLeftAlone)
{
    FormationStepWorld world;
    SLFormation& child = *world.children[0];
    child.setTask(FT_MARCH);
    // Minute 7 would be the turn of this child's root, so it is not the minute that keeps the
    // child from running.
    world.ai->setUpdateCount(7);

    child.update();
    child.update();

    EXPECT_TRUE(world.childTurns[0].empty());
    EXPECT_EQ(FT_MARCH, child.getTask());
    // Two calls leave one log entry, so a caller that repeats the mistake does not fill the log.
    EXPECT_EQ(1, world.countLog("SLFormation::update"));
    EXPECT_EQ(1, world.countLog("formation " + std::to_string(child.getId()) + " is a child"));
}

TEST(SLFormationUpdate, theStrategistStepsItsRootsThroughTheFormationsOwnStep)
{
    FormationStepWorld world;
    for (SLFormation* root : world.roots)
        root->setPlayerId(STEP_COMPUTER);
    world.ai->setUpdateCount(6);

    // The strategist's forces do the stepping here. Minute 6 is formation 4's turn, and the single
    // 10 shows that it and its child were stepped once and not twice.
    formationTestForces(*world.ai, STEP_COMPUTER).update(6);

    EXPECT_EQ(std::vector<unsigned int>{10}, world.rootTurns[1]);
    EXPECT_EQ(std::vector<unsigned int>{10}, world.childTurns[1]);
    EXPECT_TRUE(world.rootTurns[0].empty());
}
