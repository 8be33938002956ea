/*
 * Pins down which formations may join which, and what a join does to both sides. Two table tests
 * ask checkJoin() and checkCarrierJoin() for their verdict on a pair that a builder sets up in a
 * new world. The other tests call joinFormation() and look at the result: the joining formation
 * becomes a child, is merged and destroyed, or stays as it was. Ids are read before a merge,
 * because the joining formation may be gone afterwards.
 */
#include "SLFormation.h"

#include "SLFormationJoinTestSupport.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace
{
using JoinPair = std::pair<SLFormation*, SLFormation*>;   // receiver, joining
using JoinBuilder = std::function<JoinPair(SLJoinTestWorld&)>;

struct JoinCase
{
    const char* what;
    // Gets the world of its own case and returns pointers to formations made there, so the pair
    // may be used just as long as that world lives.
    JoinBuilder build;
    const char* expected;
};

JoinPair divisionAndFighters(SLJoinTestWorld& w, const std::string& groupType, const char* model)
{
    return {&w.holding("Division_usa", {"Ships.Cruiser"}), &w.holding(groupType, {model})};
}

// A joinFleet over one division of a cruiser.
SLFormation& joinFleet(SLJoinTestWorld& w)
{
    SLFormation& made = w.formation("Fleet_usa");
    // The cruiser sits in the child and not in the fleet itself, so it shows up in getAllUnits()
    // of the fleet.
    w.child(made, {w.unit("Ships.Cruiser")});
    made.updateParams();
    return made;
}

// A carrier group whose only carrier already has its air group.
SLFormation& fullCarrierGroup(SLJoinTestWorld& w)
{
    SLFormation& group = w.holding("Carrier_Group_usa", {"Ships.Carrier"});
    // One fighter aboard, while the contents of the group's type allow two: the carrier is taken,
    // but by contents there is still room for one more fighter.
    w.airGroupOf(group.getAllUnits()[0], {"Airplanes.Fighter"});
    return group;
}

bool joinLogContains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}
}

