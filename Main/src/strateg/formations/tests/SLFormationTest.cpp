/*
 * Checks the formation tree: what a formation derives from its units and children, how units and
 * children join and leave, and what destruction takes along or sets free. Each test builds its
 * tree in a SLFormationTestWorld, whose managers own the units and formations, and then looks at
 * ids, totals and log lines. Derived values such as the level, the kind and the list of all units
 * are as old as the last refresh, so many tests call updateParams() or updateRootParams() before
 * they look. Where such a call is absent, the refresh done by the operation itself is often the
 * point of the test.
 */
#include "SLFormation.h"

#include "CargoHold.h"
#include "SLFormationTestSupport.h"
#include "SLFuelManager.h"
#include "SLMapTestSupport.h"
#include "SLMen.h"
#include "SLStrategMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Leaves out the other problem bits, so that the tests compare the two empty flags alone whatever
// else a formation reports.
std::uint32_t emptyFlags(const SLFormation& formation)
{
    return formation.getProblems() & (SLFormation::PROBLEM_NO_UNITS | SLFormation::PROBLEM_EMPTY_ROOT);
}
}

// Each row builds its own tree in a new world and names the formation to look at, which need not
// be the root.
TEST(SLFormation, updateParamsDerivesLevelKindAndEmptyFlagsOfTrees)
{
    struct Case
    {
        const char* what;
        // Builds the tree and gives the formation to look at.
        std::function<SLFormation&(SLFormationTestWorld&)> build;
        // A formation with units of its own has level 1 whatever hangs below it. One with children
        // only stands one above the deepest of them, and one with neither has level 1.
        int level;
        int kind;
        std::uint32_t flags;
    };
    const std::uint32_t both = SLFormation::PROBLEM_NO_UNITS | SLFormation::PROBLEM_EMPTY_ROOT;
    const Case cases[] = {
        {"only children: one above the deepest child",
         [](SLFormationTestWorld& w) -> SLFormation& {
             SLFormation& root = w.formation();
             w.child(root, {w.unit("Ships.Cruiser")});
             // The middle holds no units and stands at level 2 above its child of level 1, which
             // puts the root at 3. The other child, at level 1, does not count, as the deepest
             // decides.
             SLFormation& middle = w.child(root, {});
             w.child(middle, {w.unit("Ships.Cruiser")});
             return root;
         },
         3, FK_SEA, 0},
        {"units and children: level 1",
         [](SLFormationTestWorld& w) -> SLFormation& {
             // The same depth as in the row before, but the cruiser held by the root itself keeps
             // the level at 1.
             SLFormation& root = w.formation();
             root.addUnit(w.unit("Ships.Cruiser"), false);
             SLFormation& middle = w.child(root, {});
             w.child(middle, {w.unit("Ships.Cruiser")});
             return root;
         },
         1, FK_SEA, 0},
        {"ships and a child air group: carrier group",
         [](SLFormationTestWorld& w) -> SLFormation& {
             SLFormation& root = w.formation();
             root.addUnit(w.unit("Ships.Cruiser"), false);
             w.child(root, {w.unit("Airplanes.Fighter")}, "Fighter_Group");
             return root;
         },
         1, FK_CARRIER_GROUP, 0},
        {"a lone carrier naming an air group: carrier group",
         [](SLFormationTestWorld& w) -> SLFormation& {
             // No air group exists in this world; that the carrier's model names one is enough for
             // the kind.
             SLFormation& root = w.formation();
             root.addUnit(w.unit("Ships.Carrier"), false);
             return root;
         },
         1, FK_CARRIER_GROUP, 0},
        {"no units and an air type: air",
         [](SLFormationTestWorld& w) -> SLFormation& { return w.formation("Fighter_Group"); }, 1, FK_AIR, both},
        {"ships only: sea",
         [](SLFormationTestWorld& w) -> SLFormation& {
             SLFormation& root = w.formation();
             root.addUnit(w.unit("Ships.Cruiser"), false);
             root.addUnit(w.unit("Ships.Tanker"), false);
             return root;
         },
         1, FK_SEA, 0},
        {"an empty root: both flags",
         [](SLFormationTestWorld& w) -> SLFormation& { return w.formation(); }, 1, FK_NONE, both},
        {"an empty child: no units only",
         [](SLFormationTestWorld& w) -> SLFormation& {
             // The child is the one looked at. It has a parent, so the flag of an empty root does
             // not apply to it.
             SLFormation& root = w.formation();
             return w.child(root, {});
         },
         1, FK_NONE, SLFormation::PROBLEM_NO_UNITS},
        {"the empty root of an empty child keeps both",
         [](SLFormationTestWorld& w) -> SLFormation& {
             // The empty child still counts for the level, 1 + 1 = 2, but it brings no units, so
             // both flags stay.
             SLFormation& root = w.formation();
             w.child(root, {});
             return root;
         },
         2, FK_NONE, both},
        {"a child with units clears both on its parents",
         [](SLFormationTestWorld& w) -> SLFormation& {
             // The cruiser sits two levels down. Neither the root nor the middle holds a unit of
             // its own, yet the root counts as filled.
             SLFormation& root = w.formation();
             SLFormation& middle = w.child(root, {});
             w.child(middle, {w.unit("Ships.Cruiser")});
             return root;
         },
         3, FK_SEA, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        SLFormation& formation = c.build(world);
        // Starts from the top whichever formation the row returned, so that the values are right
        // for a child as well as for a root.
        formation.updateRootParams();
        EXPECT_EQ(c.level, formation.getLevel());
        EXPECT_EQ(c.kind, formation.getKind());
        EXPECT_EQ(c.flags, emptyFlags(formation));
    }
}

// The units are spread over the root and two children, so each total shows that the children are
// included.
TEST(SLFormation, updateParamsSumsTheUnitsOfTheTree)
{
    SLFormationTestWorld world;
    SLFormation& root = world.formation();
    const std::int32_t cruiser = world.unit("Ships.Cruiser");
    const std::int32_t tanker = world.unit("Ships.Tanker");
    const std::int32_t sub = world.unit("Ships.Sub");
    const std::int32_t fighter = world.unit("Airplanes.Fighter");
    world.get(cruiser)->getCrew().addMen(0, 0, 300, 50.0f);
    world.get(fighter)->getCrew().addMen(1, 0, 2, 50.0f);
    world.get(tanker)->getCargoHold()->add("Resources", "Oil", 250.0);
    root.addUnit(cruiser, false);
    root.addUnit(tanker, false);
    world.child(root, {sub});
    world.child(root, {fighter}, "Fighter_Group");
    root.updateParams();

    EXPECT_FLOAT_EQ(world.get(tanker)->getSpeed(), root.getSpeed());
    // The submarine is counted twice over, among the 3 ships and on its own. With the one airplane
    // this makes 4 units, which is also the sum of the counts by type at the end.
    EXPECT_EQ(3, root.getShipCount());
    EXPECT_EQ(1, root.getSubmarineCount());
    EXPECT_EQ(1, root.getAirplaneCount());
    EXPECT_FLOAT_EQ(12.0f, root.getRadarRange());
    EXPECT_EQ(1, root.getJammerCount());
    // The 300 men of the cruiser and the 2 of the fighter, so the crews of a child air group count
    // too.
    EXPECT_EQ(302, root.getMenTotal());
    // The oil is cargo in the tanker's hold and not fuel in a tank, and the fuel manager still
    // counts it.
    EXPECT_FLOAT_EQ(250.0f, root.getFuelManager().getOilTotal());
    EXPECT_FLOAT_EQ(40.0f, root.getVisualRange());
    const std::vector<std::int32_t> counts = {1, 1, 1, 0, 1};
    EXPECT_EQ(counts, root.getUnitTypeCounts());
}

// Within one formation the units come in id order too. The root was given the fifth and then the
// third, and lists the third first. The first unit has the lowest id of all and still comes last,
// because its formation is the last one visited.
TEST(SLFormation, allUnitsListOwnUnitsThenEachChildInIdOrder)
{
    SLFormationTestWorld world;
    const std::int32_t first = world.unit("Ships.Cruiser");
    const std::int32_t second = world.unit("Ships.Cruiser");
    const std::int32_t third = world.unit("Ships.Cruiser");
    const std::int32_t fourth = world.unit("Ships.Cruiser");
    const std::int32_t fifth = world.unit("Ships.Cruiser");
    SLFormation& root = world.formation();
    SLFormation& lowChild = world.formation();
    SLFormation& highChild = world.formation();
    // Attached high first: the walk follows ids, not the order of attaching.
    root.attachChild(&highChild);
    root.attachChild(&lowChild);
    highChild.addUnit(first, false);
    lowChild.addUnit(fourth, false);
    lowChild.addUnit(second, false);
    root.addUnit(fifth, false);
    root.addUnit(third, false);
    root.updateParams();
    const std::vector<std::int32_t> expected = {third, fifth, second, fourth, first};
    EXPECT_EQ(expected, root.getAllUnits());
}

// The unit is destroyed without removeUnit(), so its id is still with the formation until the
// refresh finds no unit behind it.
TEST(SLFormation, updateParamsDropsTheIdOfAVanishedUnit)
{
    SLFormationTestWorld world;
    SLFormation& root = world.formation();
    const std::int32_t kept = world.unit("Ships.Cruiser");
    const std::int32_t lost = world.unit("Ships.Cruiser");
    root.addUnit(kept, false);
    root.addUnit(lost, false);
    world.units->destroyUnit(lost, "sunk ");
    root.updateParams();
    EXPECT_EQ(std::vector<std::int32_t>{kept}, root.getAllUnits());
    EXPECT_FALSE(root.hasUnit(lost));
    EXPECT_EQ(1, root.getShipCount());
}

// The radius is the scale of the map times the visual or the radar range, whichever is larger. The
// visual range comes from the configuration, with one value for ships and another for airplanes.
TEST(SLFormation, sightRadiusIsTheMapScaleTimesTheLargerRange)
{
    SLFormationTestWorld world;
    for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{
             {"Width", 4096}, {"Height", 2560}, {"GeoWidth", 8000}, {"GeoHeight", 5000},
             {"PassMapWidth", 64}, {"PassMapHeight", 40}})
        world.host.setInt(std::string("StrategLevel.StrategMap.") + key, value);
    for (const auto& [key, value] : std::vector<std::pair<const char*, float>>{
             {"left", 100.0f}, {"top", 60.0f}, {"right", -120.0f}, {"bottom", -20.0f}})
        world.host.setFloat(std::string("StrategLevel.StrategMap.GeographicBounds.") + key, value);
    MapFilesFolder files;
    // Both grids have the 64 by 40 cells announced by PassMapWidth and PassMapHeight, and they are
    // written before the map is made.
    files.writeMap("StrategPassMap.map", mapGridFile(64, 40, std::vector<std::uint8_t>(64 * 40, 0)));
    files.writeMap("ZonesMap.map", mapGridFile(64, 40, std::vector<std::uint8_t>(64 * 40, 1)));
    SLStrategMap map(nullptr, nullptr);
    // With a scale of 0 both sides of the comparisons below would be 0 and the test would pass
    // without proving anything.
    ASSERT_GT(map.getScale(), 0.0f);

    struct Case { const char* what; const char* type; const char* model; float range; };
    const Case cases[] = {
        {"ships see the ship range", "Division_usa", "Ships.Cruiser", 40.0f},
        {"airplanes see the airplane range", "Fighter_Group", "Airplanes.Fighter", 60.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormation& formation = world.formation(c.type);
        formation.addUnit(world.unit(c.model), false);
        formation.updateParams();
        EXPECT_FLOAT_EQ(map.getScale() * c.range, formation.getSightRadius());
    }
    // At first the ship range of 40 beat the cruiser's radar range of 12. Lowered to 5 it loses,
    // and the new formation sees as far as its radar.
    world.host.setFloat("StrategLevel.ShipVRange", 5.0);
    SLFormation& radarLed = world.formation();
    radarLed.addUnit(world.unit("Ships.Cruiser"), false);
    radarLed.updateParams();
    EXPECT_FLOAT_EQ(map.getScale() * 12.0f, radarLed.getSightRadius());
}

// The empty formation is taken for an air formation by its type, so it asks for the airplane
// range, whose key has been removed.
TEST(SLFormation, aMissingVisualRangeGivesZeroWithOneWarning)
{
    SLFormationTestWorld world;
    world.host.removeKey("StrategLevel", "AirplaneVRange");
    SLFormation& formation = world.formation("Fighter_Group");
    formation.updateParams();
    // The second refresh meets the same missing key and must add no second line to the log.
    formation.updateParams();
    EXPECT_FLOAT_EQ(0.0f, formation.getVisualRange());
    int warnings = 0;
    for (const std::string& line : world.env.log.lines)
        warnings += line.find("StrategLevel.AirplaneVRange") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, warnings);
}

