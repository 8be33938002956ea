/*
 * Checks where a commander's limits come from and how it drops a formation. Both tests build the
 * commander with a null argument inside a formation test world, whose host supplies the
 * configuration values.
 */
#include "SLCommander.h"

#include "SLFormationTestSupport.h"

#include <gtest/gtest.h>

TEST(SLCommander, readsItsLimitsFromTheStrategistsConfigurationOrItsDefaults)
{
    SLFormationTestWorld world;
    {
        const SLCommander commander(nullptr);
        EXPECT_EQ(1000.0f, commander.getMaxPatrolRange());
        EXPECT_EQ(2, commander.getMaxPatrols());
        EXPECT_EQ(2, commander.getMaxHunters());
        EXPECT_EQ(800, commander.getPatrolPeriod());
        EXPECT_EQ(800, commander.getPatrolPeriodRand());
        EXPECT_EQ(2000, commander.getHuntingPeriod());
        EXPECT_EQ(2000, commander.getHuntingPeriodRand());
        EXPECT_EQ(1440, commander.getBaseAirAttackPeriod());
        EXPECT_FALSE(commander.getPatrolMode());
    }
    // Each limit falls back to its default on its own: with three keys set, getHuntingPeriod still
    // gives 2000 while its random part gives the configured 7.
    world.host.setFloat("StrategLevel.Strategist.MaxPatrolRange", 250.0);
    world.host.setInt("StrategLevel.Strategist.MaxPatrolsCountForBase", 5);
    world.host.setInt("StrategLevel.Strategist.HuntingDTimeRand", 7);
    const SLCommander commander(nullptr);
    EXPECT_EQ(250.0f, commander.getMaxPatrolRange());
    EXPECT_EQ(5, commander.getMaxPatrols());
    EXPECT_EQ(7, commander.getHuntingPeriodRand());
    EXPECT_EQ(2000, commander.getHuntingPeriod());
}

TEST(SLCommander, aFormationItForgetsLeavesBothSetsAndOthersStay)
{
    SLFormationTestWorld world;
    SLCommander commander(nullptr);
    SLFormation& patrol = world.formation();
    SLFormation& hunter = world.formation();
    commander.getPatrols().link(&patrol);
    commander.getPatrols().link(&hunter);
    commander.getHunters().link(&hunter);
    // The hunter sits in both sets, so one call has to clear it from each. The null call that
    // follows must change nothing.
    commander.forgetFormation(&hunter);
    commander.forgetFormation(nullptr);
    EXPECT_TRUE(commander.getPatrols().contains(&patrol));
    EXPECT_FALSE(commander.getPatrols().contains(&hunter));
    EXPECT_TRUE(commander.getHunters().empty());
    // Leaving the set must also end the set's listening, or the formation would keep a link to a
    // set that no longer holds it.
    EXPECT_FALSE(hunter.hasListener(&commander.getPatrols()));
}