// The answer is the name of a rule, and a pair may break several of them. The cases therefore fix
// the order of the checks as well as the checks themselves; moving a rule up or down can change
// the answer of a case further along.
TEST(SLFormationJoin, checkJoinGivesTheFirstRuleThatRefuses)
{
    const JoinCase cases[] = {
        {"no joining formation",
         [](SLJoinTestWorld& w) { return JoinPair{&w.holding("Division_usa", {"Ships.Cruiser"}), nullptr}; },
         "Failed"},
        {"a transport formation receives",
         [](SLJoinTestWorld& w) {
             return JoinPair{&w.holding("TransUnitFormation", {"Airplanes.Fighter"}),
                             &w.holding("Division_usa", {"Ships.Cruiser"})};
         },
         "Failed"},
        {"a remote child receives",
         [](SLJoinTestWorld& w) {
             SLFormation& receiver = w.holding("Fighter_Squadron", {"Airplanes.Fighter"});
             // Both sides are of the same squadron type, which gives "Ok" in a later case, so the
             // remote parent alone makes the difference here.
             receiver.setRemoteParent(&w.holding("Division_usa", {"Ships.Cruiser"}));
             return JoinPair{&receiver, &w.holding("Fighter_Squadron", {"Airplanes.Fighter"})};
         },
         "Remote"},
        {"an empty squadron into a sea division",
         [](SLJoinTestWorld& w) {
             // The squadron has no airplanes and its type has no "Kind" in the parameters, yet a
             // sea division still answers as it does to an airplane group.
             return JoinPair{&w.holding("Division_usa", {"Ships.Cruiser"}), &w.formation("Reserve_Squadron")};
         },
         "NoCarrier"},
        {"a carrier-borne group into a sea division",
         [](SLJoinTestWorld& w) { return divisionAndFighters(w, "Carrier_Fighter_Group", "Airplanes.Fighter"); },
         "NoCarrier"},
        {"three airplanes into a carrier's air group with room for two",
         [](SLJoinTestWorld& w) {
             SLFormation& carrierGroup = w.holding("Carrier_Group_usa", {"Ships.Carrier"});
             // The air group starts empty and the carrier's "AirplanesCount" is 2, so of the three
             // fighters two find room and one does not: "Partly", not "NoCarrier".
             SLFormation& airGroup = w.airGroupOf(carrierGroup.getAllUnits()[0], {});
             return JoinPair{&airGroup, &w.holding("Carrier_Fighter_Group", {"Airplanes.Fighter", "Airplanes.Fighter",
                                                                             "Airplanes.Fighter"})};
         },
         "Partly"},
        {"an empty division into an air formation",
         [](SLJoinTestWorld& w) {
             // The joining division has no ships to look at, so its formation type has to be
             // enough for the refusal.
             return JoinPair{&w.holding("Fighter_Squadron", {"Airplanes.Fighter"}), &w.formation("Division_usa")};
         },
         "ShipToPlane"},
        {"a sea formation into an air formation",
         [](SLJoinTestWorld& w) {
             return JoinPair{&w.holding("Fighter_Squadron", {"Airplanes.Fighter"}),
                             &w.holding("Division_usa", {"Ships.Cruiser"})};
         },
         "ShipToPlane"},
        {"a land-based squadron onto a carrier group",
         [](SLJoinTestWorld& w) {
             // The model decides here: LandFighter has the same unit type as Fighter, 1, but its
             // basing is "Land".
             return JoinPair{&w.holding("Carrier_Group_usa", {"Ships.Carrier"}),
                             &w.holding("Fighter_Squadron", {"Airplanes.LandFighter"})};
         },
         "LandToCarrier"},
        {"flying boats onto a carrier group",
         [](SLJoinTestWorld& w) {
             return JoinPair{&w.holding("Carrier_Group_usa", {"Ships.Carrier"}),
                             &w.holding("ShipWater_Group", {"Airplanes.FlyBoat"})};
         },
         "LandToCarrier"},
        {"two squadron types of level 0",
         [](SLJoinTestWorld& w) {
             // Both types have level 0 and both hold the same model, so just the type names
             // differ. Equal levels are not enough for two squadrons to join.
             return JoinPair{&w.holding("Fighter_Squadron", {"Airplanes.Fighter"}),
                             &w.holding("Bomber_Squadron", {"Airplanes.Fighter"})};
         },
         "HLEqual"},
        {"the same squadron type",
         [](SLJoinTestWorld& w) {
             return JoinPair{&w.holding("Fighter_Squadron", {"Airplanes.Fighter"}),
                             &w.holding("Fighter_Squadron", {"Airplanes.Fighter"})};
         },
         "Ok"},
        {"a joinFleet into a division",
         [](SLJoinTestWorld& w) { return JoinPair{&w.holding("Division_usa", {"Ships.Cruiser"}), &joinFleet(w)}; },
         "BigToSmall"},
        {"a division into a joinFleet",
         [](SLJoinTestWorld& w) { return JoinPair{&joinFleet(w), &w.holding("Division_usa", {"Ships.Cruiser"})}; },
         "Ok"},
    };
    for (const JoinCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLJoinTestWorld world;
        // The world must be declared before the pair and outlive it, as the pair holds bare
        // pointers into it.
        const JoinPair pair = c.build(world);

        EXPECT_EQ(c.expected, pair.first->checkJoin(pair.second));
    }
}

