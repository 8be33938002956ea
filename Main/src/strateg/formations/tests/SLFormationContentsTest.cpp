#include "SLFormationSampleWorld.h"

#include <gtest/gtest.h>

namespace
{
// Fleet_usa holds three tankers and two divisions of three submarines.
struct ContentsFleet
{
    explicit ContentsFleet(SLFormationSampleWorld& world)
        : world(world),
          fleet(world.made(world.formations->createFormation(SLFormationSampleWorld::USA, "Fleet_usa", false))),
          first(*fleet.getChildren()[0]),
          second(*fleet.getChildren()[1])
    {
    }
    std::int32_t unit(const std::string& model) const { return world.unit("Ships." + model); }

    SLFormationSampleWorld& world;
    SLFormation& fleet;
    SLFormation& first;
    SLFormation& second;
};
}

TEST(SLFormationContents, aUnitGoesToTheFirstFormationWithRoomForItsType)
{
    SLFormationSampleWorld world;
    ContentsFleet tree(world);
    const std::int32_t tanker = tree.unit("SampleTanker");
    EXPECT_TRUE(tree.fleet.placeUnitByContents("Tanker", tanker, false));
    EXPECT_TRUE(tree.fleet.hasUnit(tanker));

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(tree.fleet.placeUnitByContents("Submarine", tree.unit("SampleSubmarine"), false));
    const std::int32_t fourth = tree.unit("SampleSubmarine");
    EXPECT_TRUE(tree.fleet.placeUnitByContents("Submarine", fourth, false));
    EXPECT_EQ(3, tree.first.getUnitsCount());
    EXPECT_TRUE(tree.second.hasUnit(fourth));
    // A type no contents name finds no room.
    EXPECT_FALSE(tree.fleet.placeUnitByContents("Carrier", tree.unit("SampleCarrier"), false));
}

TEST(SLFormationContents, aTestOnlyChangesNothingAndRemoteChildrenTakeNothing)
{
    struct Case
    {
        const char* what;
        bool testOnly;
        bool firstRemote;
        bool secondRemote;
        bool placed;
        std::int32_t firstUnits;
        std::int32_t secondUnits;
    };
    const Case cases[] = {
        {"placing", false, false, false, true, 1, 0},
        {"only testing", true, false, false, true, 0, 0},
        {"the first division flies away", false, true, false, true, 0, 1},
        {"both fly away", false, true, true, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationSampleWorld world;
        ContentsFleet tree(world);
        tree.first.setRemoteParent(c.firstRemote ? &tree.fleet : nullptr);
        tree.second.setRemoteParent(c.secondRemote ? &tree.fleet : nullptr);
        const std::int32_t submarine = tree.unit("SampleSubmarine");

        EXPECT_EQ(c.placed, tree.fleet.placeUnitByContents("Submarine", submarine, c.testOnly));

        EXPECT_EQ(c.firstUnits, tree.first.getUnitsCount());
        EXPECT_EQ(c.secondUnits, tree.second.getUnitsCount());
        EXPECT_EQ(c.placed && !c.testOnly ? tree.first.getId() + (c.firstRemote ? 1 : 0) : -1,
                  world.get(submarine)->getFormationId());
    }
}

TEST(SLFormationContents, aUnitAlreadyHeldIsNotPlacedThereAndTheSearchGoesOn)
{
    SLFormationSampleWorld world;
    SLFormation& outer = world.formation("Division_usa");
    SLFormation& inner = world.child(outer, {});
    const std::int32_t submarine = world.unit("Ships.SampleSubmarine");
    outer.addUnit(submarine, false);

    EXPECT_TRUE(outer.placeUnitByContents("Submarine", submarine, false));
    EXPECT_TRUE(inner.hasUnit(submarine));
    EXPECT_FALSE(inner.placeUnitByContents("Submarine", submarine, true));
}

TEST(SLFormationContents, surfaceBasingComesFromTheUnitsOrTheContentsOfAnEmptyFormation)
{
    struct Case
    {
        const char* what;
        const char* type;
        const char* model;
        bool inChild;
        bool basing;
    };
    const Case cases[] = {
        {"empty, contents of fighters only", "Fighter_Squadron_japan", "", false, false},
        {"empty, contents of submarines", "Division_usa", "", false, true},
        {"empty, no contents", "Tanker_Division_usa", "", false, false},
        {"a unit on water", "Fighter_Squadron_japan", "Ships.SampleTanker", false, true},
        {"a unit on water in a child", "Fighter_Squadron_japan", "Ships.SampleTanker", true, true},
        {"a unit without basing", "Division_usa", "Ships.SampleSubmarine", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationSampleWorld world;
        writeChildValue<StringAttribute>(world.node("Ships.SampleTanker"), "Basing", "ShipWater");
        SLFormation& formation = world.formation(c.type);
        if (*c.model != '\0')
        {
            SLFormation& holder = c.inChild ? world.child(formation, {}, "Fighter_Squadron_japan") : formation;
            holder.addUnit(world.unit(c.model), false);
        }
        EXPECT_EQ(c.basing, formation.hasSurfaceBasing());
    }
}
