/*
 * Runs the order that makes ships flee from the enemies linked to them. The order sums up where
 * those enemies lie, turns the direction away from them by 0.87 rad and queues a march of 20 units
 * in front of itself; with no enemy it finishes. When the directions cancel out, the course of the
 * ships decides instead.
 */
#include "FleeFromEnemyAction.h"

#include "FormationOrderTestSupport.h"
#include "SLEnemyFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
const Ogre::Vector2 OWN(100.0f, 500.0f);

struct FleeCase
{
    const char* what;
    std::vector<Ogre::Vector2> enemies;
    int result;
    Ogre::Vector2 target;
};
}

TEST(FleeFromEnemyAction, itMarchesTwentyUnitsSlantedAwayFromTheEnemiesItKnows)
{
    // Enemies west give the offset (1, 0), turned 0.87 rad towards +y.
    const Ogre::Vector2 slanted = OWN + 20.0f * Ogre::Vector2(std::cos(0.87f), std::sin(0.87f));
    // Enemies south (+y) give (0, -1), turned to (sin 0.87, -cos 0.87).
    const Ogre::Vector2 fromSouth = OWN + 20.0f * Ogre::Vector2(std::sin(0.87f), -std::cos(0.87f));
    // West: 20 * (0.645, 0.764) leads from (100, 500) to about (112.9, 515.3). South: about
    // (115.3, 487.1). Enemies 90 and 1 units away give the same goal as one enemy, so distance
    // changes neither direction nor length.
    const FleeCase cases[] = {
        {"no enemy known", {}, SLFormationAction::FINISHED, Ogre::Vector2(-1.0f, -1.0f)},
        {"one enemy west", {{90.0f, 500.0f}}, SLFormationAction::KEEP_GOING, slanted},
        {"two enemies west, far and near", {{10.0f, 500.0f}, {99.0f, 500.0f}}, SLFormationAction::KEEP_GOING,
         slanted},
        {"one enemy south", {{100.0f, 530.0f}}, SLFormationAction::KEEP_GOING, fromSouth},
    };
    for (const FleeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrderWorld world;
        SLFormation& ships = world.ships(OWN.x, OWN.y, 1);
        // The order goes by this list, so the enemies are linked by hand.
        for (const Ogre::Vector2& at : c.enemies)
            ships.getEnemies().link(&world.ships(at.x, at.y, 0));
        ships.addAction(std::make_unique<FleeFromEnemyAction>(&ships), false);

        EXPECT_EQ(c.result, ships.getCurrentAction()->execute(10));

        if (c.result == SLFormationAction::FINISHED)
        {
            EXPECT_EQ((std::vector<std::string>{"RunningFromEnemy"}), OrderWorld::names(ships));
            continue;
        }
        // The flee order stays queued behind its march and gets its turn again afterwards.
        ASSERT_EQ((std::vector<std::string>{"GoToPoint", "RunningFromEnemy"}), OrderWorld::names(ships));
        const Ogre::Vector2 goal = OrderWorld::goal(ships, 0);
        EXPECT_NEAR(c.target.x, goal.x, 1e-3f);
        EXPECT_NEAR(c.target.y, goal.y, 1e-3f);
        EXPECT_EQ(1, dynamic_cast<GoToPointAction&>(*ships.getActions().front()).getTolerance());
    }
}

TEST(FleeFromEnemyAction, enemiesWhoseOffsetsCancelSendItAlongItsCourse)
{
    OrderWorld world;
    SLFormation& ships = world.ships(OWN.x, OWN.y, 1);
    // Heading down the map (+y).
    ships.getRoute().addPoint(OWN);
    ships.getRoute().addPoint(OWN + Ogre::Vector2(0.0f, 100.0f));
    // The course is taken from the route, so this must come before the route is cleared.
    ships.updateCourse();
    ships.getRoute().clear();
    for (const Ogre::Vector2& at : {Ogre::Vector2(80.0f, 500.0f), Ogre::Vector2(120.0f, 500.0f)})
        ships.getEnemies().link(&world.ships(at.x, at.y, 0));
    ships.addAction(std::make_unique<FleeFromEnemyAction>(&ships), false);

    EXPECT_EQ(SLFormationAction::KEEP_GOING, ships.getCurrentAction()->execute(10));

    const Ogre::Vector2 goal = OrderWorld::goal(ships, 0);
    // The course (0, 1) is followed without the 0.87 rad turn, so x stays 100 and y becomes 500 +
    // 20.
    EXPECT_NEAR(100.0f, goal.x, 1e-3f);
    EXPECT_NEAR(520.0f, goal.y, 1e-3f);
}
