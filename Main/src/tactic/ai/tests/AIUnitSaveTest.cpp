/*
 * Round-trip tests for the saved form of AIUnit. A unit is saved into an attribute node, the node
 * or the unit is changed, and a fresh unit loads the node to be compared member by member. One
 * test writes the node out as text instead and reads the values back from the parsed tree. Loading
 * also moves a unit between groups, so the tests share a fixture whose manager holds the groups of
 * player 0.
 */
#include "AIUnit.h"
#include "QMCC.h"
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TreeValues.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

namespace
{
// The root's element is loaded within a battle: the groups it joins are
// its player's, which the unit manager keeps.
class AIUnitSaveTest : public UnitManagerFixture
{
protected:
    AIUnitSaveTest() { make(); }
    TLGroupManager& groups() const { return *manager->getPlayerGroupManager(0); }
    bool inGroup(const AIUnit& unit, std::int32_t id) const
    {
        // The lookup may find nothing, which counts as not being a member. The count must be
        // exactly one, so a unit entered twice in the same group fails as well.
        const TLGroup* group = groups().getGroup(id, false);
        return group != nullptr
               && std::count(group->getUnits().begin(), group->getUnits().end(), &unit) == 1;
    }
};

// Collects the keys under the named child; a missing child gives an empty set. The default
// iterator only gives the loop a start value then, since the condition tests the list before
// comparing iterators.
std::set<std::string> childNames(const ObjectAttributeRef& node, const std::string& name)
{
    std::set<std::string> names;
    const ObjectAttributeRef list = getChildObject(node, name, false);
    for (auto it = list ? list->childrenBegin() : AttributeMap::const_iterator(); list && it != list->childrenEnd();
         ++it)
        names.insert(it->first);
    return names;
}
}

// Each case removes one key from a complete node, so only that member may differ from what was
// saved. With MaxHealth removed the result is 0, neither the saved 50 nor the 80 the loading unit
// had, while ActivityType still loads as 1.
TEST_F(AIUnitSaveTest, aMissingPropertyLoadsItsTypesEmptyValue)
{
    struct Case
    {
        const char* key;
        float maxHealth;
        std::int32_t activity;
        bool canFire;
    };
    // The unit starts with MaxHealth 80, ActivityType 3 and CanFire set.
    const Case cases[] = {{"MaxHealth", 0.0f, 1, true}, {"ActivityType", 50.0f, 0, true}, {"CanFire", 50.0f, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        AIUnit source;
        source.setMaxHealth(50.0f);
        source.ActivityType = 1;
        const ObjectAttributeRef node = makeObjectAttribute("AIUnit");
        ASSERT_TRUE(source.save(node));
        node->removeChild(c.key);
        AIUnit loaded;
        loaded.setMaxHealth(80.0f);
        ASSERT_TRUE(loaded.load(node));
        EXPECT_EQ(c.maxHealth, loaded.getMaxHealth());
        EXPECT_EQ(c.activity, loaded.ActivityType);
        EXPECT_EQ(c.canFire, loaded.canFire());
    }
}

// Loading has to change the group lists as well as the number. The cases cover a saved group with
// a neighbour in it, one without, a saved -1 that must only leave group 2, and a unit that starts
// in no group.
TEST_F(AIUnitSaveTest, aLoadedUnitLeavesItsGroupForTheSavedOne)
{
    struct Case
    {
        std::int32_t savedGroup;
        std::int32_t groupBefore;
        bool savedGroupExists;
    };
    const Case cases[] = {{5, 2, true}, {5, 2, false}, {-1, 2, false}, {3, -1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.savedGroup) + " from " + std::to_string(c.groupBefore));
        AIUnit source;
        AIUnit neighbour;
        if (c.savedGroupExists)
            neighbour.setGroupID(&groups(), c.savedGroup);
        // The member is written directly, so the source carries the number into the node without
        // itself joining the group.
        source.GroupID = c.savedGroup;
        const ObjectAttributeRef node = makeObjectAttribute("AIUnit");
        ASSERT_TRUE(source.save(node));
        AIUnit loaded;
        loaded.setGroupID(&groups(), c.groupBefore);
        ASSERT_TRUE(loaded.load(node));
        EXPECT_EQ(c.savedGroup, loaded.getGroupID());
        EXPECT_FALSE(c.groupBefore >= 0 && inGroup(loaded, c.groupBefore));
        // For a negative saved group both sides are false and no group is looked up; for 0 and
        // above the unit must be listed in that group.
        EXPECT_EQ(c.savedGroup >= 0, c.savedGroup >= 0 && inGroup(loaded, c.savedGroup));
        // The groups hold pointers to these local units and outlive the loop pass, so both leave
        // before they are destroyed.
        loaded.leaveGroup(&groups());
        neighbour.leaveGroup(&groups());
    }
}

