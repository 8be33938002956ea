/*
 * Checks how formations are filled by the contents listed for their type. Single units are placed
 * by type name, whole formations are filled with new units and children, and a formation on a base
 * draws on the units waiting there. The search tries a formation before its children, and counts,
 * ids and the log show where each unit went. Many expectations rest on ids being given out in
 * rising order, from 0 for the first formation of a world.
 */
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationSampleWorld.h"
#include "SLStrategist.h"

#include <gtest/gtest.h>

namespace
{
// Fleet_usa holds three tankers and two divisions of three submarines.
struct ContentsFleet
{
    // The fleet is created with its two divisions but without units, so the places listed in its
    // contents start out free.
    explicit ContentsFleet(SLFormationSampleWorld& world)
        : world(world),
          fleet(world.made(world.formations->createFormation(SLFormationSampleWorld::USA, "Fleet_usa", false))),
          first(*fleet.getChildren()[0]),
          second(*fleet.getChildren()[1])
    {
    }
    std::int32_t unit(const std::string& model) const { return world.unit("Ships." + model); }

    // The order of these members matters: they are initialised as declared, and the divisions are
    // read from the fleet.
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
    // The type name and the unit are passed separately; the name is what is matched against the
    // contents. The fleet's own contents name tankers, so this one stays at the top.
    EXPECT_TRUE(tree.fleet.placeUnitByContents("Tanker", tanker, false));
    EXPECT_TRUE(tree.fleet.hasUnit(tanker));

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(tree.fleet.placeUnitByContents("Submarine", tree.unit("SampleSubmarine"), false));
    const std::int32_t fourth = tree.unit("SampleSubmarine");
    // The first three submarines have filled the first division, so the fourth passes on to the
    // second.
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
        // A child with a remote parent is away from the fleet and is passed over, even though it
        // has free places and still belongs to the tree.
        tree.first.setRemoteParent(c.firstRemote ? &tree.fleet : nullptr);
        tree.second.setRemoteParent(c.secondRemote ? &tree.fleet : nullptr);
        const std::int32_t submarine = tree.unit("SampleSubmarine");

        EXPECT_EQ(c.placed, tree.fleet.placeUnitByContents("Submarine", submarine, c.testOnly));

        EXPECT_EQ(c.firstUnits, tree.first.getUnitsCount());
        EXPECT_EQ(c.secondUnits, tree.second.getUnitsCount());
        // The second division was made right after the first, so its id is one higher; that is
        // where the unit goes when the first is away. A test or a failed placing leaves the unit
        // in no formation, which is -1.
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

    // The outer division has room but already holds this submarine, so the search moves on and the
    // child takes it.
    EXPECT_TRUE(outer.placeUnitByContents("Submarine", submarine, false));
    EXPECT_TRUE(inner.hasUnit(submarine));
    // Now the inner division is the holder and has no child to pass the unit to, so even a test
    // finds no place.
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
        // Written before the tanker is made from this node. The submarine gets no such entry,
        // which the last case relies on.
        writeChildValue<StringAttribute>(world.node("Ships.SampleTanker"), "Basing", "ShipWater");
        SLFormation& formation = world.formation(c.type);
        if (*c.model != '\0')
        {
            // A unit held by a child must count for the parent as well. Once units are present
            // they decide alone: Division_usa is based on water when empty, because of its
            // contents, but not while it holds a submarine without basing.
            SLFormation& holder = c.inChild ? world.child(formation, {}, "Fighter_Squadron_japan") : formation;
            holder.addUnit(world.unit(c.model), false);
        }
        EXPECT_EQ(c.basing, formation.hasSurfaceBasing());
    }
}

namespace
{
std::int32_t countContentsErrors(const SLFormationSampleWorld& world, const std::string& part)
{
    std::int32_t errors = 0;
    // Each line counts once, however often the text occurs in it.
    for (const std::string& line : world.env.log.lines)
        errors += line.find(part) != std::string::npos ? 1 : 0;
    return errors;
}
}

TEST(SLFormationContents, fillingMakesWhatANewFormationLacks)
{
    struct Case
    {
        bool withUnits;
        std::int32_t fleetUnits;
        std::int32_t divisionUnits;
        std::int16_t staff;
    };
    for (const Case& c : {Case{true, 3, 3, 3}, Case{false, 0, 0, 0}})
    {
        SCOPED_TRACE(c.withUnits);
        SLFormationSampleWorld world;
        // This makes the bare fleet for player 0, without children; the two divisions must come
        // from the filling.
        SLFormation& fleet = *world.ai->getPlayer(0)->getArmedForces().addNewFormation("Fleet_usa");

        fleet.fillFromContents(c.withUnits);

        // Ids start at 0, so a last id of 2 means the fleet and two divisions. With units, the
        // fleet's staff of 3 matches its own tankers and not the nine ships of the whole tree.
        EXPECT_EQ(2, world.formations->getLastId());
        EXPECT_EQ(c.fleetUnits, fleet.getUnitsCount());
        EXPECT_EQ(c.staff, fleet.getStaffCount());
        ASSERT_EQ(2, fleet.getChildsCount());
        for (const SLFormation* division : fleet.getChildren())
        {
            EXPECT_EQ("Division_usa", division->getFormationTypeName());
            EXPECT_EQ(c.divisionUnits, division->getUnitsCount());
            EXPECT_EQ(0, division->getPlayerId());
            EXPECT_EQ(fleet.getId(), division->getParentFormation());
        }
        for (std::int32_t id : fleet.getUnitsId())
            EXPECT_EQ(0, world.get(id)->getPlayerId());
        // Filled again, nothing is missing.
        fleet.fillFromContents(true);
        // No formation is added in either case. Where the first filling left the units out, this
        // second one supplies them, so the staff is 3 both times.
        EXPECT_EQ(2, world.formations->getLastId());
        EXPECT_EQ(3, fleet.getStaffCount());
    }
}

