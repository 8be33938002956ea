/*
 * Runs the scouting through the steps of its owners: a base's updateScouts and a carrier group's
 * update. In both tests the scouts are sent at minute 0, one five-minute move takes the ring to
 * 12.8, where an enemy waits, and the test checks what the owner makes of the find. The find
 * itself does not depend on war, but telling the commander and turning the group do.
 */
#include "SLScoutManager.h"

#include "GoToPointAction.h"
#include "SLCommander.h"
#include "SLPlayer.h"
#include "SLScoutTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// The base's and the carrier group's steps driving their scouts.

TEST(SLScoutSteps, aBaseSendsItsScoutsMovesThemEveryFiveMinutesAndTellsItsCommanderAtWar)
{
    for (const bool atWar : {true, false})
    {
        SCOPED_TRACE(atWar ? "at war" : "at peace");
        ScoutWorld world;
        if (atWar)
            world.ai->getPlayer(1)->beginWar();
        SLBase& base = world.base("A", 1);
        SLFormation& group = world.scoutGroup(2);
        group.setOwner(1);
        group.enterBase(base.getId(), true);
        // The scout at angle 0 searches 12.8 out after the first five minutes.
        SLFormation& enemy = world.ship(base.getPosition().x + 12.8f, base.getPosition().y, 0);
        SLScoutManager& scouts = base.getScoutManager();

        base.updateScouts(0);
        ASSERT_EQ(2u, scouts.getScouts().size());
        EXPECT_FLOAT_EQ(0.0f, scouts.getScoutRange());
        // Minute 3 is not a multiple of five, so the ring must still be at 0 with nothing passed
        // on.
        base.updateScouts(3);
        EXPECT_FLOAT_EQ(0.0f, scouts.getScoutRange());
        EXPECT_TRUE(base.getCommander().getScouted().empty());
        base.updateScouts(5);
        EXPECT_NEAR(12.8f, scouts.getScoutRange(), 1e-3f);
        EXPECT_EQ(1u, scouts.getScoutedEnemies().count(enemy.getId()));
        // The scouts record the enemy in peace as well; only the message to the commander depends
        // on war.
        const std::vector<std::int32_t> heard = atWar ? std::vector<std::int32_t>{enemy.getId()}
                                                      : std::vector<std::int32_t>();
        EXPECT_EQ(heard, base.getCommander().getScouted());
    }
}

namespace
{
// The step's counter of `formation` falls on 35 + 30k: a scouting minute on
// which neither the orders nor the enemy finder run.
void setScoutingMinute(ScoutWorld& world, const SLFormation& formation)
{
    // Takes the first value of the series that is not below the id, since subtracting a larger id
    // would wrap the unsigned counter. For id 40 the loop stops at 65 and the update count becomes
    // 25, which adds up to 65 again.
    std::uint32_t counter = 35;
    while (counter < std::uint32_t(formation.getId()))
        counter += 30;
    world.ai->setUpdateCount(counter - std::uint32_t(formation.getId()));
}
}

// The enemy is found in all four rows, so a different final order comes from the group's own
// decision.
TEST(SLScoutSteps, aComputerCarrierGroupAtWarTurnsTowardsAWeakerEnemyItsScoutsFound)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        bool atWar;
        std::size_t enemyShips;
        bool turns;
    };
    const Case cases[] = {
        {"a weaker enemy", 1, true, 1, true},
        {"a stronger enemy", 1, true, 3, false},
        {"at peace", 1, false, 1, false},
        {"the local player's group", 0, true, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScoutWorld world;
        if (c.atWar)
            world.ai->getPlayer(c.owner)->beginWar();
        SLFormation& group = world.carrierGroup(64.0f, 200.0f, c.owner, 2, "Ships.Carrier");
        ASSERT_EQ(FK_CARRIER_GROUP, group.getKind());
        SLFormation& enemy = world.ship(64.0f + 12.8f, 200.0f, std::uint8_t(1 - c.owner), c.enemyShips);
        // Checks the setup: one enemy ship must leave the group a positive advantage and three
        // must not, or the rows would not compare strength.
        ASSERT_EQ(c.enemyShips == 1, group.getCombatAdvantage(enemy) > 0.0f);
        // An order to a distant point with tolerance 3, so that a turn shows both in the goal and
        // in the tolerance of 1.
        group.addAction(std::make_unique<GoToPointAction>(&group, Ogre::Vector2(64.0f, 600.0f), 3), false);
        SLScoutManager& scouts = group.getScoutManager();
        scouts.update(0);
        ASSERT_EQ(2u, scouts.getScouts().size());
        setScoutingMinute(world, group);

        group.update();
        EXPECT_EQ(1u, scouts.getScoutedEnemies().count(enemy.getId()));
        EXPECT_TRUE(scouts.hasNewDetection());
        // One order in every row: a turn replaces the old order and does not queue behind it.
        ASSERT_EQ(1u, group.getActionCount());
        const auto* order = dynamic_cast<const GoToPointAction*>(group.getCurrentAction());
        ASSERT_NE(nullptr, order);
        Ogre::Vector2 goal;
        ASSERT_TRUE(order->getGoalPosition(goal));
        EXPECT_EQ(c.turns, goal == Ogre::Vector2(enemy.getPosX(), enemy.getPosY()));
        EXPECT_EQ(c.turns ? 1 : 3, order->getTolerance());
    }
}
