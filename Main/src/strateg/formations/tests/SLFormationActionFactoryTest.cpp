/*
 * Checks how saved order names become formation orders and how a queue survives saving and
 * loading. Some tests ask the shared factory for an order by name, one fills a factory of its own
 * to see which creator wins, and the rest save a formation into an attribute tree, clear its queue
 * and load it again. Clearing in between matters, because what the queue holds afterwards must
 * then have come from the tree.
 */
#include "SLFormationActionFactory.h"

#include "AttributePath.h"
#include "GoToPointAction.h"
#include "QMCC.h"
#include "SLFormationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Every name saved games may hold, as the factory registers them.
const char* const REGISTERED_NAMES[] = {
    "FoundBase",      "GoToBase",       "AttackBase",       "JoinToFormation",        "AttackFormation",
    "GoToBattle",     "UnloadCargo",    "EscortFormation",  "Patrol",                 "TheoryTraining",
    "ShootingTraining", "HardTraining", "Rest",             "FuellingOnBase",         "GoToPoint",
    "RunningFromEnemyAction", "LoadCargo", "UnloadTransportedUnits", "Hunting"};

// Renders the whole saved formation as text, so that two states compare as two strings. EXPECT is
// used because ASSERT cannot be used in a function that returns a value.
std::string savedFormationText(const SLFormation& formation)
{
    const ObjectAttributeRef parent = makeObjectAttribute("Formations");
    EXPECT_TRUE(formation.save(parent));
    return QMCC::saveTreeToText(AttributeRef(parent));
}

// Finds the queue inside a saved tree; for a formation with id 5 the path is
// Formation5.MovableFormation.Actions.
ObjectAttributeRef savedActions(const ObjectAttributeRef& parent, const SLFormation& formation)
{
    return getAttributeByPath<ObjectAttribute>(
        parent, AttributePath("Formation" + std::to_string(formation.getId()) + ".MovableFormation.Actions"), false);
}
}

TEST(SLFormationActionFactory, namesCreateTheirTypesWithoutAnActor)
{
    // A null in created means that the name must yield no order. The lower-case row shows that the
    // spelling must match exactly.
    struct Case { const char* name; const char* created; };
    // The fleeing order's march is saved under a name of its own.
    const Case cases[] = {{"GoToPoint", "GoToPoint"}, {"RunningFromEnemyAction", "GoToPoint"},
                          {"RunningFromEnemy", nullptr}, {"gotopoint", nullptr}, {"", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<SLFormationAction> action = theSLFormationActionFactory().create(c.name);
        // Stops the test on a mismatch, so below this line a null order is one that was expected
        // and is skipped.
        ASSERT_EQ(c.created != nullptr, action != nullptr);
        if (!action)
            continue;
        EXPECT_EQ(c.created, action->getName());
        EXPECT_EQ(nullptr, action->getActor());
        EXPECT_FALSE(action->isDone());
        EXPECT_FALSE(action->isActivated());
    }
}

TEST(SLFormationActionFactory, aSecondRegistrationKeepsTheFirstCreator)
{
    // A separate factory keeps the counting creators, which refer to local variables, out of the
    // shared one.
    SLFormationActionFactory factory;
    int firstCalls = 0;
    int secondCalls = 0;
    EXPECT_TRUE(factory.registerType("GoToPoint", [&firstCalls] {
        ++firstCalls;
        return std::make_unique<GoToPointAction>();
    }));
    EXPECT_FALSE(factory.registerType("GoToPoint", [&secondCalls] {
        ++secondCalls;
        return std::make_unique<GoToPointAction>();
    }));
    EXPECT_NE(nullptr, factory.create("GoToPoint"));
    EXPECT_EQ(1, firstCalls);
    EXPECT_EQ(0, secondCalls);
    // The name is already taken, so even a null creator is turned down, and the create that
    // follows shows that the working one was not overwritten.
    EXPECT_FALSE(theSLFormationActionFactory().registerType("GoToPoint", nullptr));
    EXPECT_NE(nullptr, theSLFormationActionFactory().create("GoToPoint"));
}

TEST(SLFormationActionFactory, aQueueOfEveryRegisteredTypeSavesAndLoadsBackEqual)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    bool done = false;
    for (const char* name : REGISTERED_NAMES)
    {
        SCOPED_TRACE(name);
        std::unique_ptr<SLFormationAction> action = theSLFormationActionFactory().create(name);
        ASSERT_NE(nullptr, action);
        action->setActor(&formation);
        // Alternate the flags so that each must come back as it went.
        action->setDone(done);
        done = !done;
        formation.addAction(std::move(action), false);
    }
    // The reference text is taken while the original queue is still there; the same formation is
    // loaded again later, so its id stays the same in both texts.
    const std::string saved = savedFormationText(formation);
    const ObjectAttributeRef parent = makeObjectAttribute("Formations");
    ASSERT_TRUE(formation.save(parent));
    formation.clearActions();

    ASSERT_TRUE(formation.load(parent));

    ASSERT_EQ(std::size(REGISTERED_NAMES), formation.getActionCount());
    EXPECT_EQ(saved, savedFormationText(formation));
}

TEST(SLFormationActionFactory, aSavedFlightFromEnemiesIsDroppedOnLoading)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    // The goals have x of 0, 1 and 2, which tells the three orders apart after loading.
    for (int k = 0; k < 3; ++k)
        formation.addAction(std::make_unique<GoToPointAction>(&formation, Ogre::Vector2(float(k), 1.0f), 1), false);
    const ObjectAttributeRef parent = makeObjectAttribute("Formations");
    ASSERT_TRUE(formation.save(parent));
    const ObjectAttributeRef actions = savedActions(parent, formation);
    ASSERT_TRUE(actions);
    // Entry 1 is the middle order. Its new name is one that the factory does not create, unlike
    // RunningFromEnemyAction.
    writeChildValue<StringAttribute>(getChildObject(actions, "1", false), "Name", std::string("RunningFromEnemy"));
    formation.clearActions();

    ASSERT_TRUE(formation.load(parent));

    ASSERT_EQ(2u, formation.getActionCount());
    Ogre::Vector2 goal;
    // Entries 0 and 2 are left and close up, so index 1 now holds the order that was saved third,
    // with x of 2.
    ASSERT_TRUE(formation.getActions()[1]->getGoalPosition(goal));
    EXPECT_FLOAT_EQ(2.0f, goal.x);
}

TEST(SLFormationActionFactory, patrolAttackJoinEscortAndHuntOrdersAreCreatedByName)
{
    for (const char* name :
         {"Patrol", "AttackBase", "GoToBattle", "JoinToFormation", "AttackFormation", "EscortFormation", "Hunting"})
    {
        SCOPED_TRACE(name);
        const std::unique_ptr<SLFormationAction> action = theSLFormationActionFactory().create(name);
        ASSERT_NE(nullptr, action);
        // Each of these orders reports the very name it was created under, which does not hold for
        // RunningFromEnemyAction.
        EXPECT_EQ(name, action->getName());
        EXPECT_EQ(nullptr, action->getActor());
        EXPECT_FALSE(action->isDone());
    }
}