TEST(SLFormation, addUnitOfAMissingUnitFailsAndTellsTheLog)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    EXPECT_FALSE(formation.addUnit(42, false));
    // The line is matched letter by letter as the log writes it, so a change of the message has to
    // be made in both places.
    EXPECT_TRUE(world.env.log.has("SL_ERROR: SLFormation::addUnit(): Ivalid unit"));
    EXPECT_EQ(0, formation.getUnitsCount());
}

// The room is a limit of the carrier and not of the formation, so it applies once the carrier is
// tied to the group. Two fighters fit. The third is refused, stays without a formation and leaves
// the count at 2.
TEST(SLFormation, addUnitRefusesAnAirplaneTheCarriersAirGroupHasNoRoomFor)
{
    SLFormationTestWorld world;
    SLFormation& fleet = world.formation();
    SLFormation& airGroup = world.formation("Fighter_Group");
    const std::int32_t carrier = world.unit("Ships.Carrier");
    world.get(carrier)->setAirgroupId(airGroup.getId());
    // The carrier joins after it has been given its air group, which lets addUnit() tie the group
    // to it before the first fighter arrives.
    ASSERT_TRUE(fleet.addUnit(carrier, false));
    ASSERT_TRUE(airGroup.addUnit(world.unit("Airplanes.Fighter"), false));
    ASSERT_TRUE(airGroup.addUnit(world.unit("Airplanes.Fighter"), false));

    const std::int32_t third = world.unit("Airplanes.Fighter");
    EXPECT_FALSE(airGroup.addUnit(third, false));
    EXPECT_EQ(2, airGroup.getUnitsCount());
    EXPECT_EQ(-1, world.get(third)->getFormationId());
    // A ship is no airplane of the group: the limit does not apply.
    EXPECT_TRUE(airGroup.addUnit(world.unit("Ships.Cruiser"), false));
}