// The cases go from the widest yes to the plain no: a group of the same tree, then a carrier
// without an air group, then the room left by the contents. With one fighter aboard and a limit of
// two, a fighter fits and a bomber does not, since the contents do not list bombers.
TEST(SLFormationJoin, checkCarrierJoinLooksForACarrierThenForRoomByContents)
{
    const JoinCase cases[] = {
        {"a group coming back to its own tree",
         [](SLJoinTestWorld& w) {
             SLFormation& receiver = fullCarrierGroup(w);
             SLFormation& group = w.holding("Carrier_Fighter_Group", {"Airplanes.Bomber"});
             // A bomber group would get "NoCarrier" from this full carrier group, as a later case
             // shows. The remote parent is what turns the answer into "Ok".
             group.setRemoteParent(&receiver);
             return JoinPair{&receiver, &group};
         },
         "Ok"},
        {"a free carrier of the group's type",
         [](SLJoinTestWorld& w) {
             // The bomber is missing from the contents, but a carrier without an air group takes
             // the whole group by its type, before the contents matter.
             return JoinPair{&w.holding("Carrier_Group_usa", {"Ships.Carrier"}),
                             &w.holding("Carrier_Fighter_Group", {"Airplanes.Bomber"})};
         },
         "Ok"},
        {"every airplane fits by contents",
         [](SLJoinTestWorld& w) {
             return JoinPair{&fullCarrierGroup(w), &w.holding("Carrier_Fighter_Group", {"Airplanes.Fighter"})};
         },
         "Ok"},
        {"some airplanes fit by contents",
         [](SLJoinTestWorld& w) {
             // One of the two airplanes fits, the fighter, so the answer is "Partly" where a lone
             // bomber gets "NoCarrier".
             return JoinPair{&fullCarrierGroup(w),
                             &w.holding("Carrier_Fighter_Group", {"Airplanes.Fighter", "Airplanes.Bomber"})};
         },
         "Partly"},
        {"no airplane fits by contents",
         [](SLJoinTestWorld& w) {
             return JoinPair{&fullCarrierGroup(w), &w.holding("Carrier_Fighter_Group", {"Airplanes.Bomber"})};
         },
         "NoCarrier"},
        {"a group without airplanes",
         [](SLJoinTestWorld& w) {
             // With no airplanes there is nothing that could fit, and this must not pass as
             // "everything fits".
             return JoinPair{&fullCarrierGroup(w), &w.formation("Carrier_Fighter_Group")};
         },
         "NoCarrier"},
    };
    for (const JoinCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLJoinTestWorld world;
        const JoinPair pair = c.build(world);

        EXPECT_EQ(c.expected, pair.first->checkCarrierJoin(*pair.second));
    }
}

TEST(SLFormationJoin, aFormationOfALowerLevelBecomesAChild)
{
    SLJoinTestWorld world;
    SLFormation& receiver = joinFleet(world);
    // Level 1 joins level 2, so the division is kept whole under the fleet instead of being
    // merged.
    SLFormation& joining = world.holding("Division_usa", {"Ships.Cruiser"});

    receiver.joinFormation(&joining);

    EXPECT_EQ(receiver.getId(), joining.getParentFormation());
    // One cruiser from the fleet's first division and one from the new child.
    EXPECT_EQ(2u, receiver.getAllUnits().size());
}

TEST(SLFormationJoin, aFormationOfTheSameLevelHandsOverChildrenAndUnitsAndIsDestroyed)
{
    SLJoinTestWorld world;
    SLFormation& receiver = world.holding("Carrier_Group_usa", {"Ships.Cruiser"});
    SLFormation& joining = world.holding("Carrier_Group_usa", {"Ships.Carrier", "Ships.Cruiser"});
    // Relies on the carrier coming first in getUnitsId(), as holding() creates the units in the
    // order of the models.
    const std::int32_t carrierId = *joining.getUnitsId().begin();
    SLFormation& airGroup = world.airGroupOf(carrierId, {"Airplanes.Fighter"});
    // Kept now because the merge destroys the joining formation; its reference must not be used
    // after the join.
    const std::int32_t joiningId = joining.getId();

    receiver.joinFormation(&joining);

    EXPECT_EQ(nullptr, world.formations->getSlot(joiningId));
    // Own units: one cruiser of the receiver plus the carrier and the cruiser handed over. The
    // fighter stays in the air group, which is why getAllUnits() gives 4 further down.
    EXPECT_EQ(3, receiver.getUnitsCount());
    // Each unit has to name its new formation too, or it would still point at the destroyed one.
    for (std::int32_t id : receiver.getUnitsId())
        EXPECT_EQ(receiver.getId(), world.get(id)->getFormationId());
    EXPECT_EQ(receiver.getId(), airGroup.getParentFormation());
    // The carrier and its air group still name each other.
    EXPECT_EQ(airGroup.getId(), world.get(carrierId)->getAirgroupId());
    EXPECT_EQ(carrierId, airGroup.getCarrierId());
    EXPECT_EQ(4u, receiver.getAllUnits().size());
    EXPECT_TRUE(joinLogContains(world.env.log.lines, "SLFormation::joinFormation()"));
}

