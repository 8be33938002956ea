/*
 * Checks a plain AIUnit on its own, without saving or a unit manager: health limits, visibility
 * per player, target priorities, group membership and the answers of the base class. The group
 * tests build a local TLGroupManager and look at both sides, the number in the unit and the list
 * in the group.
 */
#include "AIUnit.h"
#include "TLGroup.h"
#include "TLGroupManager.h"

#include <gtest/gtest.h>

TEST(AIUnit, healthPercentIsClampedToTheMaximum)
{
    struct Case
    {
        float percent;
        float health;
    };
    const Case cases[] = {{150.0f, 200.0f}, {-5.0f, 0.0f}, {50.0f, 100.0f}, {100.0f, 200.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.percent);
        AIUnit unit;
        // The maximum comes first because the percentage is taken from it: 150 is cut to 100 and
        // gives 200, -5 gives 0, and 50 gives 100.
        unit.setMaxHealth(200.0f);
        unit.setHealthPercent(c.percent);
        EXPECT_EQ(c.health, unit.getHealth());
    }
}

TEST(AIUnit, settingTheMaximumHealsTheUnit)
{
    AIUnit unit;
    // The low health is set first so that the later call is seen to overwrite it: 3 becomes 80,
    // not a share of the new maximum.
    unit.setHealth(3.0f);
    unit.setMaxHealth(80.0f);
    EXPECT_EQ(80.0f, unit.getMaxHealth());
    EXPECT_EQ(80.0f, unit.getHealth());
}

TEST(AIUnit, playersOutsideTheTableShareTheCatchAllEntry)
{
    AIUnit unit;
    // Writing through -1 also hides the unit from 8, 9 and 100, since they all use one entry;
    // players 0 to 7 keep their own.
    unit.setVisibleForPlayer(-1, false);
    for (int player : {-1, 8, 9, 100})
    {
        SCOPED_TRACE(player);
        EXPECT_FALSE(unit.isVisibleForPlayer(player));
    }
    for (int player = 0; player < 8; ++player)
        EXPECT_TRUE(unit.isVisibleForPlayer(player));
    unit.setVisibleForPlayer(3, false);
    EXPECT_FALSE(unit.isVisibleForPlayer(3));
    EXPECT_TRUE(unit.isVisibleForPlayer(2));
}

TEST(AIUnit, prioritiesAreUniformOnlyWhileAllEightAreEqual)
{
    AIUnit unit;
    EXPECT_TRUE(unit.isPriorityTargetsUniform());
    for (int category = 0; category < AIUnit::PRIORITY_COUNT; ++category)
        unit.setPriorityTarget(category, 3);
    EXPECT_TRUE(unit.isPriorityTargetsUniform());
    // Only the last category is changed, so a comparison that stopped one entry early would still
    // call the table uniform.
    unit.setPriorityTarget(7, 4);
    EXPECT_FALSE(unit.isPriorityTargetsUniform());
    std::uint8_t priorities[AIUnit::PRIORITY_COUNT] = {};
    unit.getPriorityTargets(priorities);
    EXPECT_EQ(3, priorities[0]);
    EXPECT_EQ(4, priorities[7]);
}

// With a null manager both calls succeed and only the stored number changes: 5 after joining, -1
// after leaving.
TEST(AIUnit, groupIdWithoutAGroupManagerTouchesNoGroup)
{
    AIUnit unit;
    EXPECT_TRUE(unit.setGroupID(nullptr, 5));
    EXPECT_EQ(5, unit.getGroupID());
    EXPECT_TRUE(unit.leaveGroup(nullptr));
    EXPECT_EQ(-1, unit.getGroupID());
}

TEST(AIUnit, changingGroupsMovesTheUnitBetweenThem)
{
    TLGroupManager groups(1);
    AIUnit unit;
    unit.setGroupID(&groups, 5);
    ASSERT_NE(nullptr, groups.getGroup(5, false));
    EXPECT_EQ(1u, groups.getGroup(5, false)->getUnits().size());
    unit.setGroupID(&groups, 7);
    EXPECT_TRUE(groups.getGroup(5, false)->getUnits().empty());
    ASSERT_EQ(1u, groups.getGroup(7, false)->getUnits().size());
    EXPECT_EQ(&unit, groups.getGroup(7, false)->getUnits()[0]);
    // A negative number takes the unit out of group 7 and is stored as given, so it reads -3,
    // whereas leaveGroup() resets it to -1.
    unit.setGroupID(&groups, -3);
    EXPECT_EQ(-3, unit.getGroupID());
    EXPECT_TRUE(groups.getGroup(7, false)->getUnits().empty());
    // Groups 5 and 7 still count although both are empty, and no group was made for -3.
    EXPECT_EQ(2u, groups.getGroupCount());
}

TEST(AIUnit, leavingAGroupTellsTheGroup)
{
    TLGroupManager groups(0);
    AIUnit first;
    AIUnit second;
    first.setGroupID(&groups, 2);
    second.setGroupID(&groups, 2);
    EXPECT_TRUE(first.leaveGroup(&groups));
    EXPECT_EQ(-1, first.getGroupID());
    ASSERT_EQ(1u, groups.getGroup(2, false)->getUnits().size());
    // The unit that stays must be the second one; a size of 1 alone would also hold if the wrong
    // unit had been removed.
    EXPECT_EQ(&second, groups.getGroup(2, false)->getUnits()[0]);
}

TEST(AIUnit, rootGivesNeutralAnswers)
{
    AIUnit unit;
    EXPECT_EQ(1.0f, unit.getHealthFraction());
    EXPECT_EQ("", unit.getName());
    EXPECT_EQ(0, unit.getPlayerId());
    EXPECT_TRUE(unit.canFire());
    unit.disableFire();
    EXPECT_FALSE(unit.canFire());
    unit.enableFire();
    EXPECT_TRUE(unit.canFire());
    EXPECT_FALSE(unit.hasProtectedUnit());
    unit.setProtectedUnitName("Escort");
    EXPECT_TRUE(unit.hasProtectedUnit());
    EXPECT_EQ("Escort", unit.getProtectedUnitName());
}