// The carrier goes into the fleet, one level below the root. The air group must become a child of
// the fleet and learn its carrier, and the news must travel up to the root, although the test
// itself asks for no refresh.
TEST(SLFormation, addUnitBringsTheAirGroupTheUnitCarries)
{
    SLFormationTestWorld world;
    SLFormation& root = world.formation();
    SLFormation& fleet = world.child(root, {});
    SLFormation& airGroup = world.formation("Fighter_Group");
    const std::int32_t fighter = world.unit("Airplanes.Fighter");
    airGroup.addUnit(fighter, false);
    const std::int32_t carrier = world.unit("Ships.Carrier");
    world.get(carrier)->setAirgroupId(airGroup.getId());

    ASSERT_TRUE(fleet.addUnit(carrier, false));
    EXPECT_EQ(fleet.getId(), airGroup.getParentFormation());
    EXPECT_EQ(carrier, airGroup.getCarrierId());
    EXPECT_EQ(fleet.getId(), world.get(carrier)->getFormationId());
    // The root was refreshed: it counts the carrier and its airplane.
    EXPECT_EQ((std::vector<std::int32_t>{carrier, fighter}), root.getAllUnits());
    EXPECT_EQ(FK_CARRIER_GROUP, root.getKind());
}

// The unit belongs to another formation. A removal that did not first look whether it holds the id
// would clear the unit's formation id while the other formation still lists it.
TEST(SLFormation, removeUnitOfAnIdNotHeldChangesNothing)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    SLFormation& other = world.formation();
    const std::int32_t unit = world.unit("Ships.Cruiser");
    other.addUnit(unit, false);
    formation.removeUnit(unit, true);
    EXPECT_EQ(other.getId(), world.get(unit)->getFormationId());
    EXPECT_TRUE(other.hasUnit(unit));
}

