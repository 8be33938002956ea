/*
 * Runs the three training actions through one set of tests, since all are handled through the
 * TheoryTrainingAction base and differ here in their order name and the turn on which they first
 * act. A test sets the game minute, makes an action, which notes that minute as its clock, moves
 * the time on and executes a turn. The men left in the first unit and the action's clock then show
 * how much time was taught. Setting the minute before making the action matters, because the clock
 * starts there.
 */
#include "TheoryTrainingAction.h"

#include "HardTrainingAction.h"
#include "SLCrewOrdersTestSupport.h"
#include "ShootingTrainingAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using TrainingMaker = std::function<std::unique_ptr<TheoryTrainingAction>(MovableFormation*)>;

// Wraps the constructor of one training class so that the case table can hold all three as the
// same function type. The actor may be null, which the loading test uses.
template <class T>
TrainingMaker trainingMaker()
{
    return [](MovableFormation* actor) { return std::make_unique<T>(actor); };
}

struct TrainingCase
{
    const char* status;
    TrainingMaker make;
    unsigned int firstTurn;
};

// The last number is the counter of the first acting turn, which the tests pass to execute.
const TrainingCase TRAINING_CASES[] = {
    {"IDS_TheoryTraining", trainingMaker<TheoryTrainingAction>(), 50},
    {"IDS_ShootingTraining", trainingMaker<ShootingTrainingAction>(), 100},
    {"IDS_HardTraining", trainingMaker<HardTrainingAction>(), 200},
};
}

TEST(TheoryTrainingAction, eachTrainingActsOnItsOwnTurnsForTheMinutesSinceItsLast)
{
    for (const TrainingCase& c : TRAINING_CASES)
    {
        SCOPED_TRACE(c.status);
        CrewOrdersWorld world;
        SLFormation& formation = world.crews({c.status});
        world.setMinute(1000.0);
        const std::unique_ptr<TheoryTrainingAction> training = c.make(&formation);
        EXPECT_FLOAT_EQ(1000.0f, training->getTime());
        // The hour passes before the idle turns, so a turn that acted too early would change the
        // men or the clock and be caught.
        world.setMinute(1060.0);

        // Started at counter 20, nothing happens before its first turn.
        for (unsigned int counter = 20; counter < c.firstTurn; counter += 10)
            ASSERT_EQ(SLFormationAction::KEEP_GOING, training->execute(counter)) << counter;
        EXPECT_EQ(100, world.unitOf(formation, 0).getMen().getMen(0, 0));
        EXPECT_FLOAT_EQ(1000.0f, training->getTime());

        // One hour at 10 an hour.
        EXPECT_EQ(SLFormationAction::KEEP_GOING, training->execute(c.firstTurn));
        EXPECT_EQ(90, world.unitOf(formation, 0).getMen().getMen(0, 0));
        EXPECT_FLOAT_EQ(1060.0f, training->getTime());
    }
}

// Crosses the three trainings with three situations, giving nine runs.
TEST(TheoryTrainingAction, theTrainingEndsWhenNobodyLearnsAnyMore)
{
    struct Case
    {
        const char* what;
        bool onBase;
        bool recruits;
        int expected;
    };
    const Case cases[] = {
        {"recruits on the base", true, true, SLFormationAction::KEEP_GOING},
        {"only elite men left", true, false, SLFormationAction::FINISHED},
        {"at sea", false, true, SLFormationAction::FINISHED},
    };
    for (const TrainingCase& training : TRAINING_CASES)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(training.status) + ": " + c.what);
            CrewOrdersWorld world;
            SLFormation& formation = world.crews({training.status}, c.onBase);
            SLMen& men = world.unitOf(formation, 0).getMen();
            if (!c.recruits)
            {
                // All 100 men are taken out and 100 are put back at level 4, so the unit is as
                // full as before and differs in what its men can still learn.
                men.removeFromKind(0, 100, true);
                men.addMen(0, 4, 100, 0.5f);
            }
            const std::unique_ptr<TheoryTrainingAction> action = training.make(&formation);
            // Time is set after the action is made, so the turn has minutes to teach with.
            world.setMinute(60.0);

            EXPECT_EQ(c.expected, action->execute(training.firstTurn));
        }
}

