#include "AIUnit.h"
#include "TLGroup.h"
#include "TLGroupManager.h"

#include <gtest/gtest.h>

namespace
{
struct ShipUnit : AIUnit
{
    ShipUnit() { IsShip = true; }
};
}

TEST(TLGroupManager, getGroupMakesAGroupOnlyWhenAsked)
{
    TLGroupManager groups(2);
    EXPECT_EQ(nullptr, groups.getGroup(4, false));
    TLGroup* group = groups.getGroup(4, true);
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(4, group->getId());
    EXPECT_EQ(group, groups.getGroup(4, false));
    EXPECT_EQ(group, groups.getGroup(4, true));
    EXPECT_EQ(1u, groups.getGroupCount());
}

TEST(TLGroupManager, freeGroupIdIsTheFirstUnusedAboveTheStart)
{
    TLGroupManager groups(0);
    for (int id : {1, 2, 4, 11})
        groups.getGroup(id, true);
    struct Case
    {
        int after;
        int expected;
    };
    const Case cases[] = {{0, 3}, {-7, 3}, {3, 5}, {10, 12}, {11, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.after);
        EXPECT_EQ(c.expected, groups.getFreeGroupId(c.after));
    }
    EXPECT_EQ(4u, groups.getGroupCount());
}

TEST(TLGroup, unitsJoinOnceAndLeaveKeepingTheOthersOrder)
{
    TLGroup group(1);
    AIUnit a;
    AIUnit b;
    AIUnit c;
    EXPECT_TRUE(group.addUnit(&a));
    EXPECT_TRUE(group.addUnit(&b));
    EXPECT_TRUE(group.addUnit(&c));
    EXPECT_FALSE(group.addUnit(&b));
    EXPECT_TRUE(group.removeUnit(&b));
    EXPECT_FALSE(group.removeUnit(&b));
    EXPECT_EQ((std::vector<AIUnit*>{&a, &c}), group.getUnits());
}

TEST(TLGroup, hasShipFollowsTheLivingShipsThatJoinAndLeave)
{
    TLGroup group(1);
    AIUnit plane;
    ShipUnit ship;
    ShipUnit wreck;
    wreck.setDead(true);
    group.addUnit(&plane);
    group.addUnit(&wreck);
    EXPECT_FALSE(group.hasShip());
    group.addUnit(&ship);
    EXPECT_TRUE(group.hasShip());
    group.removeUnit(&ship);
    EXPECT_FALSE(group.hasShip());
}

TEST(TLGroupManager, savesOneScriptPerGroupAndLoadsThemBack)
{
    TLGroupManager groups(0);
    groups.getGroup(3, true)->setScriptOnSelect("focus()");
    groups.getGroup(12, true);
    const ObjectAttributeRef section = makeObjectAttribute("0");
    EXPECT_TRUE(groups.save(section));
    ASSERT_EQ(2u, section->childCount());
    EXPECT_EQ("focus()", section->getChild("3")->toString());
    EXPECT_EQ("", section->getChild("12")->toString());

    section->createChild(ATTR_STRING, "tanks");
    section->createChild(ATTR_INTEGER, "20");
    TLGroupManager loaded(0);
    EXPECT_TRUE(loaded.load(section));
    EXPECT_EQ(2u, loaded.getGroupCount());
    ASSERT_NE(nullptr, loaded.getGroup(3, false));
    EXPECT_EQ("focus()", loaded.getGroup(3, false)->getScriptOnSelect());
    EXPECT_EQ("", loaded.getGroup(12, false)->getScriptOnSelect());
    const ObjectAttributeRef again = makeObjectAttribute("0");
    loaded.save(again);
    EXPECT_EQ(2u, again->childCount());
}