TEST(SLFormation, removeUnitOfAVanishedUnitWarnsAndStillRefreshes)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    const std::int32_t kept = world.unit("Ships.Cruiser");
    const std::int32_t lost = world.unit("Ships.Cruiser");
    formation.addUnit(kept, false);
    formation.addUnit(lost, false);
    // This refresh puts both ids into the list of all units, so that the list without the lost one
    // below proves a new refresh by removeUnit().
    formation.updateParams();
    world.units->destroyUnit(lost, "sunk ");
    // Drops what the destruction has logged, so that the warning found below can come from
    // removeUnit() only.
    world.env.log.lines.clear();

    formation.removeUnit(lost, true);
    EXPECT_FALSE(formation.hasUnit(lost));
    EXPECT_TRUE(world.env.log.contains("WARNING: In function SLFormation::removeUnit: unit " + std::to_string(lost)));
    EXPECT_EQ(std::vector<std::int32_t>{kept}, formation.getAllUnits());
}

// A child moves with its parent, so its own task, course and fish id are reset on joining. The
// null child in between is ignored: the parent still has exactly one child.
TEST(SLFormation, attachedChildLosesTaskAndCourseAndJoinsTheChildren)
{
    SLFormationTestWorld world;
    SLFormation& parent = world.formation();
    SLFormation& child = world.formation();
    child.setTask(FT_MARCH);
    child.setCourse(1.5f);
    child.setFishId(4);
    parent.attachChild(&child);
    parent.attachChild(nullptr);
    EXPECT_EQ(-1, child.getFishId());
    EXPECT_EQ(FT_NONE, child.getTask());
    EXPECT_FLOAT_EQ(0.0f, child.getCourse());
    EXPECT_EQ(parent.getId(), child.getParentFormation());
    EXPECT_EQ(std::vector<SLFormation*>{&child}, parent.getChildren());
    EXPECT_EQ(parent.getId(), child.getRootFormationId());
}

