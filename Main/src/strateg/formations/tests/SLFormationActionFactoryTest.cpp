#include "SLFormationActionFactory.h"

#include "GoToPointAction.h"

#include <gtest/gtest.h>

TEST(SLFormationActionFactory, namesCreateTheirTypesWithoutAnActor)
{
    struct Case { const char* name; const char* created; };
    // The fleeing order's march is saved under a name of its own.
    const Case cases[] = {{"GoToPoint", "GoToPoint"}, {"RunningFromEnemyAction", "GoToPoint"},
                          {"RunningFromEnemy", nullptr}, {"gotopoint", nullptr}, {"", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<SLFormationAction> action = theSLFormationActionFactory().create(c.name);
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
    EXPECT_FALSE(theSLFormationActionFactory().registerType("GoToPoint", nullptr));
    EXPECT_NE(nullptr, theSLFormationActionFactory().create("GoToPoint"));
}

TEST(SLFormationActionFactory, patrolAttackJoinEscortAndHuntOrdersAreCreatedByName)
{
    for (const char* name :
         {"Patrol", "AttackBase", "GoToBattle", "JoinToFormation", "AttackFormation", "EscortFormation", "Hunting"})
    {
        SCOPED_TRACE(name);
        const std::unique_ptr<SLFormationAction> action = theSLFormationActionFactory().create(name);
        ASSERT_NE(nullptr, action);
        EXPECT_EQ(name, action->getName());
        EXPECT_EQ(nullptr, action->getActor());
        EXPECT_FALSE(action->isDone());
    }
}
