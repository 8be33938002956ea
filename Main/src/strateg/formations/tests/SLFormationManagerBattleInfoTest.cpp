/*
 * Exercises createFromBattleInfo, which rebuilds campaign formations and units from the attribute
 * tree of a battle's side. The records are either written as XML by the two helpers or, for the
 * round trip, taken from writeBattleInfo. BattleRebuild passes them to the manager with a table of
 * modifications and keeps the three containers the manager fills, which link new campaign ids to
 * the battle's own numbers. The checks then look up the new formations and units through those
 * containers and compare parents, numbers, air groups and the log.
 */
#include "SLFormationSampleWorld.h"
#include "SLHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Formation records in the battle's layout: <Formation_n> with its Name,
// optional ParentFormation, Units and Formations.
std::string battleFormationXml(int number, const std::string& name, const std::string& inner = "",
                               const std::string& parent = "")
{
    // Name comes first, then the parent if there is one, then inner as it stands. Nothing is
    // escaped, so the arguments must already be valid XML text. An empty parent leaves the
    // attribute out instead of writing an empty one.
    return "<object name=\"Formation_" + std::to_string(number) + "\"><string name=\"Name\" value=\"" + name + "\"/>"
           + (parent.empty() ? "" : "<string name=\"ParentFormation\" value=\"" + parent + "\"/>") + inner
           + "</object>";
}

// An empty modification and an air group of -1 each leave their attribute out. Air group 0 is
// written, because 0 is a valid formation number.
std::string battleUnitXml(int number, const std::string& modification, int airGroup = -1)
{
    return "<object name=\"Unit_" + std::to_string(number) + "\">"
           + (modification.empty() ? "" : "<string name=\"Modification\" value=\"" + modification + "\"/>")
           + (airGroup == -1 ? "" : "<integer name=\"AirgroupId\" value=\"" + std::to_string(airGroup) + "\"/>")
           + "</object>";
}

// Holds the input and output of one rebuild. The world is kept by reference and must outlive this
// object. The containers are not cleared between runs, so each test makes its own BattleRebuild.
struct BattleRebuild
{
    // The game parameters serve as the table of modifications unless a test replaces the member
    // before it calls run.
    explicit BattleRebuild(SLFormationSampleWorld& world) : world(world), modifications(world.host.params) {}
    void run(const std::string& records)
    {
        const ObjectAttributeRef side(QMCC::parseText("<root><object name=\"Side\">" + records + "</object></root>"));
        world.formations->createFromBattleInfo(side, modifications, made, formationIds, unitNumbers);
    }
    void run(const ObjectAttributeRef& side)
    {
        world.formations->createFromBattleInfo(side, modifications, made, formationIds, unitNumbers);
    }
    // Takes the battle's number, not the campaign id. With at() a number that was not made throws
    // and fails the test, where operator[] would quietly add an entry for formation 0.
    SLFormation& formation(std::int32_t number) const { return world.made(formationIds.at(number)); }

    SLFormationSampleWorld& world;
    ObjectAttributeRef modifications;
    // Campaign ids of the formations this rebuild made; formations that existed before are not in
    // it.
    std::set<std::int32_t> made;
    // From the battle's formation number to the new campaign id.
    std::map<std::int32_t, std::int32_t> formationIds;
    // The other way round from formationIds: from the new unit id to the battle's unit number.
    std::map<std::int32_t, std::int32_t> unitNumbers;
};
}