// Three levels are used here, root, fleet and air group, so that the position taken over is seen
// to be that of the top and not merely of the nearest parent.
TEST(SLFormation, detachedAirGroupBecomesARootWhereTheRootStands)
{
    SLFormationTestWorld world;
    SLFormation& root = world.formation();
    root.setCourse(0.0f);
    SLFormation& fleet = world.child(root, {});
    SLFormation& airGroup = world.formation("Fighter_Group");
    const std::int32_t carrier = world.unit("Ships.Carrier");
    world.get(carrier)->setAirgroupId(airGroup.getId());
    fleet.addUnit(carrier, false);
    root.setBaseId(2);   // on a base the child is not placed again
    // The root's place is written as a save would; the map refuses any
    // point here.
    ObjectAttributeRef section = makeObjectAttribute("Saved");
    ObjectAttributeRef stored = makeObjectAttribute(AbstractFormation::SECTION);
    writeChildValue<FloatAttribute>(stored, "PosX", 120.0f);
    writeChildValue<FloatAttribute>(stored, "PosY", 80.0f);
    section->addChild(stored);
    // The call is qualified so that only the part of AbstractFormation is read; the rest of the
    // root stays as the test has built it.
    ASSERT_TRUE(root.AbstractFormation::load(section));

    fleet.detachChild(&airGroup);
    EXPECT_EQ(-1, airGroup.getParentFormation());
    EXPECT_EQ(airGroup.getId(), airGroup.getRootFormationId());
    EXPECT_TRUE(fleet.getChildren().empty());
    EXPECT_FLOAT_EQ(120.0f, airGroup.getPosX());
    EXPECT_FLOAT_EQ(80.0f, airGroup.getPosY());
    // Both ends of the tie are cut. An id left on either side would still bind the carrier to a
    // group that has gone its own way.
    EXPECT_EQ(-1, airGroup.getCarrierId());
    EXPECT_EQ(-1, world.get(carrier)->getAirgroupId());
    EXPECT_EQ(std::vector<std::int32_t>{carrier}, root.getAllUnits());
}

// There is no parent to leave, and -1 reports this even when empty parents were to be destroyed.
TEST(SLFormation, leaveParentOfARootReturnsMinusOne)
{
    SLFormationTestWorld world;
    SLFormation& root = world.formation();
    EXPECT_EQ(-1, root.leaveParent(true));
}

