/*
 * Tests how an air group lands on a carrier group, either directly through addAirgroup or as a
 * returning remote child through joinRemoteChild. The random seed is fixed wherever crash landings
 * could change the result, then one landing call is made and ids, units and preparation times are
 * read back. With a free carrier the group becomes a child of the carrier group; without one its
 * aircraft move into the tree as far as they fit, and an emptied group is marked destroyed.
 */
#include "SLFormation.h"

#include "SLFormationJoinTestSupport.h"
#include "SLFormationLandingTestSupport.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::uint8_t AIR_LOCAL_PLAYER = 0;
constexpr std::uint8_t AIR_OTHER_PLAYER = 1;

bool airGroupLogged(const SLFormationTestWorld& world, const std::string& part)
{
    for (const std::string& line : world.env.log.lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// A carrier group whose carrier already carries a group of one fighter.
SLFormation& occupiedCarrierGroup(SLJoinTestWorld& world)
{
    // The carrier is the only ship, so once it has this air group no free carrier is left and a
    // later group must be spread out.
    SLFormation& group = world.holding("Carrier_Group_usa", {"Ships.Carrier"});
    world.airGroupOf(group.getAllUnits()[0], {"Airplanes.Fighter"});
    return group;
}

std::vector<std::int32_t> airGroupUnitIds(const SLFormation& formation)
{
    return formation.getAllUnits();
}

// Wrecked airplanes without pilots crash landing on a carrier one time in
// four: 3 + 5 × 0.2 + 20 percent.
constexpr float AIR_WRECK_CHANCE = 24.0f;

void wreckAirplanes(SLFormationTestWorld& world, const SLFormation& formation)
{
    for (std::int32_t id : formation.getAllUnits())
        world.get(id)->takeDamage(world.get(id)->getMaxHealth(), 0.0f);
}
}

TEST(SLFormationAirGroup, aGroupLandsOnAFreeCarrierOfItsType)
{
    SLJoinTestWorld world;
    SLFormation& carrierGroup = world.holding("Carrier_Group_usa", {"Ships.Carrier"});
    const std::int32_t carrierId = carrierGroup.getAllUnits()[0];
    SLFormation& airGroup = world.holding("Carrier_Fighter_Group", {"Airplanes.Fighter", "Airplanes.Fighter"});
    givePilots(world, airGroup, 3);
    // One 3 percent chance is passed for each fighter. The seed has to be set before the landing,
    // because the count of two below holds only if neither fighter crashes.
    seedLosing({3.0f, 3.0f}, 0);

    carrierGroup.addAirgroup(airGroup);

    // Landing ties the two formations together in three places that must agree: the group's
    // parent, the air group id kept by the carrier, and the carrier id kept by the group.
    EXPECT_EQ(carrierGroup.getId(), airGroup.getParentFormation());
    EXPECT_EQ(airGroup.getId(), world.get(carrierId)->getAirgroupId());
    EXPECT_EQ(carrierId, airGroup.getCarrierId());
    ASSERT_EQ(2, airGroup.getUnitsCount());
    for (std::int32_t id : airGroup.getUnitsId())
    {
        EXPECT_EQ(60, world.get(id)->getPreparationTime());
        EXPECT_NE(0u, world.get(id)->getProblems() & ProblemAmmoChange);
    }
    EXPECT_EQ(3u, carrierGroup.getAllUnits().size());
}

TEST(SLFormationAirGroup, aGroupLandingOnABaseKeepsItsAmmunition)
{
    SLJoinTestWorld world;
    SLFormation& carrierGroup = world.holding("Carrier_Group_usa", {"Ships.Carrier"});
    // The base must be set before the landing, since it is what separates this from a landing at
    // sea, where fighters get a preparation time of 60.
    carrierGroup.setBaseId(0);
    SLFormation& airGroup = world.holding("Carrier_Fighter_Group", {"Airplanes.Fighter"});
    givePilots(world, airGroup, 3);
    seedLosing({3.0f}, 0);

    carrierGroup.addAirgroup(airGroup);

    ASSERT_EQ(carrierGroup.getId(), airGroup.getParentFormation());
    EXPECT_EQ(0, world.get(airGroup.getAllUnits()[0])->getPreparationTime());
}

TEST(SLFormationAirGroup, onlyTheLocalPlayerHearsOfAircraftLostLanding)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        std::size_t lines;
    };
    const Case cases[] = {
        {"the local player's carrier", AIR_LOCAL_PLAYER, 1},
        {"another player's carrier", AIR_OTHER_PLAYER, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLJoinTestWorld world;
        const std::unique_ptr<SLMainAI> players = makeFormationTestPlayers(world);
        world.host.specTexts["IDS_MSG_OnDeadlyLandingOnCarrier"] = u"lost %par1%";
        auto list = std::make_unique<RecordingMessageList>();
        // The reference is taken before the list is moved into the manager; the list itself stays
        // in place on the heap and can still be read.
        const RecordingMessageList& lines = *list;
        SLMessageManager messages(std::move(list), std::make_unique<RecordingMessageList>());
        SLFormation& carrierGroup = world.holding("Carrier_Group_usa", {"Ships.Carrier"});
        carrierGroup.setOwner(c.owner);
        SLFormation& airGroup = world.holding("Carrier_Fighter_Group", {"Airplanes.Fighter", "Airplanes.Fighter",
                                                                        "Airplanes.Fighter"});
        wreckAirplanes(world, airGroup);
        const std::vector<float> chances(3, AIR_WRECK_CHANCE);
        // The number of crashes is worked out from the same seed that the landing then uses. A
        // random draw placed between the two could shift the rolls and spoil the forecast.
        const std::size_t lost = expectedCrashes(seedLosing(chances, -1), chances).size();

        carrierGroup.addAirgroup(airGroup);

        EXPECT_EQ(static_cast<std::int32_t>(3 - lost), airGroup.getUnitsCount());
        const std::vector<StringW> texts = lines.texts();
        const StringW report = u"lost " + utf8ToUtf16(std::to_string(lost));
        // Whole lines are compared. The other owner gets no line, although the unit count above is
        // held to the same forecast of losses for both owners.
        EXPECT_EQ(c.lines, static_cast<std::size_t>(std::count(texts.begin(), texts.end(), report)));
    }
}

