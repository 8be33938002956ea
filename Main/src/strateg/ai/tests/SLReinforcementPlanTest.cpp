/*
 * Checks what the reinforcement planner of Japan's main base makes of the requests it is given.
 * Two tests only count requests and awaited units; the others file requests, put unformed units on
 * the main base and call plan() once. The outcome is read from the formations Japan then has, the
 * awaited list of the destination's planner and the counts left in the requests. The near base
 * lies 100 map units away and the far one 4001, just past the fighters' 4000, and that distance
 * decides between a battalion and a carrier.
 */
#include "SLReinforcementTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SLReinforcementPlanner, requestsTakeTheirPriorityFromTheRequestingBaseAndAreCountedByTypeAndPlace)
{
    ReinforcementWorld world;
    SLReinforcementPlanner& planner = world.planner();
    planner.addRequest(*world.near, "Fighter", 3);
    planner.addRequest(*world.far, "Fighter", 2);
    planner.addRequest(*world.near, "Cruiser", 4);
    planner.addRequest(*world.near, "Fighter", 1);

    EXPECT_EQ("japan", planner.getCountryName());
    // Base2's priority 1 first, then Base1's 2 in filing order.
    std::vector<std::pair<std::int32_t, std::string>> order;
    // Type and count are joined into one string, so that two requests for the same type and place
    // can be told apart: they stay separate entries and are not merged.
    for (const auto& entry : planner.getRequests())
        order.emplace_back(entry.second.destination, entry.second.unitType + std::to_string(entry.second.count));
    const std::vector<std::pair<std::int32_t, std::string>> expected = {{world.far->getId(), "Fighter2"},
                                                                        {world.near->getId(), "Fighter3"},
                                                                        {world.near->getId(), "Cruiser4"},
                                                                        {world.near->getId(), "Fighter1"}};
    EXPECT_EQ(expected, order);
    // The near base's two fighter requests add up, 3 + 1 = 4, while the far base's 2 stay out of
    // the sum.
    EXPECT_EQ(4, planner.countRequested("Fighter", world.near->getId()));
    EXPECT_EQ(2, planner.countRequested("Fighter", world.far->getId()));
    EXPECT_EQ(4, planner.countRequested("Cruiser", world.near->getId()));
    EXPECT_EQ(0, planner.countRequested("Cruiser", world.far->getId()));
}

TEST(SLReinforcementPlanner, awaitedUnitsCountByTheTypeOfEachBattalionsFirstUnit)
{
    ReinforcementWorld world;
    world.unformed(*world.main, "Airplanes.Fighter", 3);
    SLFormation* fighters = world.main->form("Fighter_Battalion_japan");
    world.unformed(*world.main, "Ships.Cruiser", 1);
    SLFormation* cruisers = world.main->form("Cruiser_Battalion_japan");
    ASSERT_NE(nullptr, fighters);
    ASSERT_NE(nullptr, cruisers);
    // The list belongs to the base that waits, not to the one that sends, so the near base's
    // planner is used. Linking by hand replaces a plan() run.
    SLReinforcementPlanner& awaiting = world.near->getPlanner();
    awaiting.getAwaitedFormations().link(fighters);
    awaiting.getAwaitedFormations().link(cruisers);
    // Units are counted, not formations: the single fighter battalion adds 3.
    EXPECT_EQ(3, awaiting.countAwaited("Fighter"));
    EXPECT_EQ(1, awaiting.countAwaited("Cruiser"));
    EXPECT_EQ(0, awaiting.countAwaited("AircraftCarrier"));
}

TEST(SLReinforcementPlanner, planFormsBattalionsAsFarAsTheUnitsAndTheAllowanceGo)
{
    struct Case
    {
        const char* name;
        int fighters;
        // Requests in filing order: destination (0 near, 1 far, 2 a base
        // lost to the USA, 3 another) and count.
        std::vector<std::pair<int, std::int32_t>> requests;
        // Units of each battalion formed, in order, and their destinations.
        std::vector<std::pair<int, std::int32_t>> battalions;
        // Counts of the requests still held after the run, in the planner's order. A request
        // served in full stays with 0, while one that enters the run at 0 or names a foreign base
        // is removed, so {0} and {} are different results.
        std::vector<std::int32_t> countsLeft;
    };
    // The template takes 3 fighters. With only 2 on the base, a request for 3 ends the run, and
    // even the later request for 2 elsewhere stays: {3, 2}. A request for 2 alone gets a battalion
    // of 2. With 6 fighters and two requests for 3 at one base, only the first is served, since a
    // run allows one battalion per destination.
    const std::vector<Case> cases = {
        {"no unformed unit", 0, {{0, 3}}, {}, {3}},
        {"a request of nothing goes", 3, {{0, 0}}, {}, {}},
        {"a foreign destination's request goes", 3, {{2, 3}}, {}, {}},
        {"a full battalion", 3, {{0, 3}}, {{0, 3}}, {0}},
        {"one battalion a destination and run", 6, {{0, 3}, {0, 3}}, {{0, 3}}, {0, 3}},
        {"another destination is served", 6, {{0, 3}, {0, 3}, {3, 3}}, {{0, 3}, {3, 3}}, {0, 3, 0}},
        {"too few for a needed battalion end the run", 2, {{0, 3}, {3, 2}}, {}, {3, 2}},
        {"a small request takes a small battalion", 2, {{0, 2}}, {{0, 2}}, {0}},
        {"a small battalion takes no more than asked", 3, {{0, 2}}, {{0, 2}}, {0}},
    };
    for (const Case& c : cases)
    {
        ReinforcementWorld world;
        // Base1 again, for a second destination of the same priority.
        SLBase& other = world.japaneseBase("Base1", Ogre::Vector2(0.0f, 100.0f));
        // Japan's when it asked, the USA's when the main base plans.
        SLBase& lost = world.japaneseBase("Base1", Ogre::Vector2(0.0f, 200.0f));
        // The order must match the destination numbers used in the cases, as they index this list.
        const std::vector<SLBase*> places = {world.near, world.far, &lost, &other};
        world.unformed(*world.main, "Airplanes.Fighter", c.fighters);
        for (const auto& [place, count] : c.requests)
            world.planner().addRequest(*places[std::size_t(place)], "Fighter", count);
        lost.setOwner(0);
        world.planner().plan();

        const std::vector<SLFormation*> made = world.formationsOfType("Fighter_Battalion_japan");
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(c.battalions.size(), made.size()) << c.name;
        for (std::size_t i = 0; i < made.size(); ++i)
        {
            const SLBase& destination = *places[std::size_t(c.battalions[i].first)];
            EXPECT_EQ(c.battalions[i].second, made[i]->getUnitsCount()) << c.name;
            EXPECT_EQ(ReinforcementWorld::sentOrders(), ReinforcementWorld::actionNames(*made[i])) << c.name;
            EXPECT_EQ(destination.getId(), ReinforcementWorld::goalOf(*made[i])) << c.name;
            // plan() also enters the battalion with the destination's planner, which lets that
            // base count it as on its way.
            EXPECT_TRUE(destination.getPlanner().getAwaitedFormations().contains(made[i])) << c.name;
        }
        EXPECT_EQ(c.countsLeft, world.requestCounts()) << c.name;
    }
}