TEST_F(AIUnitSaveTest, theArraysSaveExactlyTheirEntriesWhateverTheNodeHeldBefore)
{
    AIUnit unit;
    unit.setPriorityTarget(6, 9);
    unit.setVisibleForPlayer(4, false);
    const ObjectAttributeRef node = makeObjectAttribute("AIUnit");
    // A node that held an array as some other type gets the array.
    writeChildValue<StringAttribute>(node, "PriorityTargets", "all");
    ASSERT_TRUE(unit.save(node));
    EXPECT_EQ((std::set<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}), childNames(node, "PriorityTargets"));
    // Nine names for eight players: index 8 is the entry shared by player numbers outside 0 to 7.
    EXPECT_EQ((std::set<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8"}),
              childNames(node, "IsVisibleForPlayer"));
    AIUnit loaded;
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(9, loaded.PriorityTargets[6]);
    // Entry 5 was never set, so the 1 is the starting priority, which must survive beside the
    // changed entry 6.
    EXPECT_EQ(1, loaded.PriorityTargets[5]);
    EXPECT_FALSE(loaded.isVisibleForPlayer(4));
    EXPECT_TRUE(loaded.isVisibleForPlayer(8));
}

// The saved node follows the unit's members instead of holding copies: values set after save()
// still appear in the text. The unit therefore has to stay alive for as long as its node is
// written out.
TEST_F(AIUnitSaveTest, theSavedNodeWritesTheMembersAsTheyAreWhenWrittenOut)
{
    AIUnit unit;
    unit.setMaxHealth(40.0f);
    const ObjectAttributeRef node = makeObjectAttribute("AIUnit");
    ASSERT_TRUE(unit.save(node));
    unit.setHealth(12.5f);
    unit.setProtectedUnitName("Escorted");
    unit.setPriorityTarget(2, 7);
    const ObjectAttributeRef written = ObjectAttributeRef(QMCC::parseText(QMCC::saveTreeToText(node)));
    ASSERT_TRUE(written);
    // Accepts the parsed tree either as the unit's node itself or as a parent holding it.
    const ObjectAttributeRef root = written->getName() == "AIUnit" ? written : getChildObject(written, "AIUnit", false);
    ASSERT_TRUE(root);
    // The fallbacks passed here (0, an empty text, 0) all differ from the expected values, so a
    // property that was not written fails the test. 12.5 is exact in binary, which allows a
    // comparison without tolerance.
    EXPECT_EQ(12.5, readChildValue<FloatAttribute>(root, "Health", 0.0, false, "test"));
    EXPECT_EQ("Escorted", readChildValue<StringAttribute>(root, "ProtectedUnit", "", false, "test"));
    EXPECT_EQ(7, readChildValue<IntegerAttribute>(getChildObject(root, "PriorityTargets", false), "2", 0, false,
                                                  "test"));
}

TEST_F(AIUnitSaveTest, propertiesOfTheWrongTypeOrBeyondTheirMembersLoadEmptyWithAWarning)
{
    const ObjectAttributeRef node = makeObjectAttribute("AIUnit");
    writeChildValue<IntegerAttribute>(node, "IsDead", 1);
    writeChildValue<FloatAttribute>(node, "Health", std::numeric_limits<double>::quiet_NaN());
    // 1e300 is a valid double but far above the largest float, about 3.4e38.
    writeChildValue<FloatAttribute>(node, "Armour", 1e300);
    writeChildValue<StringAttribute>(node, "IsVisibleForPlayer", "nobody");
    writeChildValue<StringAttribute>(getChildObject(node, "PriorityTargets", true), "3", "high");
    AIUnit unit;
    // Raising the maximum also sets the health to 10, so the 0 expected below shows that the NaN
    // replaced a value and did not just leave it alone.
    unit.setMaxHealth(10.0f);
    unit.setArmour(4.0f);
    ASSERT_TRUE(unit.load(node));
    EXPECT_FALSE(unit.isDead());
    EXPECT_EQ(0.0f, unit.getHealth());
    EXPECT_EQ(0.0f, unit.getArmour());
    EXPECT_FALSE(unit.isVisibleForPlayer(0));
    EXPECT_EQ(0, unit.PriorityTargets[3]);
    // The quotes are part of the search, so 'Health' does not match a message about 'MaxHealth'.
    // The bad array element is reported under its own key, '3'.
    for (const char* key : {"'IsDead'", "'Health'", "'Armour'", "'IsVisibleForPlayer'", "'3'"})
        EXPECT_EQ(1, world.log.countContaining(key)) << key;
    EXPECT_FALSE(unit.load(ObjectAttributeRef()));
    EXPECT_FALSE(unit.save(ObjectAttributeRef()));
}
