/*
 * Tests the order that sends a formation to a battle: with no battle to reach it ends at once, and
 * its battle id survives saving and the copy made for an air group.
 */
#include "GoToBattleAction.h"

#include "FormationOrderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

TEST(GoToBattleAction, withNoBattleOnTheMapItEndsAtItsFirstTurnWithoutMoving)
{
    OrderWorld world;
    SLFormation& ships = world.ships(60.0f, 1000.0f);
    ships.addAction(std::make_unique<GoToBattleAction>(&ships, 4), false);
    ASSERT_EQ((std::vector<std::string>{"GoToBattle"}), OrderWorld::names(ships));

    // Run through the queue, not by a direct call, so that the finished action is also removed.
    ships.executeActions(10);

    EXPECT_EQ(0u, ships.getActionCount());
    EXPECT_EQ(FT_NONE, ships.getTask());
    EXPECT_EQ(Ogre::Vector2(60.0f, 1000.0f), Ogre::Vector2(ships.getPosX(), ships.getPosY()));
}

TEST(GoToBattleAction, theBattleRoundTripsAndPassesToAnAirGroup)
{
    OrderWorld world;
    SLFormation& ships = world.ships(60.0f, 1000.0f);
    const GoToBattleAction saved(&ships, 4);
    const ObjectAttributeRef node = makeObjectAttribute("0");
    ASSERT_TRUE(saved.save(node));
    GoToBattleAction loaded;
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(4, loaded.getTargetBattleId());
    const std::unique_ptr<SLFormationAction> forGroup = saved.makeForGroup(ships);
    // The cast to a reference throws if the copy is another kind of action.
    EXPECT_EQ(4, dynamic_cast<GoToBattleAction&>(*forGroup).getTargetBattleId());
}