// The cruiser that leaves was the only unit below the middle. Without it the inner formation is
// empty and goes, then the middle, and the walk stops at the root, which has a cruiser of its own.
TEST(SLFormation, leaveParentDestroysTheParentsLeftEmpty)
{
    SLFormationTestWorld world;
    SLFormation& root = world.formation();
    root.addUnit(world.unit("Ships.Cruiser"), false);
    SLFormation& middle = world.child(root, {});
    SLFormation& inner = world.child(middle, {});
    SLFormation& leaving = world.child(inner, {world.unit("Ships.Cruiser")});
    root.setBaseId(4);
    // The ids are read first, since the call destroys both formations and their references can't
    // be used afterwards.
    const std::int32_t middleId = middle.getId();
    const std::int32_t innerId = inner.getId();

    leaving.leaveParent(true);
    EXPECT_EQ(nullptr, world.formations->getFormation(innerId));
    EXPECT_EQ(nullptr, world.formations->getFormation(middleId));
    EXPECT_EQ(&root, world.formations->getFormation(root.getId()));
    EXPECT_EQ(2, world.env.log.count("SLDestroyFormation: SLFormation::leaveParent"));
    EXPECT_EQ(-1, leaving.getParentFormation());
    // The leaving formation held no base of its own; it takes over the base of the root it came
    // from.
    EXPECT_EQ(4, leaving.getBaseId());
    EXPECT_EQ(1, root.getShipCount());
}

TEST(SLFormation, leaveParentWithoutTheFlagKeepsEmptyParents)
{
    SLFormationTestWorld world;
    SLFormation& parent = world.formation();
    SLFormation& leaving = world.child(parent, {world.unit("Ships.Cruiser")});
    // Of the result only the bits of 0x0C are looked at; they have to be clear when the parent is
    // kept.
    EXPECT_EQ(0, leaving.leaveParent(false) & 0x0C);
    EXPECT_EQ(&parent, world.formations->getFormation(parent.getId()));
    // The parent now has neither units nor children and is a root, so it carries both flags. No
    // refresh is asked for here, so leaveParent() must have brought it up to date.
    EXPECT_EQ(SLFormation::PROBLEM_NO_UNITS | SLFormation::PROBLEM_EMPTY_ROOT, emptyFlags(parent));
}

TEST(SLFormation, passengerCapacityCountsShipsOnly)
{
    SLFormationTestWorld world;
    SLFormation& root = world.formation();
    EXPECT_EQ(0, root.getPassengerCapacity());
    root.addUnit(world.unit("Ships.Cruiser"), false);
    root.addUnit(world.unit("Ships.Carrier"), false);
    world.child(root, {world.unit("Airplanes.Fighter")}, "Fighter_Group");
    root.updateParams();
    // The 45 are what the cruiser and the carrier hold together; the fighter in the child
    // formation adds nothing. Before the first unit the capacity is 0.
    EXPECT_EQ(45, root.getPassengerCapacity());
}

// Destruction goes down the tree, each formation ending its own children, which is why the log
// names the root for the child and the child for the grandchild. The remote formation survives
// although it is attached, and its pointer to the dead parent is cleared.
TEST(SLFormation, destructionTakesTheChildrenButNotARemoteOne)
{
    SLFormationTestWorld world;
    SLFormation& root = world.formation();
    SLFormation& child = world.child(root, {world.unit("Ships.Cruiser")});
    SLFormation& grandChild = world.child(child, {world.unit("Ships.Cruiser")});
    SLFormation& remote = world.child(root, {world.unit("Airplanes.Fighter")}, "Fighter_Group");
    remote.setRemoteParent(&root);
    // The ids are kept because the references to the formations die with the call.
    const std::int32_t rootId = root.getId();
    const std::int32_t childId = child.getId();
    const std::int32_t grandChildId = grandChild.getId();

    world.formations->destroyFormation(rootId, false);
    EXPECT_EQ(nullptr, world.formations->getSlot(childId));
    EXPECT_EQ(nullptr, world.formations->getSlot(grandChildId));
    EXPECT_EQ(&remote, world.formations->getFormation(remote.getId()));
    EXPECT_TRUE(world.env.log.has("SLDestroyFormation: SLFormation::~SLFormation child of " + std::to_string(rootId)));
    EXPECT_TRUE(world.env.log.has("SLDestroyFormation: SLFormation::~SLFormation child of " + std::to_string(childId)));
    EXPECT_EQ(nullptr, remote.getRemoteParent());
}