TEST(SLFormationAirGroup, withoutAFreeCarrierTheAircraftThatFitMoveIntoTheTree)
{
    struct Case
    {
        const char* what;
        int fighters;
        std::int32_t leftInGroup;
        bool groupDying;
    };
    // The tree has room for two more fighters. Of three, two move and one stays, so the group
    // lives on; of two, none stays and the group is marked destroyed.
    const Case cases[] = {
        {"more than the contents take", 3, 1, false},
        {"all of them fit", 2, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLJoinTestWorld world;
        SLFormation& carrierGroup = occupiedCarrierGroup(world);
        SLFormation& airGroup = world.formation("Carrier_Fighter_Group");
        for (int i = 0; i < c.fighters; ++i)
            airGroup.addUnit(world.unit("Airplanes.Fighter"), false);
        airGroup.updateParams();
        // Copied before the call, because the landing takes units out of the group and its own
        // list would no longer name them.
        const std::vector<std::int32_t> fighters = airGroupUnitIds(airGroup);

        carrierGroup.addAirgroup(airGroup);

        EXPECT_EQ(c.leftInGroup, airGroup.getUnitsCount());
        EXPECT_EQ(c.groupDying, airGroup.isDestroyed());
        EXPECT_EQ(c.groupDying, airGroupLogged(world, "SLFormation::addAirgroup() full redistribution"));
        for (std::size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(carrierGroup.getId(), world.get(fighters[i])->getFormationId());
            EXPECT_TRUE(carrierGroup.hasUnit(fighters[i]));
            EXPECT_EQ(60, world.get(fighters[i])->getPreparationTime());
        }
        // Until this point the emptied group is only marked destroyed, so the checks made through
        // airGroup have to come before it.
        world.formations->destroyDelayedFormations();
    }
}

TEST(SLFormationAirGroup, aRemoteChildComesBackOnlyToItsRemoteParentInTheTree)
{
    struct Case
    {
        const char* what;
        bool parentHasUnits;
        bool parentGone;
        bool remoteAfter;
    };
    // The receiver has a free carrier in each case, so the refusal comes from the remote parent
    // alone. A parent that is gone or empty ends the tie and leaves the child on its own; a parent
    // with units outside the receiver's tree keeps it.
    const Case cases[] = {
        {"its remote parent is gone", true, true, false},
        {"its remote parent has no units", false, false, false},
        {"its remote parent is outside the tree", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLJoinTestWorld world;
        SLFormation& receiver = world.holding("Carrier_Group_usa", {"Ships.Carrier"});
        SLFormation& child = world.holding("Carrier_Fighter_Group", {"Airplanes.Fighter"});
        SLFormation& parent =
            c.parentHasUnits ? world.holding("Division_usa", {"Ships.Cruiser"}) : world.formation("Division_usa");
        child.setRemoteParent(&parent);
        if (c.parentGone)
            world.formations->destroyFormation(parent.getId(), false);

        EXPECT_FALSE(receiver.joinRemoteChild(child));
        EXPECT_EQ(c.remoteAfter, child.isRemoteChild());
        EXPECT_EQ(-1, child.getParentFormation());
    }
}

TEST(SLFormationAirGroup, aRemoteChildWithoutAFreeCarrierIsSpreadOverTheTree)
{
    SLJoinTestWorld world;
    SLFormation& receiver = occupiedCarrierGroup(world);
    SLFormation& child = world.holding("Carrier_Fighter_Group", {"Airplanes.Fighter", "Airplanes.Fighter"});
    const std::vector<std::int32_t> fighters = airGroupUnitIds(child);
    child.setRemoteParent(&receiver);

    // The answer is false although the fighters reach the tree, because the child itself is not
    // attached: it is emptied and marked destroyed.
    EXPECT_FALSE(receiver.joinRemoteChild(child));

    EXPECT_FALSE(child.isRemoteChild());
    EXPECT_TRUE(child.isDestroyed());
    EXPECT_TRUE(airGroupLogged(world, "SLFormation::joinRemoteChild in remoteForm->mAllUnitsId.empty()"));
    for (std::int32_t id : fighters)
    {
        EXPECT_TRUE(receiver.hasUnit(id));
        EXPECT_EQ(60, world.get(id)->getPreparationTime());
    }
}

TEST(SLFormationAirGroup, aRemoteChildComesBackToItsCarrierAndRefits)
{
    SLJoinTestWorld world;
    const ObjectAttributeRef config = makeObjectAttribute("Zones_test");
    getChildObject(config, "Zone1", true);
    SLZoneManager zones(config, ObjectAttributeRef());
    SLFormation& receiver = world.formation("Fleet_usa");
    // The remote parent lies one level below the receiver, so the join has to attach the child to
    // this group and not to the root.
    SLFormation& carrierGroup = world.child(receiver, {world.unit("Ships.Carrier")}, "Carrier_Group_usa");
    receiver.updateParams();
    SLFormation& child = world.holding("Carrier_Fighter_Group", {"Airplanes.Fighter"});
    givePilots(world, child, 3);
    child.setRemoteParent(&carrierGroup);
    // The zone id and the entry in the zone's list are set by hand as a pair, so the empty list
    // below shows that the join removed the entry.
    child.setZoneId(0);
    zones.getZone(0)->getFormations().link(&child);
    seedLosing({3.0f}, 0);

    EXPECT_TRUE(receiver.joinRemoteChild(child));

    EXPECT_FALSE(child.isRemoteChild());
    EXPECT_EQ(nullptr, child.getRemoteParent());
    EXPECT_EQ(carrierGroup.getId(), child.getParentFormation());
    EXPECT_FALSE(child.isVisible());
    EXPECT_EQ(0u, zones.getZone(0)->getFormations().size());
    EXPECT_EQ(60, world.get(child.getAllUnits()[0])->getPreparationTime());
    EXPECT_EQ(2u, receiver.getAllUnits().size());
}
