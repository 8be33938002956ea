#include "SLEnemyFinder.h"

#include "SLFormationTestSupport.h"

#include <gtest/gtest.h>

TEST(SLEnemyFinder, theSearchRadiusIsTheLargerDistance)
{
    struct Case { float visual; float radar; float squared; };
    const Case cases[] = {{3.0f, 5.0f, 25.0f}, {7.0f, 2.0f, 49.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SLEnemyFinder finder(nullptr, nullptr);
        finder.setDistance(c.visual, c.radar);
        EXPECT_FLOAT_EQ(c.squared, finder.getSearchRadiusSquared()) << c.visual << "/" << c.radar;
        EXPECT_FLOAT_EQ(c.visual, finder.getVisualDistance());
        EXPECT_FLOAT_EQ(c.radar, finder.getRadarDistance());
    }
}

TEST(SLEnemyFinder, forgetAllLowersEachFoundCountButKeepsTheSet)
{
    SLFormationTestWorld world;
    SLFormation& owner = world.formation();
    SLFormation& seen = world.formation();
    SLFormation& unseen = world.formation();
    seen.setVisibleForEnemy(2);
    owner.getEnemyFinder().getFound().link(&seen);
    owner.getEnemyFinder().getFound().link(&unseen);

    owner.getEnemyFinder().forgetAll();
    EXPECT_EQ(1, seen.getVisibleForEnemy());
    EXPECT_EQ(0, unseen.getVisibleForEnemy());
    EXPECT_EQ(2u, owner.getEnemyFinder().getFound().size());

    world.host.gameDestroyed = true;
    owner.getEnemyFinder().forgetAll();
    EXPECT_EQ(1, seen.getVisibleForEnemy());
}

TEST(SLEnemyFinder, aFormationGoingForgetsWhatItsFinderSawAndLeavesOtherFinders)
{
    SLFormationTestWorld world;
    SLFormation& owner = world.formation();
    SLFormation& watcher = world.formation();
    SLFormation& enemy = world.formation();
    enemy.setVisibleForEnemy(1);
    owner.getEnemyFinder().getFound().link(&enemy);
    watcher.getEnemyFinder().getFound().link(&owner);

    world.formations->destroyFormation(owner.getId(), false);
    EXPECT_EQ(0, enemy.getVisibleForEnemy());
    EXPECT_TRUE(watcher.getEnemyFinder().getFound().empty());
}