// The speed buttons tick the calendar once at the old speed, minutes the
// loop never runs: a pause at the top speed moves it by 28.8 minutes, and
// neither a lesson nor a rest may count them.
TEST(TheoryTrainingAction, aPauseAtTheTopSpeedBetweenTwoTurnsTeachesNothingMore)
{
    for (const TrainingCase& c : TRAINING_CASES)
    {
        SCOPED_TRACE(c.status);
        CrewOrdersWorld world;
        SLFormation& formation = world.crews({c.status});
        world.setMinute(1000.0);
        const std::unique_ptr<TheoryTrainingAction> training = c.make(&formation);
        world.setMinute(1060.0);
        // Going to scale 4 and straight back to 0 stands for the pause.
        world.calendar.setTimeScale(4);
        world.calendar.setTimeScale(0);
        // Proves that the calendar did move past 1060; otherwise the test would pass without
        // trying anything.
        ASSERT_LT(1060.0, world.calendar.getGameMinutes());

        EXPECT_EQ(SLFormationAction::KEEP_GOING, training->execute(c.firstTurn));
        // The 60 minutes up to 1060 teach 10 men. Counting the pause as well would make 88.8
        // minutes, or 14.8 men at 10 an hour.
        EXPECT_EQ(90, world.unitOf(formation, 0).getMen().getMen(0, 0));
        EXPECT_FLOAT_EQ(1060.0f, training->getTime());
    }
}

TEST(TheoryTrainingAction, theClockStartsWhenAFactoryMadeTrainingStarts)
{
    CrewOrdersWorld world;
    SLFormation& formation = world.crews({"IDS_ShootingTraining"});
    world.setMinute(5000.0);
    auto training = std::make_unique<ShootingTrainingAction>();
    training->setActor(&formation);
    // The reference is taken before the move, since the pointer is empty afterwards while the
    // object lives on in the formation.
    ShootingTrainingAction& started = *training;
    // Adding the action starts it. It was made without an actor, so its clock is set at this
    // point, to 5000.
    formation.addParallelAction(std::move(training));
    EXPECT_FLOAT_EQ(5000.0f, started.getTime());

    // A second activation (the order back at the front) keeps the clock.
    world.setMinute(5060.0);
    // Restarting the clock here would lose the hour since 5000, and the turn below would leave all
    // 100 men untaught.
    started.activate();
    EXPECT_FLOAT_EQ(5000.0f, started.getTime());

    EXPECT_EQ(SLFormationAction::KEEP_GOING, started.execute(100));
    EXPECT_EQ(90, world.unitOf(formation, 0).getMen().getMen(0, 0));
}

TEST(TheoryTrainingAction, theClockIsSavedAndLoaded)
{
    for (const TrainingCase& c : TRAINING_CASES)
    {
        SCOPED_TRACE(c.status);
        CrewOrdersWorld world;
        SLFormation& formation = world.crews({c.status});
        world.setMinute(725.0);
        const std::unique_ptr<TheoryTrainingAction> saved = c.make(&formation);
        const ObjectAttributeRef node = makeObjectAttribute("0");
        ASSERT_TRUE(saved->save(node));

        // The clock is moved to 0 so that 725 can come from the saved node alone.
        world.setMinute(0.0);
        // Made without an actor, so the formation found below must have been restored by load.
        const std::unique_ptr<TheoryTrainingAction> loaded = c.make(nullptr);
        ASSERT_TRUE(loaded->load(node));

        EXPECT_EQ(saved->getName(), loaded->getName());
        EXPECT_FLOAT_EQ(725.0f, loaded->getTime());
        EXPECT_EQ(&formation, loaded->getActor());
    }
}