// The new unit of the fleet serves as a probe for a refresh that comes from elsewhere.
TEST(SLFormation, aRemoteChildsEndRefreshesItsRemoteParent)
{
    SLFormationTestWorld world;
    SLFormation& fleet = world.formation();
    fleet.addUnit(world.unit("Ships.Cruiser"), false);
    SLFormation& airGroup = world.child(fleet, {world.unit("Airplanes.Fighter")}, "Fighter_Group");
    // Flying away: a root of its own that still belongs to the fleet.
    fleet.detachChild(&airGroup);
    airGroup.setRemoteParent(&fleet);
    // Added without a refresh, so the list of all units still shows one cruiser. It shows two only
    // when the end of the air group refreshes the fleet.
    fleet.addUnit(world.unit("Ships.Cruiser"), false);
    ASSERT_EQ(1u, fleet.getAllUnits().size());

    world.formations->destroyFormation(airGroup.getId(), false);
    EXPECT_EQ(2u, fleet.getAllUnits().size());
}

// Whatever can point at a formation has to let go when it ends: the carrier's air group id, the
// parent's list of children, single references and sets of links.
TEST(SLFormation, destructionReleasesTheCarrierAndEveryReference)
{
    SLFormationTestWorld world;
    SLFormation& fleet = world.formation();
    SLFormation& airGroup = world.formation("Fighter_Group");
    const std::int32_t carrier = world.unit("Ships.Carrier");
    world.get(carrier)->setAirgroupId(airGroup.getId());
    fleet.addUnit(carrier, false);
    TrackingRef reference;
    reference.setTarget(&airGroup);
    TrackedObject set;
    set.link(&airGroup);
    // The second link stays in the set, which shows that only the destroyed target is taken out
    // and not the whole set emptied.
    set.link(&fleet);

    world.formations->destroyFormation(airGroup.getId(), false);
    EXPECT_EQ(-1, world.get(carrier)->getAirgroupId());
    EXPECT_EQ(nullptr, reference.getTarget());
    EXPECT_EQ(std::vector<TrackingTarget*>{&fleet}, set.getTargets());
    EXPECT_TRUE(fleet.getChildren().empty());
}

// The link is held by the unit as an id. Its destructor ends the transport formation, as the log
// line names it, so nobody else has to clean up.
TEST(SLFormation, aUnitGoingTakesItsTransportFormation)
{
    SLFormationTestWorld world;
    SLFormation& transport = world.formation("TransUnitFormation");
    const std::int32_t transportId = transport.getId();
    const std::int32_t carrier = world.unit("Ships.Carrier");
    world.get(carrier)->setTransUnitFormId(transportId);
    world.units->destroyUnit(carrier, "sunk ");
    EXPECT_EQ(nullptr, world.formations->getSlot(transportId));
    EXPECT_TRUE(world.env.log.has("SLDestroyFormation: SLUnit::~SLUnit TransUnitFormation"));
}

// Another formation is destroyed first and must leave the entry alone; only the end of the one
// whose id is stored sets it to -1. Mission mode is switched on before either of them ends.
TEST(SLFormation, destructionInAMissionClearsTheTutorialEntryOfItsId)
{
    SLFormationTestWorld world;
    world.host.missionMode = true;
    SLFormation& watched = world.formation();
    SLFormation& other = world.formation();
    world.host.tutorialNumbers["destroy_formation"] = watched.getId();
    world.formations->destroyFormation(other.getId(), false);
    EXPECT_EQ(watched.getId(), world.host.tutorialNumbers["destroy_formation"]);
    world.formations->destroyFormation(watched.getId(), false);
    EXPECT_EQ(-1, world.host.tutorialNumbers["destroy_formation"]);
}

// The formation type decides about the transporter, while the air strikes come from the
// configuration. The second formation shows the state after creation: no parent, no carrier and no
// battle.
TEST(SLFormation, aTankerTypeMakesATransporterAndTheConfigurationAllowsAirStrikes)
{
    SLFormationTestWorld world;
    world.host.setBool("StrategLevel.Strategist.AirAttackForformationsOpt", true);
    SLFormation& tankers = world.formation("Tanker_Division_usa");
    SLFormation& plain = world.formation("");
    EXPECT_TRUE(tankers.isTransporter());
    EXPECT_TRUE(tankers.isAirAttackEnable());
    EXPECT_FALSE(plain.isTransporter());
    EXPECT_EQ(-1, plain.getParentFormation());
    EXPECT_EQ(-1, plain.getCarrierId());
    EXPECT_EQ(SLFormation::invalid_battle_id, plain.getBattleId());
}