TEST(SLFormationContents, aFullFormationTakesNothingMore)
{
    SLFormationSampleWorld world;
    SLFormation& fleet = world.made(world.formations->createFormation(SLFormationSampleWorld::USA, "Fleet_usa", true));
    fleet.setPlayerId(0);
    // Made after the fleet's own ships, this unit has the highest id so far. A ship built by the
    // filling would get the next one, so an empty place at lastUnit + 1 shows that none was made.
    const std::int32_t lastUnit = world.unit("Ships.SampleTanker");

    fleet.fillFromContents(true);

    EXPECT_EQ(2, world.formations->getLastId());
    EXPECT_EQ(3, fleet.getStaffCount());
    EXPECT_EQ(3, fleet.getUnitsCount());
    EXPECT_FALSE(world.get(lastUnit + 1));
}

TEST(SLFormationContents, aCarrierFilledInTakesItsAirGroup)
{
    SLFormationSampleWorld world;
    SLFormation& group = *world.ai->getPlayer(0)->getArmedForces().addNewFormation("Cruiser_Group_usa");
    group.fillFromContents(true);
    ASSERT_EQ(1, group.getUnitsCount());
    const SharedRef<SLUnit> carrier = world.get(*group.getUnitsId().begin());
    // The filling is asked for the group only. The air group comes with the carrier, linked to it
    // by id in both directions and placed under the carrier's formation.
    const SLFormation* airGroup = world.formations->getFormation(carrier->getAirgroupId());
    ASSERT_TRUE(airGroup);
    EXPECT_EQ(carrier->getId(), airGroup->getCarrierId());
    EXPECT_EQ(group.getId(), airGroup->getParentFormation());
}

TEST(SLFormationContents, fillingContentsThatHoldThemselvesStopsWithOneError)
{
    SLFormationSampleWorld world;
    getChildObject(getChildObject(world.host.params, "Formations", true), "Loop_usa", true);
    // The inner Loop_usa is a line within the contents of the outer one, so the formation lists
    // itself as its own child.
    const ObjectAttributeRef line = getChildObject(
        getChildObject(getChildObject(world.host.params, "FormationsContents", true), "Loop_usa", true), "Loop_usa",
        true);
    writeChildValue<StringAttribute>(line, "ChildTable", "Formations");
    writeChildValue<IntegerAttribute>(line, "Count", 2);
    SLFormation& loop = *world.ai->getPlayer(0)->getArmedForces().addNewFormation("Loop_usa");

    loop.fillFromContents(true);

    // The last id stays 0: no child is made at all. The error comes once, although the line asks
    // for two.
    EXPECT_EQ(0, world.formations->getLastId());
    EXPECT_EQ(1, countContentsErrors(world, "the contents of 'Loop_usa' nest 'Loop_usa' inside itself"));
}

TEST(SLFormationContents, reinforcingTakesTheBasesFittingUnitsInIdOrder)
{
    for (const bool onBase : {true, false})
    {
        SCOPED_TRACE(onBase);
        SLFormationSampleWorld world;
        SLBaseManager bases(getChildObject(world.host.params, "Bases", false));
        SLBase& base = *bases.getBase(bases.createBase("PearlHarbor"));
        SLFormation& fleet = *world.ai->getPlayer(0)->getArmedForces().addNewFormation("Fleet_usa");
        if (onBase)
            fleet.setBaseId(base.getId());
        std::vector<std::int32_t> units;
        for (const char* model : {"SampleTanker", "SampleCarrier", "SampleTanker", "SampleSubmarine", "SampleTanker",
                                  "SampleTanker"})
        {
            units.push_back(world.unit(std::string("Ships.") + model));
            // The units wait at the base in no formation, and their ids rise in the order of the
            // list above.
            base.addUnformedUnit(units.back());
        }

        fleet.reinforceFromBase();

        EXPECT_EQ(onBase ? 2 : 0, fleet.getChildsCount());
        // The fleet has three places for tankers, which go to units 0, 2 and 4. The fourth tanker,
        // unit 5, finds them full, and the carrier fits no line of the contents, so both stay at
        // the base. Away from the base nothing moves.
        EXPECT_EQ(onBase ? (std::set<std::int32_t>{units[0], units[2], units[4]}) : std::set<std::int32_t>{},
                  fleet.getUnitsId());
        EXPECT_EQ(onBase ? (std::set<std::int32_t>{units[1], units[5]})
                         : std::set<std::int32_t>(units.begin(), units.end()),
                  base.getUnformedUnits());
        if (onBase)
        {
            // Reinforcing also makes the two missing divisions, though the single submarine can
            // only enter the first. The ship count takes in the children: 3 tankers and 1
            // submarine.
            EXPECT_TRUE(fleet.getChildren()[0]->hasUnit(units[3]));
            EXPECT_EQ(4, fleet.getShipCount());
        }
    }
}