// A parent's number is looked up first among the formations the rebuild has made, and only then
// taken as a campaign id. The campaign's own formation has id 0, so the rebuilt ones start at 1:
// in the first case Formation_4 becomes 1 and Formation_9 becomes 2, whose parent is therefore 1
// and not 4.
TEST(SLFormationManagerBattleInfo, parentsAreFoundThroughTheMapOrAsCampaignIds)
{
    struct Case
    {
        const char* what;
        std::string records;
        std::int32_t number;
        std::int32_t parentId;
    };
    // Formation 0 of the campaign exists before the rebuild; 5 does not.
    const Case cases[] = {
        {"nested in its parent", battleFormationXml(4, "Fleet_usa",
                                                    "<object name=\"Formations\">"
                                                        + battleFormationXml(9, "Division_usa", "", "Formation_4")
                                                        + "</object>"),
         9, 1},
        {"a later sibling names the earlier",
         battleFormationXml(1, "Fleet_usa") + battleFormationXml(2, "Division_usa", "", "Formation_1"), 2, 1},
        {"a number outside the tree is a campaign id", battleFormationXml(7, "Division_usa", "", "Formation_0"), 7, 0},
        {"without a live formation there it stays a root", battleFormationXml(7, "Division_usa", "", "Formation_5"), 7,
         -1},
        {"a short parent name stays a root", battleFormationXml(7, "Division_usa", "", "Form"), 7, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationSampleWorld world;
        world.formation("Fleet_usa");
        BattleRebuild rebuild(world);
        rebuild.run(c.records);
        // A parent of -1 means the formation is a root.
        EXPECT_EQ(c.parentId, rebuild.formation(c.number).getParentFormation());
    }
}

TEST(SLFormationManagerBattleInfo, formationsAndUnitsAreNumberedUnderKeyZeroAndMapped)
{
    SLFormationSampleWorld world;
    BattleRebuild rebuild(world);
    // The tree holds the numbers 3 and 5, and 8 before 2 for the units, so none of them can be
    // mistaken for the new ids, which start at 0. Unknown_type has no prototype, yet its record
    // still makes a formation with that type name.
    rebuild.run(battleFormationXml(3, "Fleet_usa",
                                   "<object name=\"Units\">" + battleUnitXml(8, "Ships.SampleTanker.Prototype")
                                       + battleUnitXml(2, "Ships.SampleTanker.Prototype") + "</object>")
                + battleFormationXml(5, "Unknown_type"));

    EXPECT_EQ((std::set<std::int32_t>{0, 1}), rebuild.made);
    EXPECT_EQ((std::map<std::int32_t, std::int32_t>{{3, 0}, {5, 1}}), rebuild.formationIds);
    // Units are read in name order: Unit_2 first.
    EXPECT_EQ((std::map<std::int32_t, std::int32_t>{{0, 2}, {1, 8}}), rebuild.unitNumbers);
    // Formation numbers start at 1 and follow the order of creation, so the battle's 3 and 5
    // become 1 and 2.
    EXPECT_EQ(1, world.made(0).getNumber());
    EXPECT_EQ(2, world.made(1).getNumber());
    EXPECT_EQ("Unknown_type", world.made(1).getFormationTypeName());
    // The units too get fresh numbers in the order they are read: the battle's Unit_2 becomes
    // number 1 and Unit_8 number 2.
    EXPECT_EQ(1, world.get(0)->getNumber());
    EXPECT_EQ(2, world.get(1)->getNumber());
    EXPECT_EQ(2, world.made(0).getShipCount());
    // The counter under key 0 holds the last number given, which is 2 after two formations.
    EXPECT_EQ(2, world.formations->getNumbersMap().at(0));
}

// Ids follow the depth-first walk: Formation_1 gets 0, its Formation_3 gets 1, Formation_2 gets 2
// and the second Formation_3 gets 3. The second entry for number 3 replaces the first in the map,
// but both formations exist, so four ids are made.
TEST(SLFormationManagerBattleInfo, theLaterOfTwoEqualNumbersIsRecorded)
{
    SLFormationSampleWorld world;
    BattleRebuild rebuild(world);
    rebuild.run(battleFormationXml(1, "Fleet_usa",
                                   "<object name=\"Formations\">" + battleFormationXml(3, "Division_usa") + "</object>")
                + battleFormationXml(2, "Fleet_usa",
                                     "<object name=\"Formations\">" + battleFormationXml(3, "Division_usa")
                                         + "</object>"));
    EXPECT_EQ(3, rebuild.formationIds.at(3));
    EXPECT_EQ(4u, rebuild.made.size());
}

// A unit that can't be made costs only itself: the warning names the reason, the formation stays
// with no units, and the unit gets no entry in unitNumbers.
TEST(SLFormationManagerBattleInfo, badUnitsAreToldAndTheirFormationIsStillMade)
{
    struct Case
    {
        const char* what;
        std::string unit;
        std::string logged;
    };
    const Case cases[] = {
        {"no modification", battleUnitXml(1, ""), "Cannot get 'Modification' attribute for unit!"},
        {"an unknown path", battleUnitXml(1, "Ships.Nothing.Prototype"),
         "Cannot get modification Ships.Nothing.Prototype!"},
        {"a path too long to walk", battleUnitXml(1, "Ships." + std::string(600, 'x')), "Cannot get modification"},
        {"a modification without a model", battleUnitXml(1, "Ships.Ghost.Prototype"), "Failed to create unit!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationSampleWorld world;
        BattleRebuild rebuild(world);
        // Modifications of models the game parameters lack.
        rebuild.modifications = ObjectAttributeRef(QMCC::parseText(
            "<root><object name=\"Modifications\"><object name=\"Ships\"><object name=\"Ghost\">"
            "<object name=\"Prototype\"/></object></object></object></root>"));
        // Ships.Ghost.Prototype is found in this table, so that case gets past the lookup and
        // fails only when the unit itself is created. The other three fail earlier.
        rebuild.run(battleFormationXml(1, "Division_usa", "<object name=\"Units\">" + c.unit + "</object>"));
        ASSERT_EQ(1u, rebuild.made.size());
        EXPECT_EQ(0, rebuild.formation(1).getUnitsCount());
        EXPECT_TRUE(rebuild.unitNumbers.empty());
        EXPECT_TRUE(world.env.log.contains(
            "WARNING: In function SLFormationManager::createFromBattleInfoRecursive: " + c.logged));
    }
}

TEST(SLFormationManagerBattleInfo, damagedRecordsAreSkipped)
{
    SLFormationSampleWorld world;
    BattleRebuild rebuild(world);
    std::string nested = battleFormationXml(99, "Division_usa");
    // Wraps from the inside out, so Formation_1 is the outermost and Formation_99 the innermost of
    // 41 levels.
    for (int i = 40; i > 0; --i)
        nested = battleFormationXml(i, "Division_usa", "<object name=\"Formations\">" + nested + "</object>");
    // The siblings after the deep chain are a string where an object belongs, a record without a
    // Name, a name with no number after the underscore, and a Name that is itself an object.
    rebuild.run(nested + "<string name=\"Formation_77\" value=\"x\"/><object name=\"Formation_50\"/>"
                + "<object name=\"Formation_x\"><string name=\"Name\" value=\"Fleet_usa\"/></object>"
                + "<object name=\"Formation_60\"><object name=\"Name\"/></object>");
    // Sixteen levels are made; the rest, the string and the records without
    // a number or a readable name are not.
    EXPECT_EQ(16u, rebuild.made.size());
    EXPECT_TRUE(world.env.log.contains("nested deeper than 16"));
    EXPECT_TRUE(world.env.log.contains("'Formation_77' is no object"));
    EXPECT_TRUE(world.env.log.contains("'Formation_x' carries no number"));
    EXPECT_TRUE(world.env.log.contains("'Formation_60' has an object for its 'Name'"));
}

// Writes a carrier group out and reads it back while the first one still lives, so the copy must
// take new ids and its links must point to new formations, not to the old ones.
TEST(SLFormationManagerBattleInfo, aCarrierGroupComesBackWithNewIdsAndItsAirGroup)
{
    SLFormationSampleWorld world;
    const std::int32_t groupId =
        world.formations->createFormation(SLFormationSampleWorld::USA, "Cruiser_Group_usa", true);
    world.formations->createFormation(SLFormationSampleWorld::USA, "Fleet_usa", false);
    const ObjectAttributeRef side = makeObjectAttribute("Side");
    side->addChild(AttributeRef(world.made(groupId).writeBattleInfo()));
    // Has to be read before the rebuild. The group with its air group and two divisions takes ids
    // 0 to 3 and the fleet 4 to 6, so the first new id is 7.
    const std::int32_t firstNew = world.formations->getLastId() + 1;

    BattleRebuild rebuild(world);
    rebuild.run(side);

    // The written record carries the old campaign id as its number, so groupId finds the copy
    // here, while world.made(groupId) below is still the original.
    const SLFormation& group = rebuild.formation(groupId);
    EXPECT_EQ(firstNew, group.getId());
    EXPECT_EQ(world.made(groupId).getChildsCount(), group.getChildsCount());
    EXPECT_EQ(world.made(groupId).getAllUnits().size(), group.getAllUnits().size());
    ASSERT_EQ(1, group.getUnitsCount());
    const SharedRef<SLUnit> carrier = world.get(*group.getUnitsId().begin());
    const SLFormation* airGroup = world.formations->getFormation(carrier->getAirgroupId());
    ASSERT_TRUE(airGroup);
    // An id below firstNew would mean the carrier still points to the original's air group.
    EXPECT_GE(airGroup->getId(), firstNew);
    EXPECT_EQ(group.getId(), airGroup->getParentFormation());
    EXPECT_EQ(carrier->getId(), airGroup->getCarrierId());
    EXPECT_EQ("Carrier_Fighter_Squadron_usa", airGroup->getFormationTypeName());
    EXPECT_EQ(FK_CARRIER_GROUP, group.getKind());
}

// An air group's number counts only if the tree made it; unlike a parent's, it isn't tried as a
// campaign id. Formation_1 itself gets id 0 here, so taking the number 0 as an id would make the
// carrier's own group its air group.
TEST(SLFormationManagerBattleInfo, anAirGroupNumberTheTreeNeverMadeLeavesTheCarrierWithout)
{
    SLFormationSampleWorld world;
    BattleRebuild rebuild(world);
    rebuild.run(battleFormationXml(
        1, "Cruiser_Group_usa",
        "<object name=\"Units\">" + battleUnitXml(1, "Ships.SampleCarrier.Prototype", 0) + "</object>"));
    EXPECT_EQ(-1, world.get(rebuild.unitNumbers.begin()->first)->getAirgroupId());
}