// Of the 3 fighters asked for, 2 fit on the carrier, which leaves a count of 1. Had the carrier
// used up the one battalion allowed for the far base, the cruiser request would have kept its 1
// instead of falling to 0.
TEST(SLReinforcementPlanner, aircraftBeyondTheirRangeGoByCarrierWithoutTheAllowance)
{
    ReinforcementWorld world;
    const std::vector<std::int32_t> fighters = world.unformed(*world.main, "Airplanes.Fighter", 3);
    world.unformed(*world.main, "Ships.Flattop", 1);
    world.unformed(*world.main, "Ships.Cruiser", 1);
    world.planner().addRequest(*world.far, "Fighter", 3);
    world.planner().addRequest(*world.far, "Cruiser", 1);
    world.planner().plan();

    EXPECT_TRUE(world.formationsOfType("Fighter_Battalion_japan").empty());
    const std::vector<SLFormation*> carriers = world.formationsOfType("AircraftCarrier_Battalion_japan");
    ASSERT_EQ(1u, carriers.size());
    // The index operator adds an empty set when the destination has none, so a missing carrier
    // shows as size 0 in the next check, before front() is reached.
    const auto& assigned = world.planner().getCarriersByDestination()[world.far->getId()];
    ASSERT_EQ(1u, assigned.size());
    // The carrier has two places: the third fighter stays.
    EXPECT_EQ(2, assigned.front()->loadedCount);
    EXPECT_EQ((std::vector<std::int32_t>{1, 0}), world.requestCounts());
    // Fighters are loaded in the order they were made: the first has left the unformed units and
    // the last is still there.
    EXPECT_TRUE(world.main->getUnformedUnits().count(fighters[2]) != 0);
    EXPECT_EQ(0u, world.main->getUnformedUnits().count(fighters[0]));
    // The cruiser still went as the destination's battalion of the run.
    EXPECT_EQ(1u, world.formationsOfType("Cruiser_Battalion_japan").size());
}

TEST(SLReinforcementPlanner, aTemplateWithoutACountForTheTypeSkipsTheRequest)
{
    ReinforcementWorld world;
    // Removes the type's entry together with its count. The near base is in range and three
    // fighters are ready, so nothing else holds the request back.
    world.node("FormationsContents.Fighter_Battalion_japan")->removeChild("Fighter");
    world.unformed(*world.main, "Airplanes.Fighter", 3);
    world.planner().addRequest(*world.near, "Fighter", 3);
    world.planner().plan();
    EXPECT_TRUE(world.formationsOfType("Fighter_Battalion_japan").empty());
    // The request is passed over, not dropped: its full count remains.
    EXPECT_EQ(std::vector<std::int32_t>{3}, world.requestCounts());
}

TEST(SLReinforcementPlanner, anAircraftThatCannotFlyHasNoRangeAndGoesAsABattalion)
{
    ReinforcementWorld world;
    // Set before the fighters are made from this prototype. With no consumption there is no range
    // to compare with the 4001 units to the far base, and the carrier rule does not apply.
    world.setFloat("Airplanes.Fighter.Prototype.FuelConsumption", 0.0f);
    world.unformed(*world.main, "Airplanes.Fighter", 3);
    // A carrier is at hand, so its absence from the result is the planner's choice and not a lack
    // of ships.
    world.unformed(*world.main, "Ships.Flattop", 1);
    world.planner().addRequest(*world.far, "Fighter", 3);
    world.planner().plan();
    EXPECT_EQ(1u, world.formationsOfType("Fighter_Battalion_japan").size());
    EXPECT_TRUE(world.formationsOfType("AircraftCarrier_Battalion_japan").empty());
}