TEST(SLFormationJoin, aDivisionOfAnotherTypeIsNotMergedIntoADivision)
{
    SLJoinTestWorld world;
    SLFormation& receiver = world.holding("Division_usa", {"Ships.Cruiser"});
    SLFormation& joining = world.holding("Division_japan", {"Ships.Cruiser"});
    // Shows that checkJoin() has no objection, so what follows comes from joinFormation() itself:
    // "Ok" does not promise that two formations of one level are merged.
    ASSERT_EQ("Ok", receiver.checkJoin(&joining));

    receiver.joinFormation(&joining);

    EXPECT_EQ(&joining, world.formations->getFormation(joining.getId()));
    EXPECT_EQ(1, joining.getUnitsCount());
    EXPECT_EQ(1, receiver.getUnitsCount());
}

TEST(SLFormationJoin, aRefusedJoinChangesNothing)
{
    SLJoinTestWorld world;
    SLFormation& receiver = world.holding("Division_usa", {"Ships.Cruiser"});
    SLFormation& joining = joinFleet(world);

    // The fleet is of level 2 and the division of level 1, so checkJoin() gives "BigToSmall" and
    // joinFormation() has to leave both sides alone.
    receiver.joinFormation(&joining);

    EXPECT_EQ(-1, joining.getParentFormation());
    EXPECT_EQ(1u, receiver.getAllUnits().size());
}

TEST(SLFormationJoin, aJoiningFormationLeavesItsZone)
{
    SLJoinTestWorld world;
    const ObjectAttributeRef config = makeObjectAttribute("Zones_test");
    getChildObject(config, "Zone1", true);
    SLZoneManager zones(config, ObjectAttributeRef());
    SLFormation& receiver = joinFleet(world);
    SLFormation& joining = world.holding("Division_usa", {"Ships.Cruiser"});
    // The zone id on the formation and the link in the zone's list are two separate records, and
    // the test sets both to put the formation in the zone.
    joining.setZoneId(0);
    zones.getZone(0)->getFormations().link(&joining);
    ASSERT_EQ(1u, zones.getZone(0)->getFormations().size());

    receiver.joinFormation(&joining);

    EXPECT_EQ(0u, zones.getZone(0)->getFormations().size());
}

TEST(SLFormationJoin, aFormationMergedDuringAStepIsOnlyMarkedDying)
{
    SLJoinTestWorld world;
    SLFormation& receiver = world.holding("Division_usa", {"Ships.Cruiser"});
    SLFormation& joining = world.holding("Division_usa", {"Ships.Cruiser"});
    const std::int32_t joiningId = joining.getId();
    {
        // While the guard lives, a merged formation keeps its slot so that code in the middle of a
        // step can still hold it. getSlot() finds it, while getFormation() already hides it.
        SLFormationManager::StepGuard step(*world.formations);

        receiver.joinFormation(&joining);

        // Has to be an ASSERT: the next line reads the joining formation, which is valid just as
        // long as the slot still holds it.
        ASSERT_EQ(&joining, world.formations->getSlot(joiningId));
        EXPECT_TRUE(joining.isDestroyed());
        EXPECT_EQ(nullptr, world.formations->getFormation(joiningId));
    }
    // Called after the guard's scope has ended; this is what frees the slot of the formation
    // marked dying.
    world.formations->destroyDelayedFormations();
    EXPECT_EQ(nullptr, world.formations->getSlot(joiningId));
}
